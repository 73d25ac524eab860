// SPDX-License-Identifier: GPL-3.0-or-later
// The price history on temporary files: what a search stores, the calendar's
// lowest price per day, the graph's points and verdict, a damaged file moved
// aside, and a file of the first schema brought up to date.
#include "history/history_path.h"
#include "history/history_schema.h"
#include "history/price_history.h"
#include "platform/settings.h"
#include "tests/support/small_tmpfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Times are in seconds; searches of the same day are spaced kHour apart, so newer and older are
// never equal.
constexpr int64_t kHour = 3600;
constexpr int64_t kT0 = 1'797'000'000; // 2026-12-13T...Z

// An airline offer carries the full company name and no agent, an agent offer the short name and
// the agent's name; the price text is passed through untouched, so it is the history's own price
// reading that is tested.
CTicketInfo Offer(const std::string& flight, const std::string& price, const std::string& agent = "")
{
    CTicketInfo o;
    o.m_strFlightNo = flight;
    o.m_strCompany = agent.empty() ? "东方航空" : "东航";
    o.m_strPrice = price;
    o.m_strDepCode = "PEK";
    o.m_strArrCode = "SHA";
    o.m_strDepPlace = "北京";
    o.m_strArrPlace = "上海";
    o.m_strAgent = agent;
    return o;
}

// One site's answer, as the fixture's Search hands it to AddAnswer.
struct SiteEnd {
    std::string site;
    CSiteOutcome outcome;
};

// How a site ended, by the state's name as the history stores it.
SiteEnd Site(const std::string& site, const std::string& state, const std::string& detail = "")
{
    SiteEnd end { site, {} };
    // Looks the name up among four states through SiteStateName; a name matching none leaves the
    // outcome's default state, so only these four names are meant here.
    for (SiteState s : { SiteState::Offers, SiteState::None, SiteState::TimedOut, SiteState::Failed })
        if (state == SiteStateName(s))
            end.outcome.m_nState = s;
    // A fixed nonzero duration, so the stored seconds column does not just hold its default.
    end.outcome.m_dSeconds = 1.5;
    end.outcome.m_strDetail = detail;
    return end;
}

// A private folder that is removed with everything in it when the object goes out of scope.
class TempDir {
public:
    TempDir()
    {
        char pattern[] = "/tmp/farewise-history-XXXXXX";
        m_path = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(m_path); }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_path))
            names.push_back(e.path().filename().string());
        // Sorted, so comparisons do not depend on the order in which the directory is listed.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    fs::path m_path;
};

// Each test gets an empty history in its own folder, opened as of kT0; an empty notice means
// nothing was moved aside or migrated. dir is declared before db, so db is destroyed first and
// closes the file before the folder is deleted.
class History : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string notice;
        ASSERT_TRUE(db.Open(dir.File("history.sqlite"), kT0, &notice)) << notice;
        EXPECT_EQ(notice, "");
    }
    // One search of PEK-SHA on `date` at `at`, with the given site answers.
    // `finished` false: the search was stopped or killed before its end.
    int64_t Search(const std::string& date, int64_t at,
        const std::vector<std::pair<SiteEnd, std::vector<CTicketInfo>>>& answers, const std::string& dep = "PEK",
        bool finished = true, const std::string& sites = "ALL")
    {
        CFarewiseInfo record("北京", "上海", dep, "SHA", date, sites);
        // AddSearch returns the new search's id; each answer is stored five seconds after the
        // search started.
        const int64_t id = db.AddSearch(record, at);
        for (const auto& [answer, offers] : answers)
            db.AddAnswer(id, answer.site, answer.outcome, offers, at + 5);
        // Without MarkComplete the search stays unfinished, like one stopped or killed partway.
        if (finished)
            db.MarkComplete(id);
        return id;
    }

    TempDir dir;
    CPriceHistory db;
};

} // namespace

TEST_F(History, StoresSearchesAnswersAndOffers)
{
    const int64_t id = Search("2026-12-20", kT0,
        { { Site("东方航空", "offers"), { Offer("MU5101", "680"), Offer("MU5103", "0") } },
            { Site("携程", "offers"), { Offer("MU5101", "650", "携程") } },
            { Site("春秋航空", "failed", "HTTP 500"), {} } });
    // An empty filter matches every search.
    const auto searches = db.Searches({});
    ASSERT_EQ(searches.size(), 1u);
    const CHistorySearch& s = searches[0];
    EXPECT_EQ(s.nId, id);
    EXPECT_EQ(s.tSearchedAt, kT0);
    EXPECT_EQ(s.strDepCity, "北京");
    EXPECT_EQ(s.strDate, "2026-12-20");
    EXPECT_EQ(s.nMinPrice, 680); // the offer without a price is kept but never the lowest
    // The agent lowest comes only from the agent site's offer: its 650 is below the airline's 680,
    // yet nMinPrice stays 680.
    EXPECT_EQ(s.nAgentMinPrice, 650);
    const std::vector<std::pair<std::string, std::string>> states
        = { { "东方航空", "offers" }, { "携程", "offers" }, { "春秋航空", "failed" } };
    // One pair per answer, in the order the answers were added, the failed site included.
    EXPECT_EQ(s.siteStates, states);

    // Offers come back in the order they were added: the airline site's two, then the agent's one.
    const auto offers = db.OffersOf(id);
    ASSERT_EQ(offers.size(), 3u);
    EXPECT_EQ(offers[0].strSite, "东方航空");
    EXPECT_EQ(offers[0].offer.m_strFlightNo, "MU5101");
    EXPECT_EQ(offers[0].offer.m_strArrPlace, "上海");
    EXPECT_EQ(offers[1].offer.m_strPrice, "0");
    EXPECT_EQ(offers[2].strSite, "携程");
    EXPECT_EQ(offers[2].offer.m_strAgent, "携程");
    EXPECT_EQ(SiteOfOffer(offers[2].offer), "携程");

    // The file is plain UTF-8 for anyone who opens it with other tools.
    CStatement raw(db.Db(), "SELECT dep_city FROM searches");
    ASSERT_TRUE(raw.Step());
    EXPECT_EQ(raw.Text(0), u8"北京");
    // WAL journaling; the read-only test below depends on a -wal file lying beside the database.
    CStatement mode(db.Db(), "PRAGMA journal_mode");
    ASSERT_TRUE(mode.Step());
    EXPECT_EQ(mode.Text(0), "wal");
}

// Every field of an offer is its own column and comes back as it went in;
// the price is stored as the price rule reads it, and as no price (0, never a
// lowest) where the rule reads none.
TEST_F(History, OfferFieldsRoundTripAndPricesFollowThePriceRule)
{
    // The offers table's columns, answer_id aside and sorted by name, must equal the sorted
    // columns of kOfferFields: one column per field and no column without a field.
    CStatement info(db.Db(), "SELECT name FROM pragma_table_info('offers') WHERE name != 'answer_id' ORDER BY name");
    std::vector<std::string> columns, fields;
    while (info.Step())
        columns.push_back(info.Text(0));
    for (const COfferField& field : kOfferFields)
        fields.push_back(field.m_szColumn);
    std::sort(fields.begin(), fields.end());
    EXPECT_EQ(columns, fields);

    CTicketInfo all;
    // Each member gets its own text through its member pointer, so two columns swapped on write or
    // on read would show up as a mismatch.
    for (const COfferField& field : kOfferFields)
        all.*field.m_pMember = std::string("值 ") + field.m_szName;
    all.m_strPrice = "1,130";
    const struct {
        const char* price;
        int64_t stored; // 0: no price
    } prices[] = {
        { "680", 680 },
        { "0650", 650 },
        { "1,130", 1130 }, // read by the rule the pages use
        { "99999", 99999 },
        { "100000", 0 }, // above any fare the rule accepts
        { "999999999999", 0 },
        { "0", 0 },
        { "", 0 },
        { "10:05", 0 },
    };
    // The all-fields offer comes first, then one offer per price in order, so stored[i + 1]
    // belongs to prices[i].
    std::vector<CTicketInfo> offers = { all };
    for (const auto& p : prices)
        offers.push_back(Offer("MU1", p.price));
    const int64_t id = Search("2026-12-20", kT0, { { Site("东方航空", "offers"), offers } });

    const auto stored = db.OffersOf(id);
    ASSERT_EQ(stored.size(), offers.size());
    for (const COfferField& field : kOfferFields) {
        // The price is left out here because it is stored as the rule reads it, not as it was
        // written.
        if (field.m_pMember != &CTicketInfo::m_strPrice) {
            EXPECT_EQ(stored[0].offer.*field.m_pMember, all.*field.m_pMember) << field.m_szName;
        }
    }
    EXPECT_EQ(stored[0].offer.m_strPrice, "1130");
    for (size_t i = 0; i < std::size(prices); ++i)
        EXPECT_EQ(stored[i + 1].offer.m_strPrice, std::to_string(prices[i].stored)) << prices[i].price;
    // Of 1130, 680, 650, 1130 and 99999 (the zeros are not prices) the lowest is 650, read from
    // "0650".
    EXPECT_EQ(db.Searches({}).at(0).nMinPrice, 650);
}

TEST_F(History, SearchesFilterAndRepeatedSiteKeepsItsOffers)
{
    // A site asked twice (the other airport of the city): offers once found stay found.
    Search("2026-12-20", kT0,
        { { Site("东方航空", "offers"), { Offer("MU1", "700") } }, { Site("东方航空", "none"), {} } });
    // Timed out then none is read below as none.
    Search("2026-12-21", kT0 + kHour, { { Site("东方航空", "timedOut"), {} }, { Site("东方航空", "none"), {} } });
    // A search with no answers has no lowest price: an empty optional, not 0.
    Search("2026-12-20", kT0 + 2 * kHour, {}, "CAN");

    auto all = db.Searches({});
    ASSERT_EQ(all.size(), 3u);
    // Newest first: the CAN search is two hours after kT0, the first search is at kT0.
    EXPECT_EQ(all[0].strDepCode, "CAN"); // newest first
    EXPECT_EQ(all[1].siteStates.at(0).second, "none");
    EXPECT_EQ(all[2].siteStates.at(0).second, "offers");
    EXPECT_FALSE(all[0].nMinPrice.has_value());

    // The filter is departure, arrival and date; an empty value matches any.
    EXPECT_EQ(db.Searches({ "PEK", "SHA", "" }).size(), 2u);
    // The date alone matches both the PEK search and the CAN search of that day.
    EXPECT_EQ(db.Searches({ "", "", "2026-12-20" }).size(), 2u);
    EXPECT_EQ(db.Searches({ "PEK", "SHA", "2026-12-21" }).size(), 1u);
    // Text that looks like SQL is only ever a value.
    EXPECT_EQ(db.Searches({ "PEK' OR '1'='1", "", "" }).size(), 0u);
}

TEST_F(History, CalendarLowestPerDay)
{
    // A zero price leaves that site out. The airline site also offers a second flight 90 dearer,
    // so its lowest is the first offer's price.
    const auto offers = [](int air, int agent) {
        std::vector<std::pair<SiteEnd, std::vector<CTicketInfo>>> a;
        if (air)
            a.push_back({ Site("东方航空", "offers"),
                { Offer("MU1", std::to_string(air)), Offer("MU2", std::to_string(air + 90)) } });
        if (agent)
            a.push_back({ Site("携程", "offers"), { Offer("MU1", std::to_string(agent), "携程") } });
        return a;
    };
    const std::vector<std::pair<SiteEnd, std::vector<CTicketInfo>>> failed
        = { { Site("东方航空", "failed"), {} }, { Site("携程", "timedOut"), {} } };

    Search("2026-12-16", kT0, offers(900, 0)); // before the range
    Search("2026-12-17", kT0, offers(700, 650));
    Search("2026-12-18", kT0, offers(800, 760));
    Search("2026-12-18", kT0 + kHour, offers(820, 0)); // newer but dearer: the lowest stays
    Search("2026-12-19", kT0, offers(600, 0));
    Search("2026-12-19", kT0 + kHour, failed); // a failed search says nothing
    Search("2026-12-20", kT0, failed); // only failed sites: no price, not 0
    Search("2026-12-21", kT0, { { Site("东方航空", "offers"), { Offer("MU1", "0") } } });
    Search("2026-12-22", kT0, offers(500, 0), "CAN"); // another route
    Search("2026-12-23", kT0, { { Site("东方航空", "none"), {} }, { Site("携程", "none"), {} } }); // truly none
    Search("2026-12-24", kT0, offers(300, 0)); // after the range

    struct Want {
        const char* date;
        std::optional<int64_t> air, agent;
        int64_t at;
        bool allAnswered;
    };
    // The 20th, where every site failed or timed out, is the only day not all answered; the 21st,
    // answered with a price of 0, is all answered yet has no price.
    const Want want[] = {
        { "2026-12-17", 700, 650, kT0, true },
        { "2026-12-18", 800, 760, kT0, true },
        { "2026-12-19", 600, std::nullopt, kT0, true },
        { "2026-12-20", std::nullopt, std::nullopt, kT0, false },
        { "2026-12-21", std::nullopt, std::nullopt, kT0, true },
        { "2026-12-23", std::nullopt, std::nullopt, kT0, true },
    };
    // Both ends of the range are included: the 17th and the 23rd come back, the 16th and the 24th
    // do not, and the 22nd belongs to another route.
    const auto days = db.Calendar("PEK", "SHA", "2026-12-17", "2026-12-23");
    ASSERT_EQ(days.size(), std::size(want));
    for (size_t i = 0; i < days.size(); ++i) {
        SCOPED_TRACE(want[i].date);
        EXPECT_EQ(days[i].strDate, want[i].date);
        EXPECT_EQ(days[i].nMinPrice, want[i].air);
        EXPECT_EQ(days[i].nAgentMinPrice, want[i].agent);
        // tSearchedAt is the time of the search whose price is shown; on the 18th that is the
        // older, cheaper one.
        EXPECT_EQ(days[i].tSearchedAt, want[i].at);
        EXPECT_EQ(days[i].bAllAnswered, want[i].allAnswered);
    }
}

// A scan of many dates asks only the agents: its days keep the airline price
// of a search that asked the airlines, and a day only the agents were asked
// about says so.
TEST_F(History, AgentOnlySearchesNeverHideAnAirlinePrice)
{
    // The sites of an agents-only scan, each ended by '&'.
    const std::string agents = "携程&艺龙&";
    const auto full = [](int air, int agent) {
        return std::vector<std::pair<SiteEnd, std::vector<CTicketInfo>>> { { Site("东方航空", "offers"),
                                                                               { Offer("MU1", std::to_string(air)) } },
            { Site("携程", "offers"), { Offer("MU1", std::to_string(agent), "携程") } } };
    };
    const auto agentOnly = [](int agent) {
        return std::vector<std::pair<SiteEnd, std::vector<CTicketInfo>>> {
            { Site("携程", "offers"), { Offer("MU1", std::to_string(agent), "携程") } }, { Site("艺龙", "none"), {} }
        };
    };
    Search("2026-12-18", kT0, full(900, 880));
    // On the 18th the agent-only search brings a lower agent price, 700 below 880, while the
    // airline price 900 still comes from the full search.
    Search("2026-12-18", kT0 + kHour, agentOnly(700), "PEK", true, agents);
    Search("2026-12-19", kT0 + kHour, agentOnly(650), "PEK", true, agents);
    Search("2026-12-20", kT0, full(900, 880));
    Search("2026-12-20", kT0 + kHour, agentOnly(990), "PEK", true, agents);
    // A site list naming an airline counts as asking the airlines; its agent offer of 0 gives no
    // agent price.
    Search("2026-12-21", kT0, full(600, 0), "PEK", true, "东方航空&携程&");
    Search("2026-12-21", kT0 + kHour, {}, "PEK", false, agents); // being asked: says nothing yet

    const auto days = db.Calendar("PEK", "SHA", "2026-12-18", "2026-12-21");
    ASSERT_EQ(days.size(), 4u);
    EXPECT_EQ(days[0].nMinPrice, 900);
    EXPECT_EQ(days[0].nAgentMinPrice, 700);
    EXPECT_EQ(days[0].tSearchedAt, kT0); // the airline price's search
    EXPECT_FALSE(days[0].bAgentOnly);
    // The 19th was asked of agents only: no airline price, and bAgentOnly says so.
    EXPECT_FALSE(days[1].nMinPrice.has_value());
    EXPECT_EQ(days[1].nAgentMinPrice, 650);
    EXPECT_TRUE(days[1].bAgentOnly);
    EXPECT_EQ(days[2].nMinPrice, 900);
    // On the 20th the later agent price 990 is dearer than the full search's 880, so 880 stays.
    EXPECT_EQ(days[2].nAgentMinPrice, 880);
    EXPECT_EQ(days[3].nMinPrice, 600);
    // The 21st's unfinished agent-only search adds nothing: the finished full search decides, and
    // the day is not agent-only.
    EXPECT_TRUE(days[3].bComplete);
    EXPECT_FALSE(days[3].bAgentOnly);
}

TEST_F(History, AnUnfinishedSearchIsMarkedAndGivesWayInTheCalendar)
{
    const auto air = [](int price) {
        return std::vector<std::pair<SiteEnd, std::vector<CTicketInfo>>> { { Site("东方航空", "offers"),
            { Offer("MU1", std::to_string(price)) } } };
    };
    Search("2026-12-18", kT0, air(900));
    Search("2026-12-18", kT0 + kHour, air(700), "PEK", false); // newer but partial: the finished one stays
    Search("2026-12-19", kT0, air(900), "PEK", false);
    Search("2026-12-19", kT0 + kHour, air(800), "PEK", false); // partial after partial: the newer
    Search("2026-12-20", kT0, air(900), "PEK", false);
    Search("2026-12-20", kT0 + kHour, air(950)); // finished after partial: the finished one

    const auto days = db.Calendar("PEK", "SHA", "2026-12-18", "2026-12-20");
    ASSERT_EQ(days.size(), 3u);
    // A finished search outranks a newer unfinished one even when that one is cheaper: 900 is
    // shown, not 700.
    EXPECT_EQ(days[0].nMinPrice, 900);
    EXPECT_TRUE(days[0].bComplete);
    // Between two unfinished searches the newer is shown, 800, and the day is marked unfinished.
    EXPECT_EQ(days[1].nMinPrice, 800);
    EXPECT_FALSE(days[1].bComplete);
    // Once a finished search exists it is shown, 950, although an older unfinished one had 900.
    EXPECT_EQ(days[2].nMinPrice, 950);
    EXPECT_TRUE(days[2].bComplete);

    std::vector<bool> complete;
    for (const CHistorySearch& s : db.Searches({ "PEK", "SHA", "2026-12-18" }))
        complete.push_back(s.bComplete);
    // Searches lists newest first, so the unfinished search at kT0 + kHour comes before the
    // finished one.
    EXPECT_EQ(complete, (std::vector<bool> { false, true }));
    const auto points = db.Graph("PEK", "SHA", "2026-12-18");
    ASSERT_EQ(points.size(), 2u);
    // Graph keeps unfinished searches as points, oldest first, each one marked.
    EXPECT_FALSE(points[1].bComplete);
}

TEST_F(History, GraphPointsAndVerdict)
{
    // Added out of time order, so the oldest-first order checked below comes from Graph itself;
    // the search of the 21st is for another date and is left out.
    Search("2026-12-20", kT0 + 2 * kHour, { { Site("东方航空", "offers"), { Offer("MU1", "720") } } });
    Search("2026-12-20", kT0, { { Site("携程", "offers"), { Offer("MU1", "800", "携程") } } });
    Search("2026-12-20", kT0 + kHour, { { Site("东方航空", "failed"), {} } });
    Search("2026-12-21", kT0, { { Site("东方航空", "offers"), { Offer("MU1", "100") } } });

    const auto points = db.Graph("PEK", "SHA", "2026-12-20");
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].tSearchedAt, kT0); // oldest first
    EXPECT_EQ(points[0].nAgentMinPrice, 800);
    EXPECT_FALSE(points[0].nMinPrice.has_value());
    EXPECT_FALSE(points[1].nMinPrice.has_value()); // the failed search is a gap, not 0
    EXPECT_FALSE(points[1].nAgentMinPrice.has_value());
    EXPECT_EQ(points[2].nMinPrice, 720);

    const auto p = [](int64_t at, std::optional<int64_t> air, std::optional<int64_t> agent) {
        // Builds a point from its time, airline lowest and agent lowest, in that order.
        return CGraphPoint { at, air, agent };
    };
    struct Case {
        const char* name;
        std::vector<CGraphPoint> points;
        std::optional<int64_t> today;
        bool lowest;
        std::optional<double> median;
        int earlier;
    };
    // JudgePrices takes the last point as today, priced at the lower of its two prices; earlier
    // points with any price count, each at its lower price, and the median is taken over them. In
    // "new low" the earlier prices are 700 and 760, the lower of 800 and 760, giving a median of
    // 730; today's 690 is below both, so it is the lowest seen, and a tie as in "ties the low"
    // counts too.
    const Case cases[] = {
        { "empty", {}, std::nullopt, false, std::nullopt, 0 },
        { "first search", { p(1, 700, 650) }, 650, true, std::nullopt, 0 },
        { "new low", { p(1, 700, std::nullopt), p(2, 800, 760), p(3, 690, 720) }, 690, true, 730.0, 2 },
        { "ties the low", { p(1, 700, std::nullopt), p(2, 700, std::nullopt) }, 700, true, 700.0, 1 },
        { "dearer", { p(1, 600, std::nullopt), p(2, 900, std::nullopt), p(3, 800, std::nullopt), p(4, 750, 740) }, 740,
            false, 800.0, 3 },
        { "failed searches left out",
            { p(1, std::nullopt, std::nullopt), p(2, 650, std::nullopt), p(3, 700, std::nullopt) }, 700, false, 650.0,
            1 },
        { "today failed", { p(1, 600, std::nullopt), p(2, std::nullopt, std::nullopt) }, std::nullopt, false, 600.0,
            1 },
    };
    // In "dearer" today is 740, the lower of 750 and 740; the earlier 600, 900 and 800 sort to a
    // median of 800, and 600 below 740 means not the lowest. In "today failed" there is no today
    // and no lowest, but the earlier median is still given.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CPriceVerdict v = JudgePrices(c.points);
        EXPECT_EQ(v.nToday, c.today);
        EXPECT_EQ(v.bLowestSeen, c.lowest);
        EXPECT_EQ(v.dMedianBefore, c.median);
        EXPECT_EQ(v.nEarlierSearches, c.earlier);
    }
}

TEST(HistoryFile, DamagedOrUnreadableFileIsMovedAsideAndANewOneWorks)
{
    struct Case {
        const char* name;
        // Each case spoils the file at the given path before it is opened.
        std::function<void(const std::string&)> spoil;
    };
    const Case cases[] = {
        { "not a database",
            [](const std::string& path) { std::ofstream(path) << "these are not the pages you want"; } },
        { "damaged pages",
            [](const std::string& path) {
                {
                    CPriceHistory h;
                    std::string notice;
                    ASSERT_TRUE(h.Open(path, kT0, &notice));
                    CFarewiseInfo r("北京", "上海", "PEK", "SHA", "2026-12-20", "ALL");
                    // Fifty searches of twenty offers each make the file run past the pages
                    // overwritten below; the TRUNCATE checkpoint moves everything from the WAL
                    // into the main file and empties the WAL, so the overwrite hits stored rows.
                    for (int i = 0; i < 50; ++i)
                        h.AddAnswer(h.AddSearch(r, kT0), "东方航空", Site("东方航空", "offers").outcome,
                            std::vector<CTicketInfo>(20, Offer("MU1", "700")), kT0);
                    h.Db().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
                }
                // Opened for reading and writing without truncation, so only the bytes written
                // below change.
                std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
                // Pages 2 to 6, headers and all: the tables' pages are now nonsense.
                f.seekp(4096);
                const std::string junk(5 * 4096, '\x5a');
                f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("history.sqlite");
        c.spoil(path);
        // The size before opening, to show that the moved-aside copy holds the same bytes.
        const auto size = fs::file_size(path);

        CPriceHistory h;
        std::string notice;
        // Open still succeeds: it moves the file aside, starts a new one, and gives the new name
        // in the notice.
        ASSERT_TRUE(h.Open(path, kT0, &notice));
        EXPECT_NE(notice.find("history.sqlite.damaged-"), std::string::npos) << notice;
        // The old bytes are kept under the new name, never deleted.
        bool kept = false;
        for (const std::string& name : dir.Names())
            if (name.rfind("history.sqlite.damaged-", 0) == 0 && name.find("-wal") == std::string::npos)
                kept = fs::file_size(dir.File(name)) == size;
        EXPECT_TRUE(kept);

        CFarewiseInfo r("北京", "上海", "PEK", "SHA", "2026-12-20", "ALL");
        // The new file takes a search and gives it back.
        h.AddAnswer(h.AddSearch(r, kT0), "东方航空", Site("东方航空", "offers").outcome, { Offer("MU1", "700") }, kT0);
        EXPECT_EQ(h.Searches({}).size(), 1u);
    }
}

// A history on a read-only file system: read with or without a WAL beside
// it, nothing written, and the notice says why searches are not stored.
TEST(HistoryFile, AReadOnlyHistoryIsRead)
{
    CSmallTmpfs disk("4m");
    // Without the small file system the test is skipped, with the reason Why() gives.
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    const fs::path closed = fs::path(disk.Path()) / "closed";
    const fs::path withWal = fs::path(disk.Path()) / "with-wal";
    fs::create_directories(closed);
    fs::create_directories(withWal);
    {
        CPriceHistory h;
        std::string notice;
        const std::string path = (closed / "history.sqlite").string();
        ASSERT_TRUE(h.Open(path, kT0, &notice)) << notice;
        CFarewiseInfo r("北京", "上海", "PEK", "SHA", "2026-12-20", "ALL");
        h.AddAnswer(h.AddSearch(r, kT0), "东方航空", Site("东方航空", "offers").outcome, { Offer("MU1", "700") }, kT0);
        // A second search that only the WAL holds, copied with it while the
        // writer is open: a reader that skipped the WAL would not see it.
        h.Db().Exec("PRAGMA wal_autocheckpoint = 0");
        h.AddAnswer(h.AddSearch(r, kT0 + kHour), "东方航空", Site("东方航空", "offers").outcome,
            { Offer("MU2", "650") }, kT0 + kHour);
        // The main file, -wal and -shm are copied while the writer is still open; the closed
        // folder keeps only what h leaves behind when it closes at the end of this block.
        for (const char* suffix : { "", "-wal", "-shm" })
            fs::copy_file(path + suffix, (withWal / ("history.sqlite" + std::string(suffix))).string());
    }
    // On failure, errno says why the remount did not happen.
    ASSERT_TRUE(disk.RemountReadOnly()) << std::strerror(errno);

    // Both folders must show both searches, the with-wal folder only by reading the copied WAL.
    for (const auto& [folder, searches] : { std::pair { closed, 2u }, std::pair { withWal, 2u } }) {
        SCOPED_TRACE(folder.string());
        std::vector<std::string> before;
        for (const auto& entry : fs::directory_iterator(folder))
            before.push_back(entry.path().filename().string());
        CPriceHistory h;
        std::string notice;
        const std::string path = (folder / "history.sqlite").string();
        ASSERT_TRUE(h.Open(path, kT0, &notice)) << notice;
        // The notice must name the file and say it is read-only.
        EXPECT_FALSE(h.CanWrite());
        EXPECT_EQ(h.OpenFault(), HistoryFault::kReadOnly);
        EXPECT_NE(notice.find("只读"), std::string::npos) << notice;
        EXPECT_NE(notice.find(path), std::string::npos) << notice;
        EXPECT_EQ(h.Searches({}).size(), searches);
        // The range from the 19th to the 21st holds one day, the 20th.
        EXPECT_EQ(h.Calendar("PEK", "SHA", "2026-12-19", "2026-12-21").size(), 1u);
        // Closed before listing again, so nothing the connection holds open is counted.
        h.Close();
        std::vector<std::string> after;
        for (const auto& entry : fs::directory_iterator(folder))
            after.push_back(entry.path().filename().string());
        // The folder is unchanged: no WAL or shared-memory file created, nothing moved aside.
        EXPECT_EQ(after, before);
    }
}

TEST(HistoryFile, FileOfANewerProgramIsLeftAlone)
{
    TempDir dir;
    const std::string path = dir.File("history.sqlite");
    {
        CSqliteDb db;
        db.Open(path);
        MigrateHistory(db);
        // A version row of 99, as a newer program would leave, on top of the current schema.
        db.Exec("INSERT INTO schema_version VALUES (99, 0)");
    }
    CPriceHistory h;
    std::string notice;
    // Open refuses the file, names the version in its notice, and neither moves nor adds any file.
    EXPECT_FALSE(h.Open(path, kT0, &notice));
    EXPECT_NE(notice.find("99"), std::string::npos);
    EXPECT_EQ(dir.Names(), std::vector<std::string> { "history.sqlite" });
}

TEST(HistoryFile, FirstSchemaMigrates)
{
    TempDir dir;
    const std::string path = dir.File("history.sqlite");
    {
        CSqliteDb db;
        db.Open(path);
        // MigrateHistory stopped at version 1 builds the first schema, which the positional
        // INSERTs below must match column for column.
        MigrateHistory(db, 1);
        ASSERT_EQ(HistoryVersionOf(db), 1);
        // Rows as the first version wrote them.
        db.Exec("INSERT INTO searches VALUES (1, 1797000000, '北京', '上海', 'PEK', 'SHA', '2026-12-20', 'ALL');"
                "INSERT INTO answers VALUES (1, 1, '东方航空', 1797000005, 'offers', 1, 680, NULL);"
                u8"INSERT INTO offers VALUES (1, 'MU5101', '333', '东方航空', '07:00', '09:10', 'PEK', 'SHA', "
                u8"'北京', '上海', '2026-12-20', '', '经济舱', 680);");
    }
    CPriceHistory h;
    std::string notice;
    ASSERT_TRUE(h.Open(path, kT0, &notice)) << notice;
    EXPECT_EQ(notice, "");
    // Opening brought the file to the current version without any notice.
    EXPECT_EQ(HistoryVersionOf(h.Db()), CurrentHistoryVersion());
    const auto searches = h.Searches({});
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].nMinPrice, 680);
    // Searches stored before the program could tell were shown as finished.
    EXPECT_TRUE(searches[0].bComplete);
    // Every column of a row the first version wrote reads into its field.
    const CTicketInfo read = h.OffersOf(1).at(0).offer;
    const std::vector<std::string> want = { "MU5101", "333", "东方航空", "07:00", "09:10", "PEK", "SHA", "北京", "上海",
        "2026-12-20", "", "经济舱", "680" };
    // The first schema's offer columns, in order, each read back into its CTicketInfo field.
    EXPECT_EQ((std::vector<std::string> { read.m_strFlightNo, read.m_strPlaneType, read.m_strCompany, read.m_strDepTime,
                  read.m_strArrTime, read.m_strDepCode, read.m_strArrCode, read.m_strDepPlace, read.m_strArrPlace,
                  read.m_strDate, read.m_strAgent, read.m_strRemark, read.m_strPrice }),
        want);
    // The new columns exist and the old rows have their defaults.
    CStatement q(h.Db(), "SELECT seconds, detail FROM answers");
    ASSERT_TRUE(q.Step());
    // seconds and detail, added after the first version, read 0.0 and an empty text on the old
    // answer.
    EXPECT_EQ(q.Real(0), 0.0);
    EXPECT_EQ(q.Text(1), "");
    // The migrated tables take a new answer that has a detail.
    h.AddAnswer(1, "携程", Site("携程", "failed", "HTTP 500").outcome, {}, kT0);
}

TEST(HistoryFile, PathFromSettingOrDataFolder)
{
    // Defaults first, so no history.path from another test applies.
    Settings::Instance().ResetToDefaults();
    const char* saved = std::getenv("XDG_DATA_HOME");
    const std::string restore = saved ? saved : "";
    setenv("XDG_DATA_HOME", "/data/home", 1);
    // An absolute XDG_DATA_HOME is used as given, with farewise/history.sqlite under it.
    EXPECT_EQ(HistoryDatabasePath(), "/data/home/farewise/history.sqlite");
    // A relative XDG_DATA_HOME is ignored, and the path falls back to HOME/.local/share.
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
    // HOME is set to its own value, or /root when unset, so the expected path can be built from
    // it.
    setenv("HOME", getenv("HOME") ? getenv("HOME") : "/root", 1);
    EXPECT_EQ(HistoryDatabasePath(), std::string(getenv("HOME")) + "/.local/share/farewise/history.sqlite");
    // A history.path setting takes precedence over both environment variables.
    EXPECT_TRUE(Settings::Instance().Set("history.path", "/elsewhere/h.sqlite"));
    EXPECT_EQ(HistoryDatabasePath(), "/elsewhere/h.sqlite");
    EXPECT_TRUE(HistoryEnabled());
    EXPECT_TRUE(Settings::Instance().Set("history.enabled", "0"));
    EXPECT_FALSE(HistoryEnabled());
    Settings::Instance().ResetToDefaults();
    // XDG_DATA_HOME is put back as it was, or removed if it was unset.
    if (saved)
        setenv("XDG_DATA_HOME", restore.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}
