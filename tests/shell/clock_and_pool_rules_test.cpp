// SPDX-License-Identifier: GPL-3.0-or-later
// The pure rules under the sites' time-outs and the hand-out: what counts as
// time the program did not run, which addresses can never be reached, and
// which hung request lends its worker to a waiting site.
#include "platform/pause_rule.h"
#include "shell/host_check.h"
#include "shell/load_gate.h"
#include "shell/search_controller.h"

#include <gtest/gtest.h>

TEST(PauseRule, LeavesOutLateBeatsAndSleepOnly)
{
    struct Case {
        const char* name;
        ClockReading before, after;
        int64_t paused;
    };
    // Beats due every 250 ms, 250 ms of jitter allowed.
    const Case cases[] = {
        { "on time", { 0, 0 }, { 250, 250 }, 0 },
        { "jitter within the slack", { 0, 0 }, { 490, 490 }, 0 },
        { "late: stopped or too busy", { 0, 0 }, { 40'250, 40'250 }, 39'750 },
        { "the machine slept", { 0, 0 }, { 250, 3'600'250 }, 3'600'000 },
        { "slept and came late", { 0, 0 }, { 1'250, 61'250 }, 60'000 + 750 },
        { "a boot clock behind never counts", { 0, 100 }, { 250, 300 }, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(PausedMs(c.before, c.after, 250, 250), c.paused) << c.name;
}

TEST(PauseRule, RunningTimeGoesOnSmoothlyAndLeavesOutEveryPause)
{
    CPauseLedger ledger({ 1000, 5000 }, 250, 250);
    ClockReading now { 1000, 5000 };
    auto advance = [&](int64_t monotonic, int64_t sleep) {
        now.nMonotonicMs += monotonic;
        now.nBootMs += monotonic + sleep;
    };
    int64_t last = 0;
    // Ten seconds of ordinary beats.
    for (int i = 0; i < 40; ++i) {
        advance(250, 0);
        ledger.Beat(now);
        EXPECT_GE(ledger.RunningMs(now), last);
        last = ledger.RunningMs(now);
    }
    EXPECT_EQ(last, 10'000);
    // Stopped for forty seconds: while the late beat is under way the
    // running time stands still instead of stepping back.
    for (int i = 0; i < 160; ++i) {
        advance(250, 0);
        EXPECT_GE(ledger.RunningMs(now), last);
        last = ledger.RunningMs(now);
    }
    EXPECT_EQ(last, 10'500);
    ledger.Beat(now);
    EXPECT_EQ(ledger.RunningMs(now), 10'500);
    // Asleep for an hour between two beats.
    advance(250, 3'600'000);
    ledger.Beat(now);
    EXPECT_EQ(ledger.RunningMs(now), 10'750);
    EXPECT_EQ(ledger.PausedMs(now), 39'500 + 3'600'000);
}

TEST(HostCheck, OnlyAddressesThatCanNeverBeReached)
{
    struct Case {
        const char* url;
        const char* impossible; // "" when the address may work
    };
    const Case cases[] = {
        { "http://127.0.0.1:8101/search?a=1", "" },
        { "http://www.example.com/", "" },
        { "http://localhost:80/", "" },
        { "http://example.com./", "" },
        { "http://127.1/", "" }, // browsers read it as 127.0.0.1
        { "http://0x7f.0.0.1/", "" },
        { "http://[::1]:8080/", "" },
        { "http://user@host:1/", "" },
        { "http://1abc.com/", "" },
        { "http://256.1.1.1/path", "256.1.1.1" },
        { "http://256.1.1.1:8105/path?x=SHA", "256.1.1.1:8105" },
        { "http://1.2.3.4.5/", "1.2.3.4.5" },
        { "http://1.2.3.256/", "1.2.3.256" },
        { "http://1.2.65536/", "1.2.65536" },
        { "http://4294967296/", "4294967296" },
        { "http://08.1.1.1/", "08.1.1.1" },
        { "http://127.0.0.1:65536/", "127.0.0.1:65536" },
        { "http://127.0.0.1:8a/", "127.0.0.1:8a" },
        { "http:///path", "" },
        { "http://bad host/", "bad host" },
        { "http://a|b.com/", "a|b.com" },
        { "http://[::1/", "[::1" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(HostThatCannotBeAddress(c.url), c.impossible) << c.url;
}

TEST(LendingRule, TheLongestHungRequestPastItsPatienceLends)
{
    struct Case {
        const char* name;
        std::vector<BusyWorker> busy;
        bool anyFree;
        bool siteWaiting;
        int chosen;
    };
    const Case cases[] = {
        { "no site waits", { { 20, true } }, false, false, -1 },
        { "a worker is free", { { 20, true } }, true, true, -1 },
        { "not yet patient enough", { { 4, true }, { 3, true } }, false, true, -1 },
        { "exactly the patience", { { 5, true } }, false, true, 0 },
        { "the longest of those that may", { { 9, true }, { 30, false }, { 12, true }, { 6, true } }, false, true, 2 },
        { "set aside once already", { { 25, false } }, false, true, -1 },
        { "no busy worker", {}, false, true, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseWorkerToLend(c.busy, c.anyFree, c.siteWaiting, 5), c.chosen) << c.name;
}

// The engine reports no start for a navigation asked for while the page was
// still loading: its end still counts when it is of the address asked for,
// while a late end of the load given up never does.
TEST(LoadGate, AnEndWithoutAStartCountsForTheAddressAskedFor)
{
    CLoadGate gate;
    gate.Reset(); // the first navigation
    gate.Started();
    EXPECT_EQ(gate.Ended(), gate.Current());
    gate.Reset(); // stopped mid-load and navigated again at once
    EXPECT_EQ(gate.Ended(false), 0u) << "the stopped load's late end";
    const uint64_t load = gate.Ended(true);
    EXPECT_EQ(load, gate.Current());
    EXPECT_TRUE(gate.IsCurrent(load));
    gate.Reset(); // a stop: nothing was asked for
    EXPECT_FALSE(gate.IsCurrent(load));
}
