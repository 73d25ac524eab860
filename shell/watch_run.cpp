// SPDX-License-Identifier: GPL-3.0-or-later
#include "watch_run.h"

#include "history/price_history.h"
#include "platform/settings.h"
#include "search_form.h"
#include "search_history.h"
#include "search_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int WatchIntervalMinutes()
{
    const std::string text = Setting("watch.interval_minutes");
    char* end = nullptr;
    const long minutes = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || minutes <= 0 || minutes > 366L * 24 * 60)
        return kDefaultWatchIntervalMinutes;
    return static_cast<int>(minutes);
}

std::string WatchRunLockPath(const std::string& historyPath)
{
    // A runtime file belongs in the runtime folder, which the session empties;
    // one lock per history file, named by a hash of its path.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/')
        return historyPath + ".watch-lock";
    uint64_t hash = 14695981039346656037ULL; // FNV-1a
    for (unsigned char c : historyPath) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char name[40];
    std::snprintf(name, sizeof name, "/farewise-watch-%016llx.lock", static_cast<unsigned long long>(hash));
    return runtime + std::string(name);
}

std::string WatchSearchForm(const CWatchInfo& watch, const std::string& today)
{
    SearchForm form;
    form.SetRoute(watch.GetRoute());
    form.strSites = watch.m_strSites;
    if (watch.IsFlexible()) {
        // Days already past are not asked; one day left is a plain search.
        const CWatchDays days = WatchDaysToSearch(watch, today);
        if (days.m_nCount > 0)
            form.strDate = days.m_strFirst;
        form.nDays = days.m_nCount >= kMinSearchDays ? days.m_nCount : 0;
    }
    return FormatSearchForm(form);
}

std::string DefaultWatchSites(const CWatchInfo& watch, const std::string& fallback)
{
    if (!watch.m_strSites.empty())
        return watch.m_strSites;
    if (WatchRangeDays(watch.m_strDate, watch.LastDate()) > kMostFullSearchDates)
        return MonthSites();
    return fallback;
}

namespace {

// Whether offers said to come from `site` tell anything about the price: a
// site that timed out or failed may have sent part of its fares, and a price
// missing from a broken answer is no rise. An offer naming no site of the
// record cannot be traced to an answer; it counts, as the history keeps it.
bool SiteAnswerCounts(const CFarewiseInfo& record, const std::string& site)
{
    const CSiteOutcome* outcome = record.SiteOutcome(site);
    return !outcome || !SiteUnanswered(outcome->m_nState);
}

} // namespace

std::vector<CWatchFare> WatchFaresOf(const CWatchInfo& watch, const std::vector<CFarewiseInfo>& records)
{
    std::vector<CWatchFare> fares;
    for (const CFarewiseInfo& record : records) {
        // The return leg is searched and kept in the history, but the watch
        // follows the outbound flight its date names.
        if (!WatchCoversDate(watch, record.m_strDate) || record.m_strDepCode != watch.m_strDepCode
            || record.m_strArrCode != watch.m_strArrCode)
            continue;
        for (const CTicketInfo& offer : record.m_listTickets) {
            const std::optional<int64_t> price = PriceOfOffer(offer);
            if (!price || !WatchCountsOffer(watch, offer.m_strFlightNo, offer.m_strDepTime))
                continue;
            CWatchFare fare;
            fare.m_strSite = SiteOfOffer(offer);
            fare.m_strFlightNo = offer.m_strFlightNo;
            fare.m_nPrice = static_cast<long>(*price);
            fare.m_bSiteAnswered = SiteAnswerCounts(record, fare.m_strSite);
            fare.m_strDate = record.m_strDate;
            fares.push_back(fare);
        }
    }
    return fares;
}

std::vector<CWatchInfo> CWatchRunner::DueWatches(bool all)
{
    const std::string today = m_clock.Today();
    const int64_t now = m_clock.Now();
    std::vector<CWatchInfo> due;
    for (CWatchInfo& watch : m_store.List()) {
        if (!watch.m_bExpired && IsWatchExpired(watch, today)) {
            watch.m_bExpired = true;
            m_store.SaveRun(watch);
        }
        if (IsWatchDue(watch, now, today, m_nInterval, all))
            due.push_back(watch);
    }
    return due;
}

std::optional<CWatchAlert> CWatchRunner::Complete(
    int64_t watchId, const std::vector<CFarewiseInfo>& records, IWatchNotifier& notifier)
{
    // Read again: the lowest seen may have moved while this search ran.
    const std::optional<CWatchInfo> watch = m_store.Find(watchId);
    if (!watch)
        return std::nullopt;
    const bool complete = std::all_of(records.begin(), records.end(), RecordFinished);
    const CWatchVerdict verdict
        = JudgeWatchRun(*watch, LowestCountingFare(WatchFaresOf(*watch, records)), m_clock.Now(), complete);
    m_store.SaveRun(verdict.watch);
    if (verdict.alert)
        notifier.Notify(*verdict.alert);
    return verdict.alert;
}

std::optional<int64_t> CWatchRunner::NextRun(const CWatchInfo& watch) const
{
    if (IsWatchExpired(watch, m_clock.Today()))
        return std::nullopt;
    if (!watch.m_tLastRun)
        return m_clock.Now();
    return *watch.m_tLastRun + static_cast<int64_t>(m_nInterval) * 60;
}

CWatchInfo WatchFromForm(const SearchForm& checked, const std::optional<long>& below, int64_t now)
{
    CWatchInfo watch;
    watch.SetRoute(checked.GetRoute());
    watch.m_strSites = checked.strSites;
    watch.m_nBelow = below;
    watch.m_tCreated = now;
    return watch;
}
