// SPDX-License-Identifier: GPL-3.0-or-later
// When a watch runs and what one of its runs means for the traveller. Plain
// functions over watch rows, so every rule is decided with a clock the caller
// gives and no search or database behind it.
#pragma once
#include "records/watch_info.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kDefaultWatchIntervalMinutes = 360;

// True once the departure date is before `today` ("%Y-%m-%d", local).
bool IsWatchExpired(const CWatchInfo& watch, const std::string& today);

// Whether a run should search this watch now: never an expired one; with
// `all` every other one; otherwise one never run or last run at least
// `intervalMinutes` ago.
bool IsWatchDue(const CWatchInfo& watch, int64_t now, const std::string& today, int intervalMinutes, bool all);

// One priced offer a watch run found, and whether its site's answer counts:
// a site that failed or timed out tells nothing about the price.
struct CWatchFare {
    std::string m_strSite;
    std::string m_strFlightNo;
    long m_nPrice = 0;
    bool m_bSiteAnswered = true;
};

// The cheapest fare of sites that answered (the first of equal ones); nothing
// when no counting site had a price.
std::optional<CWatchFare> LowestCountingFare(const std::vector<CWatchFare>& fares);

enum class WatchAlertReason { NewLow, Below };

// What the traveller is told of one run.
struct CWatchAlert {
    int64_t m_nId = 0;
    std::string m_strDepCity;
    std::string m_strArrCity;
    std::string m_strDepCode;
    std::string m_strArrCode;
    std::string m_strDate;
    long m_nPrice = 0;
    std::optional<long> m_nPrevious; // the lowest seen before this run
    std::string m_strFlightNo;
    std::string m_strSite;
    WatchAlertReason m_reason = WatchAlertReason::NewLow;

    // The trip told of, going out (an alert names no return date).
    void SetRoute(const Route& route)
    {
        m_strDepCity = route.m_strDepCity;
        m_strArrCity = route.m_strArrCity;
        m_strDepCode = route.m_strDepCode;
        m_strArrCode = route.m_strArrCode;
        m_strDate = route.m_strDate;
    }
};

struct CWatchVerdict {
    CWatchInfo watch; // with this run's time and the lowest seen after it
    std::optional<CWatchAlert> alert;
};

// Folds one run's lowest counting fare into the watch.
// - The first run that sees a price sets the baseline and alerts only when
//   that price is below the threshold.
// - Later runs alert for a price strictly below every price seen before.
// - The first price below the threshold alerts as Below (also when it is a
//   new low); later prices below it alert only when they are new lows.
// - A run that saw no counting price changes nothing but the run time.
// - A run that did not finish (`complete` false) may have missed the cheapest
//   site: it sets no baseline and leaves the run time, so the watch stays
//   due; a price of it that is a new low or below the threshold still alerts.
CWatchVerdict JudgeWatchRun(
    const CWatchInfo& watch, const std::optional<CWatchFare>& lowest, int64_t now, bool complete = true);

// "newLow" or "below", as scripts read them.
const char* WatchAlertReasonName(WatchAlertReason reason);
