// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_engine.h"

#include <QCoreApplication>

CSearchEngine::CSearchEngine(IPageHost* page, const IClock* clock, QObject* profileOwner)
    : m_workers(profileOwner, clock)
{
    m_pDlg = std::make_unique<CFarewiseDlg>(page, clock);
    m_pDlg->AttachWorkers(m_workers.Workers());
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
    m_workers.Detach();
    QCoreApplication::processEvents();
    m_pDlg.reset();
}
