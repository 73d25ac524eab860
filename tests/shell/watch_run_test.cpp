// SPDX-License-Identifier: GPL-3.0-or-later
// Watches in a temporary price history: stored and read back, retired when
// their date has passed, and a finished search folded into its watch.
#include "history/history_schema.h"
#include "history/price_history.h"
#include "history/watches.h"
#include "shell/search_form.h"
#include "shell/watch_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

class FakeClock final : public IClock {
public:
    int64_t Now() const override { return m_now; }
    std::string Today() const override { return m_today; }
    int64_t m_now = 1'797'000'000;
    std::string m_today = "2026-12-14";
};

class Alerts final : public IWatchNotifier {
public:
    void Notify(const CWatchAlert& alert) override { m_list.push_back(alert); }
    std::vector<CWatchAlert> m_list;
};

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
        m_store.reset();
        m_history.Close();
        fs::remove_all(m_dir);
    }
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
    EXPECT_FALSE(w->m_tLastRun);
    EXPECT_FALSE(w->m_lowest);
    EXPECT_FALSE(m_store->Find(second)->m_nBelow);

    w->m_tLastRun = m_clock.m_now + 60;
    w->m_lowest = CWatchLowest { 640, "MU5101", "东方航空", m_clock.m_now + 60 };
    m_store->SaveRun(*w);
    const std::optional<CWatchInfo> again = m_store->Find(first);
    EXPECT_EQ(again->m_tLastRun, m_clock.m_now + 60);
    EXPECT_EQ(again->m_lowest, w->m_lowest);
    EXPECT_EQ(again->m_strDate, "2026-12-20") << "a run changes nothing of the trip";

    EXPECT_TRUE(m_store->Remove(first));
    EXPECT_FALSE(m_store->Remove(first));
    ASSERT_EQ(m_store->List().size(), 1u);
    m_store->SaveRun(*w); // a run that ends after its watch was removed
    EXPECT_FALSE(m_store->Find(first)) << "a removed watch stays removed";
}

TEST_F(WatchStoreTest, RunnerRetiresDepartedWatchesAndFoldsASearchIn)
{
    Alerts alerts;
    CWatchRunner runner(*m_store, m_clock, 360);
    const int64_t departed = m_store->Add(Trip("2026-12-13"));
    const int64_t live = m_store->Add(Trip("2026-12-20", 600));

    std::vector<CWatchInfo> due = runner.DueWatches(false);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].m_nId, live);
    EXPECT_TRUE(m_store->Find(departed)->m_bExpired) << "retired in the store, kept";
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

    const std::vector<CWatchFare> fares = WatchFaresOf(*m_store->Find(live), records);
    ASSERT_EQ(fares.size(), 2u);
    EXPECT_EQ(fares[1].m_strSite, "携程") << "an agent's offer is the agent's";

    m_clock.m_now += 100;
    const std::optional<CWatchAlert> alert = runner.Complete(live, records, alerts);
    ASSERT_TRUE(alert) << "the first run below the threshold";
    EXPECT_EQ(alert->m_reason, WatchAlertReason::Below);
    EXPECT_EQ(alert->m_nPrice, 580);
    ASSERT_EQ(alerts.m_list.size(), 1u);
    const CWatchInfo after = *m_store->Find(live);
    EXPECT_EQ(after.m_tLastRun, m_clock.m_now);
    EXPECT_EQ(after.m_lowest, (CWatchLowest { 580, "CA1501", "携程", m_clock.m_now }));
    EXPECT_EQ(runner.NextRun(after), m_clock.m_now + 360 * 60);
    EXPECT_TRUE(runner.DueWatches(false).empty()) << "not due again before its interval";
    EXPECT_EQ(runner.DueWatches(true).size(), 1u);

    EXPECT_FALSE(runner.Complete(live, records, alerts)) << "the same price again says nothing";
    EXPECT_TRUE(m_store->Remove(live));
    EXPECT_FALSE(runner.Complete(live, records, alerts));
    EXPECT_EQ(alerts.m_list.size(), 1u);
}

// A site's fares count by how the site ended in that search, never by
// whether some of its offers arrived.
TEST(WatchFares, ASiteThatFailedOrTimedOutNeverCounts)
{
    CWatchInfo w;
    w.m_strDepCode = "PEK";
    w.m_strArrCode = "SHA";
    w.m_strDate = "2026-12-20";
    const struct {
        SiteState state;
        long lowest;
    } cases[] = {
        { SiteState::Offers, 500 },
        { SiteState::None, 500 },
        { SiteState::Stopped, 500 },
        { SiteState::TimedOut, 700 },
        { SiteState::Failed, 700 },
    };
    for (const auto& c : cases) {
        CFarewiseInfo record("北京", "上海", "PEK", "SHA", "2026-12-20", "ALL");
        AppendOffer(record, Offer("MU5101", "东方航空", "700"));
        AppendOffer(record, Offer("CA1501", "中国国航", "500", "携程"));
        record.SiteOutcome("东方航空")->m_nState = SiteState::Offers;
        record.SiteOutcome("携程")->m_nState = c.state;
        const std::optional<CWatchFare> lowest = LowestCountingFare(WatchFaresOf(w, { record }));
        ASSERT_TRUE(lowest) << SiteStateName(c.state);
        EXPECT_EQ(lowest->m_nPrice, c.lowest) << SiteStateName(c.state);
    }
}

TEST(WatchSchema, AHistoryOfTheVersionBeforeWatchesGainsTheTable)
{
    char pattern[] = "/tmp/watchschemaXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string path = std::string(pattern) + "/history.sqlite";
    {
        CSqliteDb db;
        db.Open(path);
        MigrateHistory(db, CurrentHistoryVersion() - 1);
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
    ASSERT_EQ(CheckSearchForm(WatchSearchForm(w), "2026-12-14", form), "");
    EXPECT_EQ(form.strDate, "2026-12-20");
    EXPECT_FALSE(form.bReturn);
    EXPECT_FALSE(form.bThreeDay || form.bFiveDay);
    EXPECT_EQ(form.strSites, "ALL");
}

} // namespace
