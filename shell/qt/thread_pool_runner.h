// SPDX-License-Identifier: GPL-3.0-or-later
// Direct downloads run on the thread pool; their results come back through
// the event loop onto the thread of `context`. When `context` is gone by then,
// the continuation is dropped.
#pragma once
#include "shell/shell_interfaces.h"

#include <QObject>
#include <QThreadPool>

class CThreadPoolRunner final : public IBackgroundRunner {
public:
    explicit CThreadPoolRunner(QObject* context)
        : m_pContext(context)
    {
    }
    void Run(std::function<void()> work, std::function<void()> then) override
    {
        QObject* context = m_pContext;
        QThreadPool::globalInstance()->start([work = std::move(work), then = std::move(then), context]() mutable {
            work();
            QMetaObject::invokeMethod(context, std::move(then), Qt::QueuedConnection);
        });
    }

private:
    QObject* m_pContext;
};
