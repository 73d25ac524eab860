// SPDX-License-Identifier: GPL-3.0-or-later
// Direct downloads run on a thread pool of their own; their results come back
// through the event loop onto the thread of `context`. When `context` is gone
// by then, the continuation is dropped.
#pragma once
#include "shell/shell_interfaces.h"

#include <QObject>
#include <QThreadPool>

class CThreadPoolRunner final : public IBackgroundRunner {
public:
    // A download mostly waits for its site, so the pool is sized by the
    // workers, never by the processors: a hung download must not keep
    // another site's download from starting. Each worker runs one at a time
    // and may leave one behind that it gave up (a time-out or a stop) until
    // that one's own time limit ends it.
    CThreadPoolRunner(QObject* context, int workers)
        : m_pContext(context)
    {
        m_pool.setMaxThreadCount(2 * workers + kSpareThreads);
    }
    ~CThreadPoolRunner() override { m_pool.waitForDone(); }
    CThreadPoolRunner(const CThreadPoolRunner&) = delete;
    CThreadPoolRunner& operator=(const CThreadPoolRunner&) = delete;

    void Run(std::function<void()> work, std::function<void()> then) override
    {
        QObject* context = m_pContext;
        m_pool.start([work = std::move(work), then = std::move(then), context]() mutable {
            work();
            QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
        });
    }
    // Waits until every download has ended.
    void WaitForDone() { m_pool.waitForDone(); }

private:
    static constexpr int kSpareThreads = 4;
    QObject* m_pContext;
    QThreadPool m_pool;
};
