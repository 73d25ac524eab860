// SPDX-License-Identifier: GPL-3.0-or-later
// Round trips: the cheapest pairs of two legs, which offers may pair, the
// rules of the window's filters, and the page that lists them.
#include "presentation/round_trip_page.h"
#include "presentation/round_trips.h"

#include "platform/gbk.h"
#include "records/price_rule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct Offer {
    const char* flightNo;
    const char* price;
    const char* agent = "";
    const char* depPlace = "";
    const char* arrPlace = "";
};

// Builds one ticket for a leg from an offer. The outbound leg runs PEK to SHA and the return runs
// SHA to PEK, each on its own date. Company and times are the same for every ticket. An empty
// agent stays empty.
CTicketInfo TicketOf(const Offer& o, bool outbound)
{
    CTicketInfo t;
    t.m_strFlightNo = o.flightNo;
    t.m_strCompany = "东方航空";
    t.m_strPrice = o.price;
    t.m_strAgent = o.agent;
    t.m_strDepTime = "08:00";
    t.m_strArrTime = "10:10";
    t.m_strDepCode = outbound ? "PEK" : "SHA";
    t.m_strArrCode = outbound ? "SHA" : "PEK";
    // An empty place falls back to the leg's default city name. Only offers that name their
    // airports differ from it.
    t.m_strDepPlace = *o.depPlace ? o.depPlace : (outbound ? "北京" : "上海虹桥");
    t.m_strArrPlace = *o.arrPlace ? o.arrPlace : (outbound ? "上海虹桥" : "北京");
    t.m_strDate = outbound ? "2026-12-16" : "2026-12-19";
    return t;
}

// Tickets keep the order of the offers. The indexes in a CRoundTrip count from 0 in this order.
CRecordList<CTicketInfo> LegOf(std::initializer_list<Offer> offers, bool outbound)
{
    CRecordList<CTicketInfo> list;
    for (const Offer& o : offers)
        list.AddTail(TicketOf(o, outbound));
    return list;
}

// "total=outFlight/outPrice+backFlight/backPrice" per pair.
std::string Summary(const std::vector<CRoundTrip>& pairs)
{
    // Pairs are joined by single spaces with none in front, e.g. "1300=MU5109/650+MU5110/0650
    // 1370=...".
    std::string out;
    for (const CRoundTrip& p : pairs)
        out += (out.empty() ? "" : " ") + p.Total() + "=" + p.m_pOutbound->m_strFlightNo + "/"
            + p.m_pOutbound->m_strPrice + "+" + p.m_pReturn->m_strFlightNo + "/" + p.m_pReturn->m_strPrice;
    return out;
}

// Every pair of sound prices that keeps the rule, in the listed order.
std::vector<CRoundTrip> EveryPair(
    const CRecordList<CTicketInfo>& out, const CRecordList<CTicketInfo>& back, PairRule rule, const CityList* cities)
{
    // Reference answer. It tries every outbound × return pair in list order and keeps those whose
    // two prices both pass PriceValue and that keep the rule. It then sorts them with the same
    // comparator the code under test uses.
    std::vector<CRoundTrip> pairs;
    long i = 0;
    for (const CTicketInfo& o : out) {
        long j = 0;
        for (const CTicketInfo& r : back) {
            const auto po = PriceValue(o.m_strPrice), pr = PriceValue(r.m_strPrice);
            // KeepsRule takes a whole pair, so the pair is built before the price check. A pair
            // with an unsound price gets total 0 but is never kept.
            CRoundTrip pair { &o, &r, i, j, po && pr ? *po + *pr : 0 };
            if (po && pr && KeepsRule(pair, rule, cities))
                pairs.push_back(pair);
            ++j;
        }
        ++i;
    }
    // std::sort is not stable. The index-by-index comparison in DrawnPairsAreTheFirstOfAllPairs
    // therefore holds only where RoundTripBefore leaves no two kept pairs equal.
    std::sort(pairs.begin(), pairs.end(), RoundTripBefore);
    return pairs;
}

const CityList& Cities()
{
    // The city table is built once, on first use, and shared read-only by every test that filters
    // by airport.
    static const CityList cities = [] {
        CityList list;
        BuildCityTable(list);
        return list;
    }();
    return cities;
}

TEST(RoundTrips, CheapestPairIsTheTwoCheapestSoundLegs)
{
    // Unsound prices look cheapest when read carelessly: "0", nothing, a
    // fraction, a sign, a number past the rule, misplaced separators.
    const auto out = LegOf({ { "MU5101", "980" }, { "MU5103", "0" }, { "MU5105", "" }, { "MU5107", "1,130" },
                               { "MU5109", "650" }, { "MU5111", "-5" }, { "MU5113", "12.5" } },
        true);
    // The sound return prices are 720 and 0650, read as 650. The sound outbound prices are 980,
    // 1,130 (read as 1130) and 650. Together these make the six pairs below.
    const auto back = LegOf({ { "MU5102", "100000" }, { "MU5104", "1,13" }, { "MU5106", "720" }, { "MU5108", "abc" },
                                { "MU5110", "0650" }, { "MU5112", "0" } },
        false);
    // A limit of 20 is above the six possible pairs, so all of them come back.
    const std::vector<CRoundTrip> pairs = CheapestRoundTrips(out, back, 20);
    EXPECT_EQ(Summary(pairs),
        "1300=MU5109/650+MU5110/0650 1370=MU5109/650+MU5106/720 1630=MU5101/980+MU5110/0650 "
        "1700=MU5101/980+MU5106/720 1780=MU5107/1,130+MU5110/0650 1850=MU5107/1,130+MU5106/720");
    // The total is written as prices are: plain digits.
    ASSERT_FALSE(pairs.empty());
    // The 650 leg was written "0650" on one side, yet the total carries no leading zero or
    // separator.
    EXPECT_EQ(pairs.front().Total(), "1300");
}

TEST(RoundTrips, NothingPairsWithoutASoundPriceOnBothLegs)
{
    const auto priced = LegOf({ { "MU5101", "980" } }, true);
    // A 20-digit price is as unsound as "0" or an empty price.
    const auto unpriced = LegOf({ { "MU5102", "0" }, { "MU5104", "" }, { "MU5106", "99999999999999999999" } }, false);
    EXPECT_TRUE(CheapestRoundTrips(priced, unpriced, 20).empty());
    EXPECT_TRUE(CheapestRoundTrips(unpriced, priced, 20).empty());
    // An empty return leg gives no pairs.
    EXPECT_TRUE(CheapestRoundTrips(priced, CRecordList<CTicketInfo>(), 20).empty());
    // A limit of 0 gives nothing even though sound pairs exist. The same list may serve as both
    // legs.
    EXPECT_TRUE(CheapestRoundTrips(priced, priced, 0).empty());
}

TEST(RoundTrips, EqualTotalsFollowOutboundPriceFlightsAndSites)
{
    // Totals are 900 three times (each 400 with MU5104/500), 1000 four times (each 400 with
    // MU5102/600, plus 500+500) and 1100 once. With a limit of 5, the two 1000 pairs kept are the
    // MU5101 ones.
    const auto out = LegOf(
        { { "MU5105", "500" }, { "MU5101", "400", "携程" }, { "MU5101", "400", "艺龙" }, { "mu 5103", "400" } }, true);
    const auto back = LegOf({ { "MU5104", "500" }, { "MU5102", "600" } }, false);
    // 1000 from 400+600 and 500+500: the cheaper outbound first; then by
    // flight number as the flights are keyed ("mu 5103" is MU5103), by site.
    EXPECT_EQ(Summary(CheapestRoundTrips(out, back, 5)),
        "900=MU5101/400+MU5104/500 900=MU5101/400+MU5104/500 900=mu 5103/400+MU5104/500 "
        "1000=MU5101/400+MU5102/600 1000=MU5101/400+MU5102/600");
    // A limit of 2 keeps the two MU5101 offers that differ only by site. Site order decides which
    // comes first.
    const auto first = CheapestRoundTrips(out, back, 2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].m_pOutbound->m_strAgent, "携程");
    EXPECT_EQ(first[1].m_pOutbound->m_strAgent, "艺龙");
}

// The drawn pairs are exactly the first of all pairs in order, for legs of
// every size, with ties and unsound prices, under every rule.
TEST(RoundTrips, DrawnPairsAreTheFirstOfAllPairs)
{
    // A fixed seed makes every round repeatable, so the round number in a failure message is
    // enough to reproduce it.
    std::mt19937 random(35);
    const char* flights[] = { "MU5101", "FM9101", "CA1501", "MU5102", "CA1502", "HO1251" };
    const char* places[] = { "北京", "上海虹桥", "上海浦东", "北京首都国际机场", "浦东国际机场" };
    const char* agents[] = { "", "", "携程", "艺龙" };
    // Four unsound prices plus 300 to 1500 in steps of 100. The small set makes equal totals
    // frequent.
    std::vector<std::string> prices = { "0", "", "abc", "100000" };
    for (int p = 300; p <= 1500; p += 100)
        prices.push_back(std::to_string(p));
    // Divides by sizeof, so it only works on the C arrays. The prices vector is drawn from
    // directly instead.
    auto pick = [&](auto& from) { return from[random() % (sizeof(from) / sizeof(from[0]))]; };
    for (int round = 0; round < 60; ++round) {
        CRecordList<CTicketInfo> legs[2];
        for (int leg = 0; leg < 2; ++leg) {
            // From 0 to 39 offers, so empty legs occur too.
            const int count = static_cast<int>(random() % 40);
            for (int i = 0; i < count; ++i) {
                // The price passed here is replaced on the next line by one drawn from the prices
                // vector.
                CTicketInfo t = TicketOf({ pick(flights), "0", pick(agents), pick(places), pick(places) }, leg == 0);
                t.m_strPrice = prices[random() % prices.size()];
                legs[leg].AddTail(t);
            }
        }
        // A limit from 1 to 30, often below the number of pairs, so the cut falls among ties.
        const size_t limit = 1 + random() % 30;
        for (PairRule rule :
            { PairRule::kAny, PairRule::kSameAirline, PairRule::kSameAirport, PairRule::kSameAirlineAndAirport }) {
            // The reference is cut to the same limit before the two are compared.
            std::vector<CRoundTrip> every = EveryPair(legs[0], legs[1], rule, &Cities());
            if (every.size() > limit)
                every.resize(limit);
            const std::vector<CRoundTrip> drawn = CheapestRoundTrips(legs[0], legs[1], limit, rule, &Cities());
            ASSERT_EQ(drawn.size(), every.size()) << "round " << round << " rule " << static_cast<int>(rule);
            for (size_t i = 0; i < drawn.size(); ++i) {
                // Indexes pin down the exact offer, which matters because flight, price and site
                // repeat across offers.
                EXPECT_EQ(drawn[i].m_nOutboundIndex, every[i].m_nOutboundIndex) << "round " << round << " pair " << i;
                EXPECT_EQ(drawn[i].m_nReturnIndex, every[i].m_nReturnIndex) << "round " << round << " pair " << i;
                EXPECT_EQ(drawn[i].m_nTotal, every[i].m_nTotal);
            }
        }
    }
}

TEST(RoundTrips, TwentyAtMostOfManyOffers)
{
    // Two legs of 300 offers each, a tenth of them without a price.
    CRecordList<CTicketInfo> legs[2];
    // Above any price this leg can reach, since prices run from 300 to 1499.
    long lowest[2] = { 99999, 99999 };
    for (int leg = 0; leg < 2; ++leg)
        for (int i = 0; i < 300; ++i) {
            // Prices spread over 300 to 1499. For example, leg 0 offer 0 costs 300 and leg 1 offer
            // 0 costs 311.
            const long price = (i * 37 + leg * 11) % 1200 + 300;
            // Offers 3, 13, 23 and so on are priced "0", leaving 270 sound offers a leg. The
            // temporary string lives until TicketOf has copied it.
            legs[leg].AddTail(TicketOf({ "MU5101", i % 10 == 3 ? "0" : std::to_string(price).c_str() }, leg == 0));
            if (i % 10 != 3)
                lowest[leg] = std::min(lowest[leg], price);
        }
    const std::vector<CRoundTrip> pairs = CheapestRoundTrips(legs[0], legs[1], 20);
    ASSERT_EQ(pairs.size(), 20u);
    EXPECT_TRUE(std::is_sorted(pairs.begin(), pairs.end(), RoundTripBefore));
    // The cheapest pair must join the cheapest sound offer of each leg.
    EXPECT_EQ(pairs.front().m_nTotal, lowest[0] + lowest[1]);
    std::vector<CRoundTrip> every = EveryPair(legs[0], legs[1], PairRule::kAny, nullptr);
    ASSERT_GE(every.size(), 20u);
    // The 20th pair matches the reference's 20th by total, wherever the cut falls among ties.
    EXPECT_EQ(pairs.back().m_nTotal, every[19].m_nTotal);
}

TEST(RoundTrips, RulesForTheWindowsFilters)
{
    // FM9101 is 上海航空's whoever sells it; 浦东 is another airport than 虹桥.
    const auto out
        = LegOf({ { "MU5101", "500" }, { "FM9101", "400", "携程", "北京首都国际机场", "上海浦东国际机场" } }, true);
    // Every ticket carries the same company text, so the airline rule can separate MU, FM and CA
    // only by flight number. MU5101 and MU5102 use the default places, Hongqiao on the Shanghai
    // end. The FM and CA offers name Pudong in differing forms.
    const auto back = LegOf({ { "MU5102", "700" }, { "FM9102", "800", "", "上海浦东", "北京" },
                                { "CA1502", "300", "", "上海浦东", "北京" } },
        false);
    // Expected pairs under each filter. Ties at 1200 put the cheaper outbound FM9101/400 ahead of
    // MU5101/500.
    struct Case {
        PairRule rule;
        const char* pairs;
    } cases[] = {
        { PairRule::kAny,
            "700=FM9101/400+CA1502/300 800=MU5101/500+CA1502/300 1100=FM9101/400+MU5102/700 "
            "1200=FM9101/400+FM9102/800 1200=MU5101/500+MU5102/700 1300=MU5101/500+FM9102/800" },
        { PairRule::kSameAirline, "1200=FM9101/400+FM9102/800 1200=MU5101/500+MU5102/700" },
        { PairRule::kSameAirport, "700=FM9101/400+CA1502/300 1200=FM9101/400+FM9102/800 1200=MU5101/500+MU5102/700" },
        { PairRule::kSameAirlineAndAirport, "1200=FM9101/400+FM9102/800 1200=MU5101/500+MU5102/700" },
    };
    // The city table is passed so that place names can be matched to airports.
    for (const Case& c : cases)
        EXPECT_EQ(Summary(CheapestRoundTrips(out, back, 20, c.rule, &Cities())), c.pairs)
            << "rule " << static_cast<int>(c.rule);
}

// Each test writes pages into a directory of its own, removed afterwards.
class RoundTripPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps separate runs of this binary from sharing a directory.
        m_dir = fs::temp_directory_path() / ("round_trip_page_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A search result whose result file lies in the test directory. The round-trip page's path is
    // derived from that file's name.
    CFarewiseInfo Leg(std::initializer_list<Offer> offers, bool outbound)
    {
        CFarewiseInfo r("北京", "上海", outbound ? "PEK" : "SHA", outbound ? "SHA" : "PEK",
            outbound ? "2026-12-16" : "2026-12-19", "ALL");
        r.m_strFullPrice = "1130";
        r.m_strResultFile = (m_dir / (outbound ? "PEK_SHA_2026-12-16.html" : "SHA_PEK_2026-12-19.html")).string();
        for (const Offer& o : offers)
            r.m_listTickets.AddTail(TicketOf(o, outbound));
        return r;
    }
    // Reads the written page and turns it from UTF-8 into GBK, the encoding the test's plain
    // literals are compared in.
    std::string Page(const CFarewiseInfo& out)
    {
        std::ifstream in(RoundTripPagePath(out.m_strResultFile), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return GbkFromUtf8(text.str());
    }

    fs::path m_dir;
};

TEST_F(RoundTripPageTest, ListsPairsWithTheirFilterMarksAndBothLinks)
{
    const CFarewiseInfo out
        = Leg({ { "MU5101", "500" }, { "FM9101<b>", "400", "携程", "北京首都国际机场", "上海浦东国际机场" } }, true);
    // CA1502 is priced "0", so only two pairs form: FM9101<b>/400+MU5102/700 at 1100 and
    // MU5101/500+MU5102/700 at 1200.
    const CFarewiseInfo back = Leg({ { "MU5102", "700" }, { "CA1502", "0" } }, false);
    ASSERT_TRUE(RenderRoundTripPage(&Cities(), out, back));
    EXPECT_EQ(RoundTripPagePath(out.m_strResultFile), (m_dir / "PEK_SHA_2026-12-16_ROUNDTRIP.html").string());
    const std::string page = Page(out);
    // Cheapest first; the unpriced return is in no pair.
    const size_t first = page.find("data-text=\"1100\""), second = page.find("data-text=\"1200\"");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
    EXPECT_EQ(page.find("CA1502"), std::string::npos);
    // MU5101 and MU5102 share airline and Hongqiao airport. FM9101 lands at Pudong while MU5102
    // leaves Hongqiao, so the 1100 pair matches on neither.
    EXPECT_NE(page.find("data-same-airline=\"1\" data-same-airport=\"1\"><td class=\"total\" data-text=\"1200\""),
        std::string::npos);
    EXPECT_NE(page.find("data-same-airline=\"0\" data-same-airport=\"0\"><td class=\"total\" data-text=\"1100\""),
        std::string::npos);
    // A site's text never leaves its cell.
    EXPECT_EQ(page.find("FM9101<b>"), std::string::npos);
    EXPECT_NE(page.find("FM9101&lt;b&gt;"), std::string::npos);
    // Each offer books at the site that sold it, on its own date and airports.
    EXPECT_NE(page.find("company=%D0%AF%B3%CC&from=PEK&to=PVG"), std::string::npos) << page;
    EXPECT_NE(page.find("&from=SHA&to=PEK&fromcity=%C9%CF%BA%A3%BA%E7%C7%C5&tocity=%B1%B1%BE%A9&startdate=2026-12-19"),
        std::string::npos);
    EXPECT_NE(page.find("同一航空公司"), std::string::npos);
    EXPECT_NE(page.find("同一机场"), std::string::npos);
}

TEST_F(RoundTripPageTest, SaysSoWhileNothingPairs)
{
    const CFarewiseInfo out = Leg({ { "MU5101", "500" } }, true);
    // An empty return leg still writes a page.
    const CFarewiseInfo back = Leg({}, false);
    ASSERT_TRUE(RenderRoundTripPage(&Cities(), out, back));
    EXPECT_NE(Page(out).find("还没有往返组合"), std::string::npos);
    // Without a city table the page is not written.
    EXPECT_FALSE(RenderRoundTripPage(nullptr, out, back));
}

} // namespace
