// SPDX-License-Identifier: GPL-3.0-or-later
#include "watch_rules.h"

#include "presentation/offer_cells.h"
#include "search_form.h"

#include <cctype>
#include <cstdio>
#include <ctime>

// The stored m_bExpired flag keeps a watch expired whatever its dates; otherwise a last day equal
// to today is still live.
bool IsWatchExpired(const CWatchInfo& watch, const std::string& today)
{
    // Both dates are "%Y-%m-%d", so text order is date order.
    return watch.m_bExpired || watch.LastDate() < today;
}

namespace {

// Days since 1970 of a calendar date.
std::optional<long> DayNumber(const std::string& date)
{
    // The format check comes first, so stoi only sees text that passed it.
    if (!IsCalendarDate(date))
        return std::nullopt;
    std::tm t {};
    t.tm_year = std::stoi(date.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(date.substr(5, 2)) - 1;
    t.tm_mday = std::stoi(date.substr(8, 2));
    // timegm reads the fields as UTC, so no local offset or daylight shift moves the seconds;
    // dividing by 86400 then gives the day count.
    t.tm_hour = 12;
    return static_cast<long>(timegm(&t) / 86400);
}

} // namespace

// For example, day numbers 100 and 102 give 3, and equal days give 1. Reversed or unreadable dates
// give 0, which ApplyWatchChoice reads as RangeBackwards.
int WatchRangeDays(const std::string& from, const std::string& to)
{
    const std::optional<long> first = DayNumber(from);
    const std::optional<long> last = DayNumber(to);
    if (!first || !last || *last < *first)
        return 0;
    return static_cast<int>(*last - *first + 1);
}

std::string WeekdayOf(const std::string& date)
{
    static const char* const kNames[] = { "周四", "周五", "周六", "周日", "周一", "周二", "周三" };
    // The table starts at Thursday, day 0. The double modulo keeps the index in 0..6 for days
    // before 1970: day -1 gives -1 % 7 = -1, then (−1 + 7) % 7 = 6, which is 周三.
    const std::optional<long> day = DayNumber(date);
    // 1970-01-01 was a Thursday.
    return day ? kNames[((*day % 7) + 7) % 7] : "";
}

std::string NormalizeClockTime(const std::string& text)
{
    // The colon must be the second or third character, so "9:05" and "09:05" go on while ":05" and
    // "123:00" are refused. "9:05" gives 545 minutes, written back as "09:05".
    const size_t colon = text.find(':');
    if (colon != 1 && colon != 2)
        return "";
    const std::optional<int> minutes = ClockMinutes(text);
    if (!minutes)
        return "";
    char out[16];
    std::snprintf(out, sizeof out, "%02d:%02d", *minutes / 60, *minutes % 60);
    return out;
}

std::string NormalizeFlightCode(const std::string& text)
{
    // Blanks are dropped and letters raised, so "mu 5101" gives "MU5101". Any other character that
    // is not a letter or digit refuses the whole text.
    std::string code;
    for (char c : text) {
        if (c == ' ')
            continue;
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return "";
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    // Two characters of airline, not both digits ("MU", "9C", "3U"), one to
    // four digits of number and at most one letter after them.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (code.size() < 3 || (digit(code[0]) && digit(code[1])))
        return "";
    // One trailing letter is set aside before the digits are counted. "MU5101A" leaves four digits
    // and passes; "MU12345" has five digits and fails; "MUX1" fails because 'X' sits among the
    // digits.
    size_t end = code.size();
    if (!digit(code[end - 1]))
        --end;
    if (end <= 2 || end - 2 > 4)
        return "";
    for (size_t i = 2; i < end; ++i)
        if (!digit(code[i]))
            return "";
    return code;
}

WatchChoiceFault ApplyWatchChoice(CWatchInfo& watch, const CWatchChoice& choice)
{
    std::string dateTo;
    // A last day equal to the first counts as no range, so dateTo stays "" and the watch keeps one
    // date. RangeWithReturn is tested only after the range itself proved valid.
    if (!choice.strDateTo.empty() && choice.strDateTo != watch.m_strDate) {
        const int days = WatchRangeDays(watch.m_strDate, choice.strDateTo);
        if (days == 0)
            return WatchChoiceFault::RangeBackwards;
        if (days > kMaxWatchDays)
            return WatchChoiceFault::RangeTooLong;
        if (!watch.m_strReturnDate.empty())
            return WatchChoiceFault::RangeWithReturn;
        dateTo = choice.strDateTo;
    }
    const std::string flight = NormalizeFlightCode(choice.strFlight);
    if (!choice.strFlight.empty() && flight.empty())
        return WatchChoiceFault::BadFlight;
    const std::string after = NormalizeClockTime(choice.strDepartAfter);
    if (!choice.strDepartAfter.empty() && after.empty())
        return WatchChoiceFault::BadDepartAfter;
    const std::string before = NormalizeClockTime(choice.strDepartBefore);
    if (!choice.strDepartBefore.empty() && before.empty())
        return WatchChoiceFault::BadDepartBefore;
    // Both times are zero-padded "HH:MM", so text order is time order; equal times are allowed.
    if (!after.empty() && !before.empty() && after > before)
        return WatchChoiceFault::AfterPastBefore;
    // Fields are written only after every check passed. An empty choice field clears its
    // restriction.
    watch.m_strDateTo = dateTo;
    watch.m_strFlight = flight;
    watch.m_strDepartAfter = after;
    watch.m_strDepartBefore = before;
    return WatchChoiceFault::None;
}

bool WatchCountsOffer(const CWatchInfo& watch, const std::string& flightNo, const std::string& depTime)
{
    // The offer's number is normalized like the stored one, so "mu 5101" matches "MU5101". An
    // unreadable offer number becomes "" and fails any flight filter.
    if (!watch.m_strFlight.empty() && NormalizeFlightCode(flightNo) != watch.m_strFlight)
        return false;
    if (watch.m_strDepartAfter.empty() && watch.m_strDepartBefore.empty())
        return true;
    const std::optional<int> leaves = ClockMinutes(depTime);
    if (!leaves)
        return false;
    const std::optional<int> after = ClockMinutes(watch.m_strDepartAfter);
    const std::optional<int> before = ClockMinutes(watch.m_strDepartBefore);
    // Both ends are inclusive, and a missing end is open. With only "08:00" after, an offer at 480
    // minutes or later counts.
    return (!after || *leaves >= *after) && (!before || *leaves <= *before);
}

bool WatchCoversDate(const CWatchInfo& watch, const std::string& date)
{
    return date >= watch.m_strDate && date <= watch.LastDate();
}

CWatchDays WatchDaysToSearch(const CWatchInfo& watch, const std::string& today)
{
    // A range partly past starts today. A first day three days ago with a last day two days ahead
    // gives today and a count of 3; once the last day is past, the count is 0.
    const std::string& first = watch.m_strDate < today ? today : watch.m_strDate;
    return { first, WatchRangeDays(first, watch.LastDate()) };
}

bool IsWatchDue(const CWatchInfo& watch, int64_t now, const std::string& today, int intervalMinutes, bool all)
{
    if (IsWatchExpired(watch, today))
        return false;
    if (all || !watch.m_tLastRun)
        return true;
    // A last run in the future (the clock was set back) is not waited for.
    const int64_t since = now - *watch.m_tLastRun;
    // With the default 360 minutes, a watch is due once 21600 seconds have passed since its last
    // run.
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
    // The verdict works on a copy, so the caller's watch is never changed.
    CWatchVerdict verdict { watch, std::nullopt };
    // An incomplete run leaves m_tLastRun as it was, so IsWatchDue still finds the watch due.
    if (complete)
        verdict.watch.m_tLastRun = now;
    if (!lowest)
        return verdict;

    const std::optional<CWatchLowest>& before = watch.m_lowest;
    const long price = lowest->m_nPrice;
    // A new low needs an earlier low, so the first priced run is never one. firstBelow holds only
    // when the earlier low was not already under the threshold. With a threshold of 500 and an
    // earlier low of 520, a price of 480 is firstBelow; with an earlier low of 490, it is only a
    // new low.
    const bool newLow = before && price < before->m_nPrice;
    // Whether the threshold was already crossed: the lowest seen is below it.
    const bool firstBelow
        = watch.m_nBelow && price < *watch.m_nBelow && (!before || before->m_nPrice >= *watch.m_nBelow);

    // A fare of no known day is of the watch's one date.
    const std::string day = lowest->m_strDate.empty() ? watch.m_strDate : lowest->m_strDate;
    // An incomplete first run sets no baseline unless its price crosses the threshold.
    if ((!before && complete) || newLow || firstBelow)
        verdict.watch.m_lowest = CWatchLowest { price, lowest->m_strFlightNo, lowest->m_strSite, now, day };
    // A price not below the earlier low, with no threshold crossed, ends here with no alert.
    if (!newLow && !firstBelow)
        return verdict;

    CWatchAlert alert;
    alert.m_nId = watch.m_nId;
    alert.SetRoute(watch.GetRoute());
    alert.m_strDate = day;
    if (watch.IsFlexible()) {
        alert.m_strFirstDay = watch.m_strDate;
        alert.m_strLastDay = watch.m_strDateTo;
    }
    alert.m_nPrice = price;
    if (before)
        alert.m_nPrevious = before->m_nPrice;
    alert.m_strFlightNo = lowest->m_strFlightNo;
    alert.m_strSite = lowest->m_strSite;
    // When a price is both a new low and the first below the threshold, Below wins.
    alert.m_reason = firstBelow ? WatchAlertReason::Below : WatchAlertReason::NewLow;
    verdict.alert = alert;
    return verdict;
}

const char* WatchAlertReasonName(WatchAlertReason reason)
{
    // Any reason other than Below is written "newLow".
    return reason == WatchAlertReason::Below ? "below" : "newLow";
}
