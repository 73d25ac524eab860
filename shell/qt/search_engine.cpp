// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_engine.h"

#include <QCoreApplication>

// m_clock and m_history are declared before m_workers, so both exist by the time the workers get
// the clock.
CSearchEngine::CSearchEngine(IPageHost* page, const IClock* clock, QObject* profileOwner)
    : m_clock(nullptr, clock)
    , m_workers(profileOwner, &m_clock, SearchWorkerCount())
{
    // The controller is made once the workers exist, then given the workers and the history before
    // LoadData.
    m_pController = std::make_unique<SearchController>(page, &m_clock);
    m_pController->AttachWorkers(m_workers.Workers());
    m_pController->SetHistory(&m_history);
    m_pController->LoadData();
    // The workers' time-out clock, as the window's timer drives its own.
    m_tick.setInterval(5000);
    // m_context is the connections' context object, so the ticks are disconnected once it is
    // destroyed.
    QObject::connect(&m_tick, &QTimer::timeout, &m_context, [this] { m_pController->OnTimerTick(); });
    m_tick.start();
    m_dispatchTick.setInterval(SearchController::kDispatchTickMs);
    QObject::connect(&m_dispatchTick, &QTimer::timeout, &m_context, [this] { m_pController->OnDispatchTick(); });
    m_dispatchTick.start();
}

CSearchEngine::~CSearchEngine()
{
    // The timers stop first, so no tick reaches the controller after OnClose.
    m_tick.stop();
    m_dispatchTick.stop();
    m_pController->OnClose();
    m_workers.Detach();
    // Events already queued by closing and detaching are processed once before the controller is
    // destroyed.
    QCoreApplication::processEvents();
    m_pController.reset();
}
