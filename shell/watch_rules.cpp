// SPDX-License-Identifier: GPL-3.0-or-later
#include "watch_rules.h"

bool IsWatchExpired(const CWatchInfo& watch, const std::string& today)
{
    // Both dates are "%Y-%m-%d", so text order is date order.
    return watch.m_bExpired || watch.m_strDate < today;
}

bool IsWatchDue(const CWatchInfo& watch, int64_t now, const std::string& today, int intervalMinutes, bool all)
{
    if (IsWatchExpired(watch, today))
        return false;
    if (all || !watch.m_tLastRun)
        return true;
    // A last run in the future (the clock was set back) is not waited for.
    const int64_t since = now - *watch.m_tLastRun;
    return since < 0 || since >= static_cast<int64_t>(intervalMinutes) * 60;
}

std::optional<CWatchFare> LowestCountingFare(const std::vector<CWatchFare>& fares)
{
    std::optional<CWatchFare> lowest;
    for (const CWatchFare& fare : fares)
        if (fare.m_bSiteAnswered && fare.m_nPrice > 0 && (!lowest || fare.m_nPrice < lowest->m_nPrice))
            lowest = fare;
    return lowest;
}

CWatchVerdict JudgeWatchRun(
    const CWatchInfo& watch, const std::optional<CWatchFare>& lowest, int64_t now, bool complete)
{
    CWatchVerdict verdict { watch, std::nullopt };
    if (complete)
        verdict.watch.m_tLastRun = now;
    if (!lowest)
        return verdict;

    const std::optional<CWatchLowest>& before = watch.m_lowest;
    const long price = lowest->m_nPrice;
    const bool newLow = before && price < before->m_nPrice;
    // Whether the threshold was already crossed: the lowest seen is below it.
    const bool firstBelow
        = watch.m_nBelow && price < *watch.m_nBelow && (!before || before->m_nPrice >= *watch.m_nBelow);

    if ((!before && complete) || newLow || firstBelow)
        verdict.watch.m_lowest = CWatchLowest { price, lowest->m_strFlightNo, lowest->m_strSite, now };
    if (!newLow && !firstBelow)
        return verdict;

    CWatchAlert alert;
    alert.m_nId = watch.m_nId;
    alert.SetRoute(watch.GetRoute());
    alert.m_nPrice = price;
    if (before)
        alert.m_nPrevious = before->m_nPrice;
    alert.m_strFlightNo = lowest->m_strFlightNo;
    alert.m_strSite = lowest->m_strSite;
    alert.m_reason = firstBelow ? WatchAlertReason::Below : WatchAlertReason::NewLow;
    verdict.alert = alert;
    return verdict;
}

const char* WatchAlertReasonName(WatchAlertReason reason)
{
    return reason == WatchAlertReason::Below ? "below" : "newLow";
}
