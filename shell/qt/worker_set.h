// SPDX-License-Identifier: GPL-3.0-or-later
// The worker browsers on the workers' profile (as many as `search.workers`
// says), each driving one worker of the window logic, with the thread pool
// their direct downloads run on. The window and every search engine of its
// own set them up through this.
#pragma once
#include "shell/search_controller.h"
#include "thread_pool_runner.h"

#include <QNetworkCookie>
#include <QObject>

#include <memory>
#include <vector>

class CWorkerBrowser;
class QWebEnginePage;

class CWorkerSet final {
public:
    // `profileOwner` owns the workers' profile when this creates it first.
    CWorkerSet(QObject* profileOwner, const IClock* clock, int count);
    // Detach() first, and let the window logic go before its workers.
    ~CWorkerSet();
    CWorkerSet(const CWorkerSet&) = delete;
    CWorkerSet& operator=(const CWorkerSet&) = delete;

    const std::vector<SearchWorker*>& Workers() const { return m_workerPointers; }
    // The page of a worker, for showing it to a person; null for another worker.
    QWebEnginePage* PageOf(const SearchWorker* worker) const;
    // After the logic's OnClose: late page loads find no worker, and the
    // direct downloads still under way, which hold their workers, finish.
    void Detach();

private:
    void Forget(const QNetworkCookie& cookie);

    // Direct downloads report back onto its thread; dropped once it is gone.
    QObject m_context;
    CThreadPoolRunner m_runner;
    std::vector<std::unique_ptr<CWorkerBrowser>> m_browsers;
    std::vector<std::unique_ptr<SearchWorker>> m_workers;
    std::vector<SearchWorker*> m_workerPointers;
    // The workers' cookies as the profile reports them.
    std::vector<QNetworkCookie> m_cookies;
};
