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

constexpr int64_t kEarlier = 1'700'000'000;
constexpr int64_t kNow = kEarlier + 7 * 3600;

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
        w.m_lowest = CWatchLowest { *lowest, "MU5101", "东方航空", kEarlier };
    }
    return w;
}

CWatchFare Fare(const char* site, long price, bool answered = true)
{
    return CWatchFare { site, std::string(site) == "携程" ? "CA1501" : "MU5103", price, answered };
}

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
        const CWatchVerdict v = JudgeWatchRun(before, LowestCountingFare(c.fares), kNow, c.complete);
        // A run that did not finish leaves the watch due.
        EXPECT_EQ(v.watch.m_tLastRun, c.complete ? std::optional<int64_t>(kNow) : before.m_tLastRun);
        ASSERT_EQ(v.alert.has_value(), c.alert.has_value());
        ASSERT_EQ(v.watch.m_lowest.has_value(), c.lowestAfter.has_value());
        if (c.lowestAfter) {
            EXPECT_EQ(v.watch.m_lowest->m_nPrice, *c.lowestAfter);
            // An unchanged low keeps when and where it was first seen.
            const bool changed = !before.m_lowest || *c.lowestAfter != before.m_lowest->m_nPrice;
            EXPECT_EQ(v.watch.m_lowest->m_tSeenAt, changed ? kNow : kEarlier);
        }
        if (c.alert) {
            EXPECT_EQ(v.alert->m_reason, *c.alert);
            EXPECT_EQ(v.alert->m_nPrice, *c.lowestAfter);
            EXPECT_EQ(v.alert->m_nPrevious, c.lowestBefore);
            EXPECT_EQ(v.alert->m_strSite, v.watch.m_lowest->m_strSite);
            EXPECT_EQ(v.alert->m_strFlightNo, v.watch.m_lowest->m_strFlightNo);
            EXPECT_EQ(v.alert->m_nId, 7);
        }
    }
}

TEST(WatchRules, DueAndExpired)
{
    const int interval = kDefaultWatchIntervalMinutes;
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
    EXPECT_TRUE(IsWatchExpired(ranAgo(0, "2023-11-19"), "2023-11-20"));
    EXPECT_FALSE(IsWatchExpired(ranAgo(0, "2023-11-20"), "2023-11-20"));
}

TEST(WatchNotifier, JsonLineAndDesktopText)
{
    CWatchVerdict v = JudgeWatchRun(Watch(900, std::nullopt), CWatchFare { "携程", "CA1501", 780, true }, kNow);
    ASSERT_TRUE(v.alert);
    std::ostringstream out;
    CJsonLineNotifier json(out);
    CWatchNotifiers all;
    all.Add(&json);
    all.Add(&json);
    all.Notify(*v.alert);
    const std::string text = out.str();
    const size_t firstEnd = text.find('\n');
    ASSERT_NE(firstEnd, std::string::npos);
    EXPECT_EQ(text.substr(firstEnd + 1), text.substr(0, firstEnd + 1)) << "one whole line per notifier";
    EXPECT_EQ(nlohmann::json::parse(text.substr(0, firstEnd)),
        (nlohmann::json { { "id", 7 }, { "date", "2023-12-01" }, { "depCode", "PEK" }, { "arrCode", "SHA" },
            { "price", 780 }, { "previous", 900 }, { "flightNo", "CA1501" }, { "site", u8"携程" },
            { "reason", "newLow" } }));

    EXPECT_EQ(WatchAlertTitle(*v.alert), "北京 → 上海 2023-12-01");
    const std::string body = WatchAlertText(*v.alert);
    for (const char* part : { "780", "900", "CA1501 中国国航 · 携程" })
        EXPECT_NE(body.find(part), std::string::npos) << part;

    CWatchVerdict first = JudgeWatchRun(Watch(std::nullopt, 800), CWatchFare { "携程", "CA1501", 780, true }, kNow);
    ASSERT_TRUE(first.alert);
    EXPECT_TRUE(nlohmann::json::parse(WatchAlertJsonLine(*first.alert)).at("previous").is_null());
    EXPECT_EQ(nlohmann::json::parse(WatchAlertJsonLine(*first.alert)).at("reason"), "below");
}

TEST(RunLock, OneHolderAtATimeAndFreedWhenTheHolderEnds)
{
    char dir[] = "/tmp/runlockXXXXXX";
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
    CRunLock again;
    EXPECT_TRUE(again.TryLock(path, &busy)) << "released with its holder";
    again.Unlock();

    CRunLock nowhere;
    const Status refused = nowhere.TryLock(std::string(dir) + "/no/such/dir/lock", &busy);
    EXPECT_EQ(refused.Code(), StatusCode::NotFound);
    EXPECT_FALSE(busy);
    EXPECT_NE(refused.Message().find("/no/such/dir/lock: "), std::string::npos) << refused.Message();
    unlink(path.c_str());
    rmdir(dir);
}

} // namespace
