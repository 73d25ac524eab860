// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/run_lock.h"
#include "shell/watch_notifier.h"
#include "shell/watch_rules.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// These are fixed epoch seconds; kNow is seven hours after kEarlier.
constexpr int64_t kEarlier = 1'700'000'000;
constexpr int64_t kNow = kEarlier + 7 * 3600;

// Builds watch 7 on a fixed route and date, with below as its threshold. Given a lowest, the watch
// last ran at kEarlier and saw that price then; without one, it has never run.
CWatchInfo Watch(std::optional<long> lowest, std::optional<long> below)
{
    CWatchInfo w;
    w.m_nId = 7;
    w.m_strDepCity = "北京";
    w.m_strArrCity = "上海";
    w.m_strDepCode = "PEK";
    w.m_strArrCode = "SHA";
    w.m_strDate = "2023-12-01";
    w.m_strSites = "ALL";
    w.m_nBelow = below;
    w.m_tCreated = kEarlier - 3600;
    if (lowest) {
        w.m_tLastRun = kEarlier;
        w.m_lowest = CWatchLowest { *lowest, "MU5101", "东方航空", kEarlier, "2023-12-01" };
    }
    return w;
}

// Only the site name decides the flight number. answered set to false stands for a site whose
// search did not succeed.
CWatchFare Fare(const char* site, long price, bool answered = true)
{
    return CWatchFare { site, std::string(site) == "携程" ? "CA1501" : "MU5103", price, answered, "2023-12-01" };
}

// A case gives the state before, the fares of one run and what is expected afterwards. complete
// defaults to true, so only the unfinished cases pass it.
struct RunCase {
    const char* name;
    std::optional<long> lowestBefore; // nothing: the watch never saw a price
    std::optional<long> below;
    std::vector<CWatchFare> fares;
    std::optional<WatchAlertReason> alert;
    std::optional<long> lowestAfter;
    bool complete = true; // false: the search did not finish
};

TEST(WatchRules, OneRunOfAWatch)
{
    using R = WatchAlertReason;
    // The cases pin these rules. A first run sets the baseline quietly unless the price is
    // strictly below the threshold. A later run alerts only on a strictly lower price: Below when
    // it is the first to go under the threshold, NewLow otherwise. Unanswered and zero-priced
    // fares never count. An unfinished run sets no quiet baseline, yet still records and reports a
    // lower or below-threshold price.
    const RunCase cases[] = {
        { "first run sets the baseline quietly", std::nullopt, std::nullopt, { Fare("东方航空", 900) }, std::nullopt,
            900 },
        { "first run below the threshold", std::nullopt, 1000, { Fare("东方航空", 900) }, R::Below, 900 },
        { "first run at the threshold is not below it", std::nullopt, 900, { Fare("东方航空", 900) }, std::nullopt,
            900 },
        { "lower", 900, std::nullopt, { Fare("东方航空", 950), Fare("携程", 850) }, R::NewLow, 850 },
        { "equal", 900, std::nullopt, { Fare("携程", 900) }, std::nullopt, 900 },
        { "higher", 900, std::nullopt, { Fare("东方航空", 1100) }, std::nullopt, 900 },
        { "falls below the threshold with a new low", 900, 880, { Fare("携程", 870) }, R::Below, 870 },
        { "already below: a further low is only a new low", 870, 880, { Fare("携程", 860) }, R::NewLow, 860 },
        { "already below: below again but no new low", 860, 880, { Fare("携程", 865) }, std::nullopt, 860 },
        { "a failed site's cheaper fare never counts", 900, 880, { Fare("携程", 500, false), Fare("东方航空", 950) },
            std::nullopt, 900 },
        { "only failed sites: nothing changes", 900, std::nullopt, { Fare("携程", 500, false) }, std::nullopt, 900 },
        { "only failed sites before the baseline", std::nullopt, 1000, { Fare("携程", 500, false) }, std::nullopt,
            std::nullopt },
        { "a fare without a price is none", 900, std::nullopt, { Fare("东方航空", 0) }, std::nullopt, 900 },
        { "unfinished: no baseline from a search that missed sites", std::nullopt, std::nullopt,
            { Fare("东方航空", 900) }, std::nullopt, std::nullopt, false },
        { "unfinished: a lower fare is still a new low", 900, std::nullopt, { Fare("携程", 850) }, R::NewLow, 850,
            false },
        { "unfinished: below the threshold still alerts", std::nullopt, 1000, { Fare("东方航空", 900) }, R::Below, 900,
            false },
        { "unfinished: a higher fare changes nothing", 900, std::nullopt, { Fare("东方航空", 1100) }, std::nullopt, 900,
            false },
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CWatchInfo before = Watch(c.lowestBefore, c.below);
        // The fares are first reduced to the one lowest that counts. The verdict then gets that
        // fare, kNow, and whether the search finished.
        const CWatchVerdict v = JudgeWatchRun(before, LowestCountingFare(c.fares), kNow, c.complete);
        // A run that did not finish leaves the watch due.
        EXPECT_EQ(v.watch.m_tLastRun, c.complete ? std::optional<int64_t>(kNow) : before.m_tLastRun);
        // Asserting here stops the dereferences below from running on a missing value.
        ASSERT_EQ(v.alert.has_value(), c.alert.has_value());
        ASSERT_EQ(v.watch.m_lowest.has_value(), c.lowestAfter.has_value());
        if (c.lowestAfter) {
            EXPECT_EQ(v.watch.m_lowest->m_nPrice, *c.lowestAfter);
            // An unchanged low keeps when and where it was first seen.
            const bool changed = !before.m_lowest || *c.lowestAfter != before.m_lowest->m_nPrice;
            // When the low is unchanged, its seen time stays at the kEarlier set by Watch.
            EXPECT_EQ(v.watch.m_lowest->m_tSeenAt, changed ? kNow : kEarlier);
        }
        if (c.alert) {
            EXPECT_EQ(v.alert->m_reason, *c.alert);
            // The alert carries the new lowest and the previous one, which is empty on a first
            // run. Its site and flight are those of the stored lowest.
            EXPECT_EQ(v.alert->m_nPrice, *c.lowestAfter);
            EXPECT_EQ(v.alert->m_nPrevious, c.lowestBefore);
            EXPECT_EQ(v.alert->m_strSite, v.watch.m_lowest->m_strSite);
            EXPECT_EQ(v.alert->m_strFlightNo, v.watch.m_lowest->m_strFlightNo);
            EXPECT_EQ(v.alert->m_nId, 7);
        }
    }
}

// A watch is due in these cases: it never ran, a full interval has passed (the boundary counts),
// its last run lies in the future, or all is set. A departed or expired watch is never due, not
// even with all.
TEST(WatchRules, DueAndExpired)
{
    const int interval = kDefaultWatchIntervalMinutes;
    // Makes a watch that has a price and last ran the given seconds before kNow. A negative value
    // puts that run in the future.
    auto ranAgo = [](int64_t seconds, const char* date = "2023-12-01") {
        CWatchInfo w = Watch(900, std::nullopt);
        w.m_tLastRun = kNow - seconds;
        w.m_strDate = date;
        return w;
    };
    struct DueCase {
        const char* name;
        CWatchInfo watch;
        bool all;
        bool due;
    };
    // This watch never ran but is flagged expired. Being not due even with all shows the flag
    // outweighs never having run.
    CWatchInfo retired = Watch(std::nullopt, std::nullopt);
    retired.m_bExpired = true;
    const DueCase cases[] = {
        { "never run", Watch(std::nullopt, std::nullopt), false, true },
        { "run a minute too recently", ranAgo(interval * 60 - 60), false, false },
        { "run exactly an interval ago", ranAgo(interval * 60), false, true },
        { "--all ignores the interval", ranAgo(60), true, true },
        { "last run in the future after a clock change", ranAgo(-3600), false, true },
        { "departing today is still watched", ranAgo(interval * 60, "2023-11-20"), false, true },
        { "departed yesterday", ranAgo(interval * 60, "2023-11-19"), false, false },
        { "departed: not even with --all", ranAgo(interval * 60, "2023-11-19"), true, false },
        { "marked expired", retired, true, false },
    };
    for (const DueCase& c : cases)
        EXPECT_EQ(IsWatchDue(c.watch, kNow, "2023-11-20", interval, c.all), c.due) << c.name;
    // A watch expires only once its date is before today; departing today is not expired.
    EXPECT_TRUE(IsWatchExpired(ranAgo(0, "2023-11-19"), "2023-11-20"));
    EXPECT_FALSE(IsWatchExpired(ranAgo(0, "2023-11-20"), "2023-11-20"));
}

// One judged alert is sent through a notifier list that holds the same JSON notifier twice.
TEST(WatchNotifier, JsonLineAndDesktopText)
{
    CWatchVerdict v
        = JudgeWatchRun(Watch(900, std::nullopt), CWatchFare { "携程", "CA1501", 780, true, "2023-12-01" }, kNow);
    ASSERT_TRUE(v.alert);
    std::ostringstream out;
    CJsonLineNotifier json(out);
    CWatchNotifiers all;
    all.Add(&json);
    // The second Add of the same notifier is kept, so Notify writes to it twice.
    all.Add(&json);
    all.Notify(*v.alert);
    const std::string text = out.str();
    const size_t firstEnd = text.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    // The text after the first newline must equal the first line with its newline, which shows
    // each notification is one whole line.
    EXPECT_EQ(text.substr(firstEnd + 1), text.substr(0, firstEnd + 1)) << "one whole line per notifier";
    // The reason appears as a camel-case string, and the prices as numbers.
    EXPECT_EQ(nlohmann::json::parse(text.substr(0, firstEnd)),
        (nlohmann::json { { "id", 7 }, { "date", "2023-12-01" }, { "depCode", "PEK" }, { "arrCode", "SHA" },
            { "price", 780 }, { "previous", 900 }, { "flightNo", "CA1501" }, { "site", u8"携程" },
            { "reason", "newLow" } }));

    // The title is the two cities joined by an arrow, then the date. The body must hold both
    // prices and a segment joining the flight number, a carrier name and the site with a middle
    // dot.
    EXPECT_EQ(WatchAlertTitle(*v.alert), "北京 → 上海 2023-12-01");
    const std::string body = WatchAlertText(*v.alert);
    for (const char* part : { "780", "900", "CA1501 中国国航 · 携程" })
        EXPECT_NE(body.find(part), std::string::npos) << part;

    // With no earlier price and a threshold of 800, a fare of 780 alerts as Below, and its
    // previous value appears as JSON null.
    CWatchVerdict first
        = JudgeWatchRun(Watch(std::nullopt, 800), CWatchFare { "携程", "CA1501", 780, true, "2023-12-01" }, kNow);
    ASSERT_TRUE(first.alert);
    EXPECT_TRUE(nlohmann::json::parse(WatchAlertJsonLine(*first.alert)).at("previous").is_null());
    EXPECT_EQ(nlohmann::json::parse(WatchAlertJsonLine(*first.alert)).at("reason"), "below");
}

// The cases pin these rules for each choice. A range may run up to 14 days counted inclusively, so
// start plus 13 days passes and plus 14 is refused. An end equal to the start is stored as empty,
// and a range cannot be combined with a return date. A flight is upper-cased with spaces dropped
// and needs a two-character code, possibly with a digit, then up to four digits. Times need a
// colon, an hour below 24 and two minute digits, and are padded to two hour digits.
TEST(WatchRules, ChoicesBeyondTheTrip)
{
    using F = WatchChoiceFault;
    const struct {
        const char* name;
        CWatchChoice choice;
        const char* returnDate;
        F fault;
        // Stored when accepted: range end, flight, after, before.
        std::vector<std::string> stored;
    } cases[] = {
        { "nothing asked", {}, "", F::None, { "", "", "", "" } },
        { "a range of five days", { "2026-12-24", "", "", "" }, "", F::None, { "2026-12-24", "", "", "" } },
        { "a range of one day is that date", { "2026-12-20", "", "", "" }, "", F::None, { "", "", "", "" } },
        { "fourteen days", { "2027-01-02", "", "", "" }, "", F::None, { "2027-01-02", "", "", "" } },
        { "fifteen days", { "2027-01-03", "", "", "" }, "", F::RangeTooLong, {} },
        { "ends before it begins", { "2026-12-19", "", "", "" }, "", F::RangeBackwards, {} },
        { "a range with a return date", { "2026-12-24", "", "", "" }, "2026-12-28", F::RangeWithReturn, {} },
        { "one date with a return date", {}, "2026-12-28", F::None, { "", "", "", "" } },
        { "a flight as typed", { "", "mu 5101", "", "" }, "", F::None, { "", "MU5101", "", "" } },
        { "an airline code with a digit", { "", "9c8801", "", "" }, "", F::None, { "", "9C8801", "", "" } },
        { "digits only", { "", "12345", "", "" }, "", F::BadFlight, {} },
        { "an airline alone", { "", "MU", "", "" }, "", F::BadFlight, {} },
        { "five digits", { "", "MU51012", "", "" }, "", F::BadFlight, {} },
        { "a dash", { "", "MU-5101", "", "" }, "", F::BadFlight, {} },
        { "a window", { "", "", "8:30", "12:00" }, "", F::None, { "", "", "08:30", "12:00" } },
        { "a window of one minute", { "", "", "12:00", "12:00" }, "", F::None, { "", "", "12:00", "12:00" } },
        { "open at the end", { "", "", "", "21:00" }, "", F::None, { "", "", "", "21:00" } },
        { "no colon", { "", "", "0830", "" }, "", F::BadDepartAfter, {} },
        { "no such hour", { "", "", "", "24:00" }, "", F::BadDepartBefore, {} },
        { "one digit of minutes", { "", "", "", "12:5" }, "", F::BadDepartBefore, {} },
        { "closes before it opens", { "", "", "18:00", "08:00" }, "", F::AfterPastBefore, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh single-date watch whose four choice fields are empty.
        CWatchInfo w = Watch(std::nullopt, std::nullopt);
        w.m_strDate = "2026-12-20";
        w.m_strReturnDate = c.returnDate;
        EXPECT_EQ(ApplyWatchChoice(w, c.choice), c.fault);
        const std::vector<std::string> stored
            = { w.m_strDateTo, w.m_strFlight, w.m_strDepartAfter, w.m_strDepartBefore };
        // A refused choice leaves the watch as it was.
        EXPECT_EQ(stored, c.fault == F::None ? c.stored : std::vector<std::string>(4));
    }
}

// The cases pin these rules. A flight condition matches regardless of case. A window includes both
// of its ends. Departure times are read with or without a colon, and a time that cannot be read
// falls in no window. A window open at its end accepts any later time.
TEST(WatchRules, OnlyTheWatchedFlightAndDepartureWindowCount)
{
    CWatchInfo flight = Watch(std::nullopt, std::nullopt);
    flight.m_strFlight = "MU5101";
    CWatchInfo window = Watch(std::nullopt, std::nullopt);
    window.m_strDepartAfter = "08:00";
    window.m_strDepartBefore = "12:00";
    CWatchInfo evening = Watch(std::nullopt, std::nullopt);
    evening.m_strDepartAfter = "18:00";
    const struct {
        const CWatchInfo* watch;
        const char* flightNo;
        const char* depTime;
        bool counts;
    } cases[] = {
        { &flight, "MU5101", "07:00", true },
        { &flight, "mu5101", "07:00", true },
        { &flight, "MU5103", "07:00", false },
        { &flight, "CA1501", "", false },
        { &window, "CA1501", "07:59", false },
        { &window, "CA1501", "08:00", true },
        { &window, "CA1501", "9:05", true },
        { &window, "CA1501", "0905", true },
        { &window, "CA1501", "12:00", true },
        { &window, "CA1501", "12:01", false },
        { &window, "CA1501", "", false }, // a time that cannot be read is in no window
        { &window, "CA1501", "9:", false },
        { &evening, "CA1501", "23:55", true },
        { &evening, "CA1501", "17:59", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WatchCountsOffer(*c.watch, c.flightNo, c.depTime), c.counts)
            << c.watch->m_strFlight << c.watch->m_strDepartAfter << " " << c.flightNo << " " << c.depTime;
    // A watch with no condition counts an offer even when its time cannot be read.
    EXPECT_TRUE(WatchCountsOffer(Watch(std::nullopt, std::nullopt), "CA1501", "")) << "no condition: every offer";
}

// A five-day range searched from before its start covers all five days. From inside the range it
// covers today through the last day. On the last day it covers one day, and after that none, at
// which point it is expired.
TEST(WatchRules, ARangeSearchesItsDaysNotPastAndExpiresAfterItsLast)
{
    CWatchInfo w = Watch(900, std::nullopt);
    w.m_strDate = "2026-12-20";
    w.m_strDateTo = "2026-12-24";
    const struct {
        const char* today;
        const char* first;
        int count;
        bool expired;
    } cases[] = {
        { "2026-12-14", "2026-12-20", 5, false },
        { "2026-12-22", "2026-12-22", 3, false },
        { "2026-12-24", "2026-12-24", 1, false },
        { "2026-12-25", "2026-12-25", 0, true },
    };
    for (const auto& c : cases) {
        const CWatchDays days = WatchDaysToSearch(w, c.today);
        EXPECT_EQ(days.m_strFirst, c.first) << c.today;
        EXPECT_EQ(days.m_nCount, c.count) << c.today;
        EXPECT_EQ(IsWatchExpired(w, c.today), c.expired) << c.today;
        // With all set and an interval of one minute, only expiry decides, so due is the opposite
        // of expired.
        EXPECT_EQ(IsWatchDue(w, kNow, c.today, 1, true), !c.expired) << c.today;
    }
    // Both ends are counted, so a span across a year end gives 7. In a leap year the extra day of
    // February is counted.
    EXPECT_EQ(WatchRangeDays("2026-12-28", "2027-01-03"), 7) << "across the year";
    EXPECT_EQ(WatchRangeDays("2028-02-28", "2028-03-01"), 3) << "a leap day";
    // A backward range or an impossible day of the month gives 0 rather than a negative or wrapped
    // count.
    EXPECT_EQ(WatchRangeDays("2026-12-24", "2026-12-20"), 0);
    EXPECT_EQ(WatchRangeDays("2026-12-20", "2026-12-32"), 0);
    // WeekdayOf gives a weekday name for a readable date and an empty string for anything it
    // cannot read.
    EXPECT_EQ(WeekdayOf("2026-12-20"), "周日");
    EXPECT_EQ(WeekdayOf("2026-12-22"), "周二");
    EXPECT_EQ(WeekdayOf("no date"), "");
}

// A lower fare on a middle day of a range is judged against the range's lowest.
TEST(WatchNotifier, ALowOfARangeNamesItsDay)
{
    CWatchInfo w = Watch(900, std::nullopt);
    w.m_strDate = "2026-12-20";
    w.m_strDateTo = "2026-12-24";
    CWatchFare fare { "携程", "CA1501", 780, true, "2026-12-22" };
    const CWatchVerdict v = JudgeWatchRun(w, fare, kNow);
    ASSERT_TRUE(v.alert);
    // The alert and the stored lowest take the fare's day, while the watch keeps its range start
    // as its date.
    EXPECT_EQ(v.alert->m_strDate, "2026-12-22");
    EXPECT_EQ(v.watch.m_lowest->m_strDate, "2026-12-22");
    EXPECT_EQ(v.watch.m_strDate, "2026-12-20") << "the watch keeps its range";
    EXPECT_EQ(nlohmann::json::parse(WatchAlertJsonLine(*v.alert)).at("date"), "2026-12-22");
    EXPECT_EQ(WatchAlertTitle(*v.alert), "北京 → 上海 2026-12-22");
    // The body names the departure day as month-day with its weekday, and the range as two
    // month-day ends.
    const std::string body = WatchAlertText(*v.alert);
    for (const char* part : { "780", "CA1501", "12-22 周二 出发", "12-20 至 12-24" })
        EXPECT_NE(body.find(part), std::string::npos) << part;
    // A watch of one date says nothing of days.
    EXPECT_EQ(
        WatchAlertText(*JudgeWatchRun(Watch(900, std::nullopt), fare, kNow).alert).find("出发"), std::string::npos);
}

// A second lock on the same path fails with busy set, whether tried in this process or in a child.
// The lock is freed when its holder goes out of scope.
TEST(RunLock, OneHolderAtATimeAndFreedWhenTheHolderEnds)
{
    char dir[] = "/tmp/runlockXXXXXX";
    // mkdtemp replaces the X characters in place, so dir becomes the created folder's path.
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/watch.lock";
    bool busy = false;
    {
        CRunLock first;
        ASSERT_TRUE(first.TryLock(path, &busy));
        CRunLock second;
        EXPECT_FALSE(second.TryLock(path, &busy));
        EXPECT_TRUE(busy);
        // Another process is refused the same way.
        const pid_t child = fork();
        if (child == 0) {
            CRunLock other;
            bool otherBusy = false;
            _exit(!other.TryLock(path, &otherBusy) && otherBusy ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // first was destroyed at the end of the scope above, so this lock must succeed.
    CRunLock again;
    EXPECT_TRUE(again.TryLock(path, &busy)) << "released with its holder";
    again.Unlock();

    CRunLock nowhere;
    // A lock in a missing folder fails with NotFound and leaves busy false, because no one holds
    // it. The message contains the path followed by ": ".
    const Status refused = nowhere.TryLock(std::string(dir) + "/no/such/dir/lock", &busy);
    EXPECT_EQ(refused.Code(), StatusCode::NotFound);
    EXPECT_FALSE(busy);
    EXPECT_NE(refused.Message().find("/no/such/dir/lock: "), std::string::npos) << refused.Message();
    // The lock file and the temporary folder are removed by hand after the test.
    unlink(path.c_str());
    rmdir(dir);
}

} // namespace
