// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_engine.h"

#include "worker_browser.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QWebEngineProfile>

CSearchEngine::CSearchEngine(IPageHost* page, const IClock* clock, QObject* profileOwner)
{
    QWebEngineProfile* profile = WorkerProfile(profileOwner);
    std::array<CHtmlCtrl*, CFarewiseDlg::kWorkers> raw{};
    for (int i = 0; i < CFarewiseDlg::kWorkers; ++i) {
        m_browsers.push_back(std::make_unique<CWorkerBrowser>(profile));
        m_workers.push_back(std::make_unique<CHtmlCtrl>(m_browsers.back().get(), clock));
        m_browsers.back()->SetWorker(m_workers.back().get());
        m_workers.back()->m_pRunner = &m_runner;
        raw[static_cast<size_t>(i)] = m_workers.back().get();
    }
    m_pDlg = std::make_unique<CFarewiseDlg>(page, clock);
    m_pDlg->AttachWorkers(raw);
    m_pDlg->SetHistory(&m_history);
    m_pDlg->LoadData();
    // The workers' time-out clock, as the window's timer drives its own.
    m_tick.setInterval(5000);
    QObject::connect(&m_tick, &QTimer::timeout, &m_context, [this] { m_pDlg->OnTimerTick(); });
    m_tick.start();
}

CSearchEngine::~CSearchEngine()
{
    m_tick.stop();
    m_pDlg->OnClose();
    for (auto& b : m_browsers)
        b->SetWorker(nullptr);
    // Let direct downloads still under way finish before their workers go.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    m_pDlg.reset();
    m_workers.clear();
    m_browsers.clear();
}
