// SPDX-License-Identifier: GPL-3.0-or-later
// Watches in a temporary price history: stored and read back, retired when
// their date has passed, and a finished search folded into its watch.
#include "history/history_schema.h"
#include "history/price_history.h"
#include "history/watches.h"
#include "shell/search_form.h"
#include "shell/search_settings.h"
#include "shell/watch_json.h"
#include "shell/watch_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Now and Today read the public fields, so a test moves time by assigning to them.
class FakeClock final : public IClock {
public:
    int64_t Now() const override { return m_now; }
    std::string Today() const override { return m_today; }
    int64_t m_now = 1'797'000'000;
    std::string m_today = "2026-12-14";
};

// Collects every alert it is given, so tests can count what a run reported.
class Alerts final : public IWatchNotifier {
public:
    void Notify(const CWatchAlert& alert) override { m_list.push_back(alert); }
    std::vector<CWatchAlert> m_list;
};

// Every offer departs at 08:00 and arrives at 10:10. A non-empty agent names the site that sold
// it.
CTicketInfo Offer(const char* flight, const char* company, const char* price, const char* agent = "")
{
    CTicketInfo o;
    o.m_strFlightNo = flight;
    o.m_strDepTime = "08:00";
    o.m_strArrTime = "10:10";
    o.m_strCompany = company;
    o.m_strPrice = price;
    o.m_strAgent = agent;
    return o;
}

class WatchStoreTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder and a history database opened at the clock's current
    // time. The watch store is built on that database.
    void SetUp() override
    {
        char pattern[] = "/tmp/watchstoreXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        std::string notice;
        ASSERT_TRUE(m_history.Open((m_dir / "history.sqlite").string(), m_clock.m_now, &notice)) << notice;
        m_store = std::make_unique<CWatchStore>(m_history.Db());
    }
    void TearDown() override
    {
        // The store uses the history's database, so it is dropped before the history is closed.
        m_store.reset();
        m_history.Close();
        fs::remove_all(m_dir);
    }
    // Builds a return-trip form and turns it into a watch created at the clock's time, with an
    // optional threshold.
    CWatchInfo Trip(const char* date, std::optional<long> below = std::nullopt)
    {
        SearchForm form;
        form.strDepCity = "北京";
        form.strArrCity = "上海";
        form.strDepCode = "PEK";
        form.strArrCode = "SHA";
        form.strDate = date;
        form.bReturn = true;
        form.strReturnDate = "2026-12-24";
        form.strSites = "东方航空&携程&";
        return WatchFromForm(form, below, m_clock.m_now);
    }

    fs::path m_dir;
    FakeClock m_clock;
    CPriceHistory m_history;
    std::unique_ptr<CWatchStore> m_store;
};

// Add gives each watch its own id, and Find reads back the trip fields. SaveRun stores only the
// run's results. Remove reports whether anything was removed.
TEST_F(WatchStoreTest, StoresReadsBackAndRemoves)
{
    const int64_t first = m_store->Add(Trip("2026-12-20", 700));
    const int64_t second = m_store->Add(Trip("2026-12-21"));
    EXPECT_NE(first, second);
    std::optional<CWatchInfo> w = m_store->Find(first);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->m_strDepCity, "北京");
    EXPECT_EQ(w->m_strReturnDate, "2026-12-24");
    EXPECT_EQ(w->m_strSites, "东方航空&携程&");
    EXPECT_EQ(w->m_nBelow, 700);
    EXPECT_EQ(w->m_tCreated, m_clock.m_now);
    // A new watch has never run and has no lowest.
    EXPECT_FALSE(w->m_tLastRun);
    EXPECT_FALSE(w->m_lowest);
    EXPECT_FALSE(m_store->Find(second)->m_nBelow);

    w->m_tLastRun = m_clock.m_now + 60;
    w->m_lowest = CWatchLowest { 640, "MU5101", "东方航空", m_clock.m_now + 60, "2026-12-20" };
    m_store->SaveRun(*w);
    const std::optional<CWatchInfo> again = m_store->Find(first);
    EXPECT_EQ(again->m_tLastRun, m_clock.m_now + 60);
    // The whole lowest is compared, including its seen time and date.
    EXPECT_EQ(again->m_lowest, w->m_lowest);
    EXPECT_EQ(again->m_strDate, "2026-12-20") << "a run changes nothing of the trip";

    EXPECT_TRUE(m_store->Remove(first));
    EXPECT_FALSE(m_store->Remove(first));
    ASSERT_EQ(m_store->List().size(), 1u);
    // Saving a run for a removed watch does not bring the watch back.
    m_store->SaveRun(*w); // a run that ends after its watch was removed
    EXPECT_FALSE(m_store->Find(first)) << "a removed watch stays removed";
}

TEST_F(WatchStoreTest, RunnerRetiresDepartedWatchesAndFoldsASearchIn)
{
    Alerts alerts;
    // The interval is 360 minutes.
    CWatchRunner runner(*m_store, m_clock, 360);
    const int64_t departed = m_store->Add(Trip("2026-12-13"));
    const int64_t live = m_store->Add(Trip("2026-12-20", 600));

    // Listing due watches marks the departed one expired in the store, keeps it there, and returns
    // only the live watch.
    std::vector<CWatchInfo> due = runner.DueWatches(false);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].m_nId, live);
    EXPECT_TRUE(m_store->Find(departed)->m_bExpired) << "retired in the store, kept";
    // An expired watch has no next run.
    EXPECT_FALSE(runner.NextRun(*m_store->Find(departed)));

    // The outbound record counts; the return leg, the dearer offers and the one
    // without a price do not.
    CFarewiseInfo out("北京", "上海", "PEK", "SHA", "2026-12-20", "ALL");
    AppendOffer(out, Offer("MU5101", "东方航空", "720"));
    AppendOffer(out, Offer("MU5103", "东方航空", "0"));
    AppendOffer(out, Offer("CA1501", "中国国航", "580", "携程"));
    CFarewiseInfo back("上海", "北京", "SHA", "PEK", "2026-12-24", "ALL");
    AppendOffer(back, Offer("MU5102", "东方航空", "300"));
    const std::vector<CFarewiseInfo> records = { out, back };

    // Two fares remain: the return record and the zero-priced offer give none. The dearer 720 fare
    // is kept here and only passed over when the lowest is taken.
    const std::vector<CWatchFare> fares = WatchFaresOf(*m_store->Find(live), records);
    ASSERT_EQ(fares.size(), 2u);
    EXPECT_EQ(fares[1].m_strSite, "携程") << "an agent's offer is the agent's";

    // Moving the clock on separates the run time from the creation time.
    m_clock.m_now += 100;
    // Complete judges the run, saves it and notifies. Here 580 is below the threshold of 600 on a
    // first run, so the alert is Below.
    const std::optional<CWatchAlert> alert = runner.Complete(live, records, alerts);
    ASSERT_TRUE(alert) << "the first run below the threshold";
    EXPECT_EQ(alert->m_reason, WatchAlertReason::Below);
    EXPECT_EQ(alert->m_nPrice, 580);
    ASSERT_EQ(alerts.m_list.size(), 1u);
    const CWatchInfo after = *m_store->Find(live);
    EXPECT_EQ(after.m_tLastRun, m_clock.m_now);
    EXPECT_EQ(after.m_lowest, (CWatchLowest { 580, "CA1501", "携程", m_clock.m_now, "2026-12-20" }));
    // The next run is the last run plus 360 minutes in seconds.
    EXPECT_EQ(runner.NextRun(after), m_clock.m_now + 360 * 60);
    EXPECT_TRUE(runner.DueWatches(false).empty()) << "not due again before its interval";
    EXPECT_EQ(runner.DueWatches(true).size(), 1u);

    // The same price again is no new low, so nothing is sent. Once the watch is removed, Complete
    // finds nothing to update.
    EXPECT_FALSE(runner.Complete(live, records, alerts)) << "the same price again says nothing";
    EXPECT_TRUE(m_store->Remove(live));
    EXPECT_FALSE(runner.Complete(live, records, alerts));
    EXPECT_EQ(alerts.m_list.size(), 1u);
}

// A site's fares count by how the site ended in that search, never by
// whether some of its offers arrived.
TEST(WatchFares, ASiteThatFailedTimedOutOrWasBlockedNeverCounts)
{
    // Only the route codes and the date are set, the fields a record is matched on here.
    CWatchInfo w;
    w.m_strDepCode = "PEK";
    w.m_strArrCode = "SHA";
    w.m_strDate = "2026-12-20";
    // Offers, None and Stopped still let the cheaper site's 500 count. TimedOut, Failed and
    // Blocked leave the other site's 700 as the lowest.
    const struct {
        SiteState state;
        long lowest;
    } cases[] = {
        { SiteState::Offers, 500 },
        { SiteState::None, 500 },
        { SiteState::Stopped, 500 },
        { SiteState::TimedOut, 700 },
        { SiteState::Failed, 700 },
        { SiteState::Blocked, 700 },
    };
    for (const auto& c : cases) {
        CFarewiseInfo record("北京", "上海", "PEK", "SHA", "2026-12-20", "ALL");
        AppendOffer(record, Offer("MU5101", "东方航空", "700"));
        AppendOffer(record, Offer("CA1501", "中国国航", "500", "携程"));
        // SiteOutcome returns the record's own outcome for the site, which is changed in place.
        record.SiteOutcome("东方航空")->m_nState = SiteState::Offers;
        record.SiteOutcome("携程")->m_nState = c.state;
        const std::optional<CWatchFare> lowest = LowestCountingFare(WatchFaresOf(w, { record }));
        ASSERT_TRUE(lowest) << SiteStateName(c.state);
        EXPECT_EQ(lowest->m_nPrice, c.lowest) << SiteStateName(c.state);
    }
}

// A database migrated only to version 2 is upgraded to the current version when the history opens
// it. It then has an empty watches table that accepts a default watch.
TEST(WatchSchema, AHistoryOfTheVersionBeforeWatchesGainsTheTable)
{
    char pattern[] = "/tmp/watchschemaXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/history.sqlite";
    {
        // The raw database closes at the end of this scope, before the history opens the same
        // file.
        CSqliteDb db;
        db.Open(path);
        MigrateHistory(db, 2);
    }
    CPriceHistory history;
    std::string notice;
    ASSERT_TRUE(history.Open(path, 0, &notice)) << notice;
    EXPECT_EQ(HistoryVersionOf(history.Db()), CurrentHistoryVersion());
    CWatchStore store(history.Db());
    EXPECT_TRUE(store.List().empty());
    EXPECT_GT(store.Add(CWatchInfo {}), 0);
    history.Close();
    fs::remove_all(pattern);
}

// A file of the schema before flexible watches, with watches as that version
// wrote them: they read and run as they did.
TEST(WatchSchema, WatchesOfThePreviousSchemaReadAsBefore)
{
    char pattern[] = "/tmp/watchschemaXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/history.sqlite";
    {
        CSqliteDb db;
        db.Open(path);
        MigrateHistory(db, 4);
        // The values follow this order, matching the checks below: id, cities, codes, date, return
        // date, sites, threshold, creation time, last run, expired flag, and then the lowest's
        // price, flight, site and seen time. NULL leaves an optional field empty.
        db.Exec(
            u8"INSERT INTO watches VALUES (1, '北京', '上海', 'PEK', 'SHA', '2026-12-20', '', '东方航空&携程&', 700, "
            u8"1797000000, 1797000100, 0, 680, 'MU5101', '东方航空', 1797000100);"
            u8"INSERT INTO watches VALUES (2, '北京', '上海', 'PEK', 'SHA', '2026-12-21', '2026-12-24', 'ALL', NULL, "
            u8"1797000000, NULL, 0, NULL, NULL, NULL, NULL);");
    }
    CPriceHistory history;
    std::string notice;
    ASSERT_TRUE(history.Open(path, 0, &notice)) << notice;
    EXPECT_EQ(HistoryVersionOf(history.Db()), CurrentHistoryVersion());
    CWatchStore store(history.Db());
    const std::vector<CWatchInfo> watches = store.List();
    ASSERT_EQ(watches.size(), 2u);
    // An old row gets no range, flight or window, and its lowest takes the watch's one date.
    const CWatchInfo& old = watches[0];
    EXPECT_EQ(old.GetRoute(), (Route { "北京", "上海", "PEK", "SHA", "2026-12-20", "" }));
    EXPECT_EQ(old.m_strSites, "东方航空&携程&");
    EXPECT_EQ(old.m_nBelow, 700);
    EXPECT_EQ(old.m_tLastRun, 1797000100);
    EXPECT_FALSE(old.IsFlexible());
    EXPECT_EQ(old.LastDate(), "2026-12-20");
    EXPECT_EQ(old.m_strFlight + old.m_strDepartAfter + old.m_strDepartBefore, "");
    // Its lowest was of its one date.
    EXPECT_EQ(old.m_lowest, (CWatchLowest { 680, "MU5101", "东方航空", 1797000100, "2026-12-20" }));
    EXPECT_EQ(watches[1].m_strReturnDate, "2026-12-24");
    EXPECT_FALSE(watches[1].m_lowest);

    FakeClock clock;
    const CWatchRunner runner(store, clock, 360);
    // WatchJson gives the newer fields as empty strings for such a watch.
    const nlohmann::json json = WatchJson(old, runner, clock);
    EXPECT_EQ(json["date"], "2026-12-20");
    EXPECT_EQ(json["lowest"]["date"], "2026-12-20");
    for (const char* key : { "dateFrom", "dateTo", "flight", "departAfter", "departBefore" })
        EXPECT_EQ(json[key], "") << key;
    // The old form of the search, and a run stores as before.
    SearchForm form;
    // CheckSearchForm returns an empty string when the form is accepted and fills form. nDays of 0
    // means a single date.
    ASSERT_EQ(CheckSearchForm(WatchSearchForm(old, clock.Today()), clock.Today(), form), "");
    EXPECT_EQ(form.nDays, 0);
    EXPECT_EQ(form.strDate, "2026-12-20");
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", "2026-12-20", "ALL");
    AppendOffer(record, Offer("MU5101", "东方航空", "600"));
    Alerts alerts;
    // A fare of 600 is compared against the migrated lowest of 680, which becomes the alert's
    // previous price.
    CWatchRunner(store, clock, 360).Complete(1, { record }, alerts);
    ASSERT_EQ(alerts.m_list.size(), 1u);
    EXPECT_EQ(alerts.m_list[0].m_strDate, "2026-12-20");
    EXPECT_EQ(alerts.m_list[0].m_nPrevious, 680);
    history.Close();
    fs::remove_all(pattern);
}

// Five days searched as one scan; prices for each day.
std::vector<CFarewiseInfo> Scan(const std::vector<const char*>& lows, const char* first = "2026-12-20")
{
    // Each day's date is shifted from the first. Each day holds the listed price and a fixed
    // dearer offer at 990.
    std::vector<CFarewiseInfo> records;
    for (size_t i = 0; i < lows.size(); ++i) {
        CFarewiseInfo day("北京", "上海", "PEK", "SHA", ShiftDate(first, static_cast<int>(i)), "ALL");
        AppendOffer(day, Offer("MU5101", "东方航空", lows[i]));
        AppendOffer(day, Offer("MU5103", "东方航空", "990"));
        records.push_back(day);
    }
    return records;
}

TEST_F(WatchStoreTest, ALowOnTheThirdDayOfARangeIsToldOnceNamingThatDay)
{
    CWatchInfo asked = Trip("2026-12-20");
    // The return date is cleared, because a range combined with a return date is refused.
    asked.m_strReturnDate.clear();
    ASSERT_EQ(ApplyWatchChoice(asked, { "2026-12-24", "", "", "" }), WatchChoiceFault::None);
    const int64_t id = m_store->Add(asked);
    const CWatchInfo watch = *m_store->Find(id);
    EXPECT_EQ(watch.m_strDateTo, "2026-12-24");

    // One scan of the five days, with the per-site cap of the month scan.
    SearchForm form;
    ASSERT_EQ(CheckSearchForm(WatchSearchForm(watch, m_clock.m_today), m_clock.m_today, form), "");
    EXPECT_EQ(form.strDate, "2026-12-20");
    EXPECT_EQ(form.nDays, 5);
    EXPECT_EQ(form.strSites, "东方航空&携程&");

    Alerts alerts;
    CWatchRunner runner(*m_store, m_clock, 360);
    // With no threshold, the first run only sets the baseline: 680, on the second day.
    EXPECT_FALSE(runner.Complete(id, Scan({ "700", "680", "690", "720", "750" }), alerts)) << "the baseline";
    EXPECT_EQ(m_store->Find(id)->m_lowest->m_strDate, "2026-12-21");
    m_clock.m_now += 7 * 3600;
    // Seven hours later the third day drops to 520. That gives one alert naming that day, with 680
    // as its previous price.
    const std::optional<CWatchAlert> alert = runner.Complete(id, Scan({ "700", "680", "520", "720", "750" }), alerts);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->m_strDate, "2026-12-22");
    EXPECT_EQ(alert->m_nPrice, 520);
    EXPECT_EQ(alert->m_nPrevious, 680);
    EXPECT_EQ(alerts.m_list.size(), 1u) << "one alert for the run, not one per day";
    const CWatchInfo after = *m_store->Find(id);
    EXPECT_EQ(after.m_lowest->m_strDate, "2026-12-22");
    EXPECT_EQ(WatchJson(after, runner, m_clock)["lowest"]["date"], "2026-12-22");
    EXPECT_EQ(WatchJson(after, runner, m_clock)["dateFrom"], "2026-12-20");
    EXPECT_EQ(WatchJson(after, runner, m_clock)["dateTo"], "2026-12-24");
    m_clock.m_now += 7 * 3600;
    // The same prices later again are no new low, so no alert follows.
    EXPECT_FALSE(runner.Complete(id, Scan({ "700", "680", "520", "720", "750" }), alerts));
    EXPECT_EQ(alerts.m_list.size(), 1u);

    // Past days are not asked; the last day alone is a plain search; then it expires.
    m_clock.m_today = "2026-12-23";
    ASSERT_EQ(CheckSearchForm(WatchSearchForm(after, m_clock.m_today), m_clock.m_today, form), "");
    EXPECT_EQ(form.strDate, "2026-12-23");
    EXPECT_EQ(form.nDays, 2);
    m_clock.m_today = "2026-12-24";
    ASSERT_EQ(CheckSearchForm(WatchSearchForm(after, m_clock.m_today), m_clock.m_today, form), "");
    EXPECT_EQ(form.strDate, "2026-12-24");
    EXPECT_EQ(form.nDays, 0);
    EXPECT_EQ(runner.DueWatches(true).size(), 1u);
    m_clock.m_today = "2026-12-25";
    EXPECT_TRUE(runner.DueWatches(true).empty());
    EXPECT_TRUE(m_store->Find(id)->m_bExpired);
}

// The offers are cheapest at 06:30, mid-priced at 21:10 and dearest at 09:00.
TEST(WatchFares, AFlightOrADepartureWindowIgnoresCheaperOtherOffers)
{
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", "2026-12-20", "ALL");
    CTicketInfo early = Offer("CA1501", "中国国航", "400");
    early.m_strDepTime = "06:30";
    CTicketInfo watched = Offer("MU5101", "东方航空", "700");
    watched.m_strDepTime = "09:00";
    CTicketInfo late = Offer("MU5105", "东方航空", "500");
    late.m_strDepTime = "21:10";
    for (const CTicketInfo& o : { early, watched, late })
        AppendOffer(record, o);

    CWatchInfo w;
    w.m_strDepCode = "PEK";
    w.m_strArrCode = "SHA";
    w.m_strDate = "2026-12-20";
    // With no choice the 06:30 offer wins. The flight or the morning window picks the 09:00 offer.
    // A start of 07:00 leaves 21:10 as the cheapest, and an end of 21:00 keeps 06:30.
    const struct {
        CWatchChoice choice;
        const char* flight; // of the lowest that counts
        long price;
    } cases[] = {
        { {}, "CA1501", 400 },
        { { "", "MU5101", "", "" }, "MU5101", 700 },
        { { "", "", "08:00", "12:00" }, "MU5101", 700 },
        { { "", "", "07:00", "" }, "MU5105", 500 },
        { { "", "", "", "21:00" }, "CA1501", 400 },
    };
    for (const auto& c : cases) {
        CWatchInfo filtered = w;
        ASSERT_EQ(ApplyWatchChoice(filtered, c.choice), WatchChoiceFault::None);
        const std::optional<CWatchFare> lowest = LowestCountingFare(WatchFaresOf(filtered, { record }));
        ASSERT_TRUE(lowest) << c.flight;
        EXPECT_EQ(lowest->m_strFlightNo, c.flight);
        EXPECT_EQ(lowest->m_nPrice, c.price) << c.flight;
    }
    CWatchInfo none = w;
    ASSERT_EQ(ApplyWatchChoice(none, { "", "HO1234", "", "" }), WatchChoiceFault::None);
    // When no offer is of the chosen flight, there is no counting fare at all.
    EXPECT_FALSE(LowestCountingFare(WatchFaresOf(none, { record }))) << "no offer of the flight: no price";
}

// A single date or a range of up to five days keeps the given default sites. Six days switches to
// the month scan's sites. Sites already named on the watch are kept.
TEST(WatchSites, ALongRangeAsksTheMonthScansSites)
{
    CWatchInfo w;
    w.m_strDate = "2026-12-20";
    EXPECT_EQ(DefaultWatchSites(w, "ALL"), "ALL");
    w.m_strDateTo = "2026-12-24";
    EXPECT_EQ(DefaultWatchSites(w, "ALL"), "ALL") << "five days: a full search";
    w.m_strDateTo = "2026-12-25";
    EXPECT_EQ(DefaultWatchSites(w, "ALL"), MonthSites());
    w.m_strSites = "东方航空&";
    EXPECT_EQ(DefaultWatchSites(w, "ALL"), "东方航空&") << "sites named stay";
}

// A single-date watch with no return date becomes a one-way search of that date, with no multi-day
// option set.
TEST(WatchForm, SearchesTheTripOfTheWatch)
{
    CWatchInfo w;
    w.m_strDepCity = "北京";
    w.m_strArrCity = "上海";
    w.m_strDepCode = "PEK";
    w.m_strArrCode = "SHA";
    w.m_strDate = "2026-12-20";
    w.m_strSites = "ALL";
    SearchForm form;
    ASSERT_EQ(CheckSearchForm(WatchSearchForm(w, "2026-12-14"), "2026-12-14", form), "");
    EXPECT_EQ(form.strDate, "2026-12-20");
    EXPECT_FALSE(form.bReturn);
    EXPECT_FALSE(form.bThreeDay || form.bFiveDay);
    EXPECT_EQ(form.strSites, "ALL");
}

} // namespace

TEST(WatchRunLock, InTheRuntimeFolderOnePerHistory)
{
    // The value is copied into keep, because setenv may invalidate the pointer getenv returned.
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved ? saved : "";
    ASSERT_EQ(setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1), 0);
    // Under an absolute runtime folder, the path starts with a fixed prefix and ends in ".lock".
    // It is the same for the same history and differs for another history.
    const std::string a = WatchRunLockPath("/home/a/.local/share/farewise/history.sqlite");
    EXPECT_EQ(a.rfind("/run/user/1000/farewise-watch-", 0), 0u) << a;
    EXPECT_EQ(a.substr(a.size() - 5), ".lock");
    EXPECT_EQ(WatchRunLockPath("/home/a/.local/share/farewise/history.sqlite"), a);
    EXPECT_NE(WatchRunLockPath("/tmp/other.sqlite"), a);
    // Without a runtime folder (or with a relative one), beside the history.
    for (const char* runtime : { "", "relative/run" }) {
        ASSERT_EQ(setenv("XDG_RUNTIME_DIR", runtime, 1), 0);
        EXPECT_EQ(WatchRunLockPath("/data/history.sqlite"), "/data/history.sqlite.watch-lock") << runtime;
    }
    // The environment is restored, so later tests see the runtime folder as it was.
    if (saved)
        setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
