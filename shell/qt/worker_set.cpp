// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker_set.h"

#include "worker_browser.h"

#include <QThreadPool>

CWorkerSet::CWorkerSet(QObject* profileOwner, const IClock* clock, int count)
{
    QWebEngineProfile* profile = WorkerProfile(profileOwner);
    for (int i = 0; i < count; ++i) {
        m_browsers.push_back(std::make_unique<CWorkerBrowser>(profile));
        m_workers.push_back(std::make_unique<SearchWorker>(m_browsers.back().get(), clock));
        m_browsers.back()->SetWorker(m_workers.back().get());
        m_workers.back()->m_pRunner = &m_runner;
        m_workerPointers.push_back(m_workers.back().get());
    }
}

CWorkerSet::~CWorkerSet()
{
    m_workers.clear();
    m_browsers.clear();
}

void CWorkerSet::Detach()
{
    for (auto& b : m_browsers)
        b->SetWorker(nullptr);
    QThreadPool::globalInstance()->waitForDone();
}
