// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_engine.h"

#include <QCoreApplication>

CSearchEngine::CSearchEngine(IPageHost* page, const IClock* clock, QObject* profileOwner)
    : m_workers(profileOwner, clock, SearchWorkerCount())
{
    m_pController = std::make_unique<SearchController>(page, clock);
    m_pController->AttachWorkers(m_workers.Workers());
    m_pController->SetHistory(&m_history);
    m_pController->LoadData();
    // The workers' time-out clock, as the window's timer drives its own.
    m_tick.setInterval(5000);
    QObject::connect(&m_tick, &QTimer::timeout, &m_context, [this] { m_pController->OnTimerTick(); });
    m_tick.start();
}

CSearchEngine::~CSearchEngine()
{
    m_tick.stop();
    m_pController->OnClose();
    m_workers.Detach();
    QCoreApplication::processEvents();
    m_pController.reset();
}
