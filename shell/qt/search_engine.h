// SPDX-License-Identifier: GPL-3.0-or-later
// A search engine of its own: the window logic over the worker browsers of
// the workers' profile, for a page that is not the window's (the command
// line's searches, the window's background watch runs). Needs a running
// QApplication.
#pragma once
#include "shell/search_controller.h"
#include "shell/search_history.h"
#include "site_clock.h"
#include "worker_set.h"

#include <QObject>
#include <QTimer>

#include <memory>

class CSearchEngine final {
public:
    // `profileOwner` owns the workers' profile when this creates it first.
    // `clock` gives the date and the wall time; the sites' time-outs run on
    // the engine's own clock, which leaves out the spells the program did not run.
    CSearchEngine(IPageHost* page, const IClock* clock, QObject* profileOwner);
    // Stops what still runs and waits for direct downloads under way.
    ~CSearchEngine();
    CSearchEngine(const CSearchEngine&) = delete;
    CSearchEngine& operator=(const CSearchEngine&) = delete;

    SearchController& Controller() { return *m_pController; }
    // Where the searches of this engine are kept, like every search.
    CSearchHistory& History() { return m_history; }

private:
    QObject m_context;
    CSiteClock m_clock;
    CHistoryClock m_historyClock;
    CSearchHistory m_history { &m_historyClock };
    CWorkerSet m_workers;
    std::unique_ptr<SearchController> m_pController;
    QTimer m_tick;
    QTimer m_dispatchTick;
};
