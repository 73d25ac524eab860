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
    // Settings are checked before the history is opened and the lock taken, so a refused run
    // touches neither the lock nor a browser.
    const bool all = args.Flag("--all");
    args.Finish();
    if (RefuseUnusableSearchSettings())
        return 1;
    CWatchCommandContext context;

    CRunLock lock;
    bool busy = false;
    // The lock path comes from the history path, so two runs on one history cannot search
    // together; a held lock and a failure to take it both end with exit 1.
    if (const Status locked = lock.TryLock(WatchRunLockPath(context.HistoryPath()), &busy); !locked) {
        if (busy)
            std::cerr << u8"farewise-cli: 另一次关注检查正在进行，本次不搜索就结束\n";
        else
            std::cerr << u8"farewise-cli: 无法取得关注检查的锁：" << locked.Message() << "\n";
        return 1;
    }

    CJsonLineNotifier lines(std::cout);
    CWatchNotifiers notifiers;
    notifiers.Add(&lines);
    CWatchRunner runner(context.Store(), context.Clock(), WatchIntervalMinutes());
    // The due list is fixed before the engine starts, so a run with nothing due exits 0 without
    // starting a browser.
    const std::vector<CWatchInfo> due = runner.DueWatches(all);
    if (due.empty()) {
        std::cerr << u8"没有到期的关注\n";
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
    // The desktop notifier joins the JSON-line one only once the engine is available.
    std::unique_ptr<IWatchNotifier> desktop = CreateDesktopNotifier();
    notifiers.Add(desktop.get());

    int searched = 0;
    bool notStored = false;
    for (const CWatchInfo& watch : due) {
        std::cerr << u8"关注 " << watch.m_nId << u8"：" << ToUtf8(watch.m_strDepCity) << u8" → "
                  << ToUtf8(watch.m_strArrCity) << " " << ToUtf8(watch.m_strDate)
                  << (watch.IsFlexible() ? u8" 至 " + ToUtf8(watch.m_strDateTo) : std::string()) << std::endl;
        HeadlessSearchOptions options;
        options.strForm = WatchSearchForm(watch, context.Clock().Today());
        CSearchProgress progress(terminal, &quiet, "  ");
        progress.Attach(options);
        const HeadlessSearchResult result = RunHeadlessSearch(options);
        progress.Finish();
        if (!result.strHistoryNotice.empty())
            std::cerr << "farewise-cli: " << ToUtf8(result.strHistoryNotice) << "\n";
        // Once any search leaves its records unstored, the run still searches the rest but ends
        // with exit 1.
        notStored = notStored || result.bHistoryNotStored;
        if (result.outcome == HeadlessSearchResult::Outcome::Refused) {
            // Say it and go on: one watch the form checks now refuse (a date
            // past today's limits) does not hold up the others.
            std::cerr << u8"关注 " << watch.m_nId << u8"：" << ToUtf8(result.strMessage) << "\n";
            continue;
        }
        // An engine failure in the middle of the run ends it with exit 3; the remaining due
        // watches are not searched.
        if (result.outcome == HeadlessSearchResult::Outcome::EngineUnavailable) {
            std::cerr << "farewise-cli: " << result.strMessage << "\n";
            return 3;
        }
        // Only searches that were not refused reach Complete and count toward searched.
        runner.Complete(watch.m_nId, result.records, notifiers);
        ++searched;
    }
    std::cerr << u8"已搜索 " << searched << "/" << due.size() << u8" 个到期的关注\n";
    // The wait is clamped to 0..3600 seconds; text that is no number reads as 0 and skips the
    // wait, and 7200 becomes 3600, i.e. 3,600,000 ms.
    const long wait = std::clamp(std::strtol(Setting("watch.notify_wait_seconds").c_str(), nullptr, 10), 0L, 3600L);
    if (wait > 0 && OpenDesktopNotifications(desktop.get()) > 0) {
        std::cerr << u8"等待点击桌面通知，最多 " << wait << u8" 秒（watch.notify_wait_seconds）" << std::endl;
        WaitForDesktopAnswers(desktop.get(), static_cast<int>(wait) * 1000);
    }
    return notStored ? 1 : 0;
}

} // namespace cli
