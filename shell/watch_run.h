// SPDX-License-Identifier: GPL-3.0-or-later
// Running watches: which ones are due, the search that stands for a watch,
// and what its result does to the watch. The search itself is the caller's
// (headless on the command line, in the background in the window).
#pragma once
#include "history/watches.h"
#include "records/records.h"
#include "shell_interfaces.h"
#include "watch_notifier.h"
#include "watch_rules.h"

#include <optional>
#include <string>
#include <vector>

// The setting watch.interval_minutes; its default for a value that is no
// positive number.
int WatchIntervalMinutes();

// The lock file that keeps two runs over the same history apart: in
// $XDG_RUNTIME_DIR when that is set, else beside the history file.
std::string WatchRunLockPath(const std::string& historyPath);

// The search form of a watch: its route, date, return date and sites (GBK).
// A flexible watch's days that are not past (`today`) are one scan of
// consecutive dates, the same search as the month scan.
std::string WatchSearchForm(const CWatchInfo& watch, const std::string& today);

// The sites a watch with no sites of its own asks: a range longer than a
// full search of every site may take asks the month scan's sites
// (`month.sites`); otherwise `fallback`.
std::string DefaultWatchSites(const CWatchInfo& watch, const std::string& fallback);

// The priced offers of the watch's route and days among a finished search's
// records that count for its flight and departure window, each with its day
// and whether its site's answer counts.
std::vector<CWatchFare> WatchFaresOf(const CWatchInfo& watch, const std::vector<CFarewiseInfo>& records);

class CWatchRunner {
public:
    CWatchRunner(CWatchStore& store, const IClock& clock, int intervalMinutes)
        : m_store(store)
        , m_clock(clock)
        , m_nInterval(intervalMinutes)
    {
    }
    // Retires the watches whose departure has passed and returns those due
    // now (every live one with `all`), oldest first.
    std::vector<CWatchInfo> DueWatches(bool all);
    // Folds a finished search into its watch, stores the watch and tells the
    // traveller of a new low. A watch removed meanwhile stays removed.
    std::optional<CWatchAlert> Complete(
        int64_t watchId, const std::vector<CFarewiseInfo>& records, IWatchNotifier& notifier);
    // When a live watch runs next (seconds since 1970); none once expired.
    std::optional<int64_t> NextRun(const CWatchInfo& watch) const;

private:
    CWatchStore& m_store;
    const IClock& m_clock;
    int m_nInterval;
};

struct SearchForm;
// A new watch of a form that passed the search checks (its three- and
// five-day choices are not watched: a watch follows one date).
CWatchInfo WatchFromForm(const SearchForm& checked, const std::optional<long>& below, int64_t now);
