// SPDX-License-Identifier: GPL-3.0-or-later
// watch run: search every due watch, one after another, and report new lows.
#include "cmd_watch.h"
#include "watch_context.h"

#include "search_progress.h"
#include "shell/qt/engine_noise_filter.h"

#include "platform/settings.h"
#include "shell/qt/headless_search.h"
#include "shell/run_lock.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>

namespace cli {

int RunWatchRun(ArgReader& args)
{
    const bool all = args.Flag("--all");
    args.Finish();
    if (RefuseUnusableSearchSettings())
        return 1;
    CWatchCommandContext context;

    CRunLock lock;
    bool busy = false;
    if (const Status locked = lock.TryLock(WatchRunLockPath(context.HistoryPath()), &busy); !locked) {
        if (busy)
            std::cerr << "farewise-cli: another watch run is under way; this one ends without searching\n";
        else
            std::cerr << "farewise-cli: cannot take the watch-run lock: " << locked.Message() << "\n";
        return 1;
    }

    CJsonLineNotifier lines(std::cout);
    CWatchNotifiers notifiers;
    notifiers.Add(&lines);
    CWatchRunner runner(context.Store(), context.Clock(), WatchIntervalMinutes());
    const std::vector<CWatchInfo> due = runner.DueWatches(all);
    if (due.empty()) {
        std::cerr << "no watch is due\n";
        return 0;
    }

    // The engine's start-up report is kept off the terminal as in `search`.
    const bool terminal = StderrIsTerminal();
    CEngineNoiseFilter quiet;
    // One browser engine for every search of this run.
    CHeadlessEngineScope engine;
    if (const Status available = engine.Available(); !available) {
        std::cerr << "farewise-cli: " << available.Message() << "\n";
        return 3;
    }
    std::unique_ptr<IWatchNotifier> desktop = CreateDesktopNotifier();
    notifiers.Add(desktop.get());

    int searched = 0;
    bool notStored = false;
    for (const CWatchInfo& watch : due) {
        std::cerr << "watch " << watch.m_nId << ": " << ToUtf8(watch.m_strDepCity) << " -> "
                  << ToUtf8(watch.m_strArrCity) << " " << ToUtf8(watch.m_strDate) << std::endl;
        HeadlessSearchOptions options;
        options.strForm = WatchSearchForm(watch);
        CSearchProgress progress(terminal, &quiet, "  ");
        progress.Attach(options);
        const HeadlessSearchResult result = RunHeadlessSearch(options);
        progress.Finish();
        if (!result.strHistoryNotice.empty())
            std::cerr << "farewise-cli: " << ToUtf8(result.strHistoryNotice) << "\n";
        notStored = notStored || result.bHistoryNotStored;
        if (result.outcome == HeadlessSearchResult::Outcome::Refused) {
            // Say it and go on: one watch the form checks now refuse (a date
            // past today's limits) does not hold up the others.
            std::cerr << "watch " << watch.m_nId << ": " << ToUtf8(result.strMessage) << "\n";
            continue;
        }
        if (result.outcome == HeadlessSearchResult::Outcome::EngineUnavailable) {
            std::cerr << "farewise-cli: " << result.strMessage << "\n";
            return 3;
        }
        runner.Complete(watch.m_nId, result.records, notifiers);
        ++searched;
    }
    std::cerr << "searched " << searched << " of " << due.size() << " due watches\n";
    const long wait = std::clamp(std::strtol(Setting("watch.notify_wait_seconds").c_str(), nullptr, 10), 0L, 3600L);
    if (wait > 0 && OpenDesktopNotifications(desktop.get()) > 0) {
        std::cerr << "waiting up to " << wait << " s for a click on the notification (watch.notify_wait_seconds)"
                  << std::endl;
        WaitForDesktopAnswers(desktop.get(), static_cast<int>(wait) * 1000);
    }
    return notStored ? 1 : 0;
}

} // namespace cli
