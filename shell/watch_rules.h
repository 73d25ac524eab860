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
// The longest range of days one watch follows.
inline constexpr int kMaxWatchDays = 14;

// True once the departure date (the last day of a range) is before `today`
// ("%Y-%m-%d", local).
bool IsWatchExpired(const CWatchInfo& watch, const std::string& today);

// The days from `from` to `to`, both counted; 0 when either is no calendar
// date or `to` comes first.
int WatchRangeDays(const std::string& from, const std::string& to);
// "周一" ... "周日" (GBK) of a calendar date; "" for anything else.
std::string WeekdayOf(const std::string& date);

// What a traveller may ask of a watch beyond its trip, as typed.
struct CWatchChoice {
    std::string strDateTo; // the last day of a range; "" for one date
    std::string strFlight;
    std::string strDepartAfter; // "HH:MM"
    std::string strDepartBefore;
};

enum class WatchChoiceFault {
    None,
    RangeBackwards, // the last day before the first
    RangeTooLong, // more than kMaxWatchDays
    RangeWithReturn, // a range follows the way out only
    BadFlight,
    BadDepartAfter,
    BadDepartBefore,
    AfterPastBefore, // the window closes before it opens
};

// Checks the choice against the watch's first day and return date and puts
// it into the watch, written the one way the watch compares it: a flight as
// "MU5101", times as "HH:MM", and a range of one day as that date alone.
// The watch is left as it was when the choice is refused.
WatchChoiceFault ApplyWatchChoice(CWatchInfo& watch, const CWatchChoice& choice);

// "H:MM" or "HH:MM" as "HH:MM"; "" for anything that is no time of day.
std::string NormalizeClockTime(const std::string& text);
// A flight number as the sites print it ("MU5101", "9C8801"): blanks
// dropped, letters in capitals; "" for text that is no flight number.
std::string NormalizeFlightCode(const std::string& text);
// Whether an offer of this flight, leaving at this time, counts for the
// watch: its flight, and a departure inside its window (an offer whose time
// cannot be read is outside every window).
bool WatchCountsOffer(const CWatchInfo& watch, const std::string& flightNo, const std::string& depTime);
// Whether the watch follows departures on `date`.
bool WatchCoversDate(const CWatchInfo& watch, const std::string& date);

// The days a run searches: the watch's days that are not past.
struct CWatchDays {
    std::string m_strFirst;
    int m_nCount = 0; // 0 once every day is past
};
CWatchDays WatchDaysToSearch(const CWatchInfo& watch, const std::string& today);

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
    std::string m_strDate; // the departure day of the offer's search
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
    std::string m_strDate; // the day of the low
    // A flexible watch's days, so the traveller sees the low among them;
    // both "" for a watch of one date.
    std::string m_strFirstDay;
    std::string m_strLastDay;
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
// - A flexible watch's lowest is the lowest of all its days; the alert and
//   the lowest kept name the day that had it.
// - A run that saw no counting price changes nothing but the run time.
// - A run that did not finish (`complete` false) may have missed the cheapest
//   site: it sets no baseline and leaves the run time, so the watch stays
//   due; a price of it that is a new low or below the threshold still alerts.
CWatchVerdict JudgeWatchRun(
    const CWatchInfo& watch, const std::optional<CWatchFare>& lowest, int64_t now, bool complete = true);

// "newLow" or "below", as scripts read them.
const char* WatchAlertReasonName(WatchAlertReason reason);
