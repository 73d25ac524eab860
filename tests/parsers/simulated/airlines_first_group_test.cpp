// SPDX-License-Identifier: GPL-3.0-or-later
// 春秋航空, 上海航空, 吉祥航空, 东方航空 and 海南航空 end to end: the search
// plan's request sent over HTTP to the simulator, and the page a worker ends on
// parsed by the site's parser.
#include "simulated_sites.h"

#include "parsers/parser_framework.h"

#include <algorithm>
#include <vector>

namespace {

class FirstGroupSites : public CSimulatedSitesTest {
protected:
    struct CRun {
        CLoadedPage page;
        std::vector<CTicketInfo> offers;
        int count = -1;
        CUrlInfo request;
        std::vector<CGeneratedFlight> flights; // the route's flights of the site's airline
    };

    // Plans the search for one site, loads the request and parses the last page.
    static CRun Search(const char* site, const char* depCity, const char* arrCity, const char* depCode,
        const char* arrCode, const char* date = "2009-06-27")
    {
        CFarewiseInfo search(depCity, arrCity, depCode, arrCode, date, std::string(site) + "&");
        CRun run;
        if (BuildSearchPlan(search) != 1)
            return run;
        CSavedPageWorker worker;
        worker.m_request = *search.m_listUrls.GetAt(0);
        worker.m_pSearch = &search;
        run.page = LoadLikeAWorker(worker.m_request);
        worker.m_pDocument = HtmlDocument::Parse(run.page.m_strLast);
        ParseSiteResult(worker);
        run.offers.assign(search.m_listTickets.begin(), search.m_listTickets.end());
        run.count = search.SiteCount(site);
        run.request = worker.m_request;

        COfferQuery query;
        query.m_strDepCode = depCode;
        query.m_strArrCode = arrCode;
        query.m_strDate = date;
        query.m_strCompany = site;
        run.flights = s_pSimulator->Offers().FindFlights(query);
        return run;
    }

    // Every flight of the route once, in page order, at its cheapest fare.
    static void ExpectEveryFlightAtItsCheapestFare(const CRun& run, bool placesFromPage)
    {
        ASSERT_FALSE(run.flights.empty());
        EXPECT_EQ(run.count, static_cast<int>(run.flights.size()));
        ASSERT_EQ(run.offers.size(), run.flights.size());
        for (size_t i = 0; i < run.flights.size(); ++i) {
            const CGeneratedFlight& f = run.flights[i];
            const CTicketInfo& o = run.offers[i];
            SCOPED_TRACE(f.m_strFlightNo);
            EXPECT_EQ(o.m_strFlightNo, f.m_strFlightNo);
            EXPECT_EQ(o.m_strDepTime, f.m_strDepTime);
            EXPECT_EQ(o.m_strArrTime, f.m_strArrTime);
            EXPECT_EQ(o.m_strPlaneType, f.m_strPlaneType);
            EXPECT_EQ(o.m_strPrice, std::to_string(f.Cheapest().m_nPrice));
            EXPECT_EQ(o.m_strDepPlace, placesFromPage ? f.m_strDepAirport : run.request.m_strDepCity);
            EXPECT_EQ(o.m_strDepCode, run.request.m_strDepCode);
        }
    }
};

TEST_F(FirstGroupSites, SpringListsEveryFlightAtItsCheapestOption)
{
    ExpectEveryFlightAtItsCheapestFare(Search("春秋航空", "上海", "长沙", "SHA", "CSX"), true);
}

// Flights without a discount show "1130", a line break and "全价" in the price cell.
TEST_F(FirstGroupSites, ShanghaiListsEveryFlightWithDiscountedAndFullFares)
{
    CRun run = Search("上海航空", "北京", "上海", "PEK", "SHA");
    ExpectEveryFlightAtItsCheapestFare(run, true);
    EXPECT_TRUE(std::any_of(run.flights.begin(), run.flights.end(),
        [](const CGeneratedFlight& f) { return f.Cheapest().m_nPercent == 100; }));
}

TEST_F(FirstGroupSites, JuneyaoListsEveryFlightAtItsCheapestFare)
{
    ExpectEveryFlightAtItsCheapestFare(Search("吉祥航空", "北京", "上海", "PEK", "SHA"), false);
}

// A flight with a member fare shows it and comes after the others; the
// others keep the page's order and their economy fare.
TEST_F(FirstGroupSites, EasternPutsMemberFaresLast)
{
    CRun run = Search("东方航空", "北京", "上海", "PEK", "SHA");
    ASSERT_FALSE(run.flights.empty());
    ASSERT_EQ(run.offers.size(), run.flights.size());
    std::vector<const CGeneratedFlight*> ordinary, member;
    for (const CGeneratedFlight& f : run.flights) {
        auto offer = std::find_if(run.offers.begin(), run.offers.end(),
            [&](const CTicketInfo& o) { return o.m_strFlightNo == f.m_strFlightNo; });
        ASSERT_NE(offer, run.offers.end()) << f.m_strFlightNo;
        EXPECT_EQ(offer->m_strPlaneType, f.m_strPlaneType);
        EXPECT_EQ(offer->m_strDepTime, f.m_strDepTime);
        if (offer->m_strPrice == std::to_string(f.Cheapest().m_nPrice))
            ordinary.push_back(&f);
        else
            member.push_back(&f);
    }
    ASSERT_FALSE(member.empty());
    ASSERT_FALSE(ordinary.empty());
    std::vector<const CGeneratedFlight*> expectedOrder = ordinary;
    expectedOrder.insert(expectedOrder.end(), member.begin(), member.end());
    for (size_t i = 0; i < expectedOrder.size(); ++i)
        EXPECT_EQ(run.offers[i].m_strFlightNo, expectedOrder[i]->m_strFlightNo) << i;
    for (const CGeneratedFlight* f : member) {
        auto offer = std::find_if(run.offers.begin(), run.offers.end(),
            [&](const CTicketInfo& o) { return o.m_strFlightNo == f->m_strFlightNo; });
        EXPECT_LT(txt::Atol(offer->m_strPrice), f->Cheapest().m_nPrice) << f->m_strFlightNo;
    }
}

// Hongqiao and Pudong are different airports to the site: each code gives its own flights.
TEST_F(FirstGroupSites, EasternGivesPudongFlightsForPvg)
{
    CRun hongqiao = Search("东方航空", "深圳", "上海", "SZX", "SHA");
    CRun pudong = Search("东方航空", "深圳", "上海", "SZX", "PVG");
    ASSERT_FALSE(hongqiao.offers.empty());
    ASSERT_FALSE(pudong.flights.empty());
    EXPECT_EQ(pudong.count, static_cast<int>(pudong.flights.size()));
    for (const CTicketInfo& o : pudong.offers)
        for (const CTicketInfo& h : hongqiao.offers)
            EXPECT_NE(o.m_strFlightNo, h.m_strFlightNo);
    for (const CGeneratedFlight& f : pudong.flights)
        EXPECT_EQ(f.m_strArrCode, "PVG");
}

// The first answer is a waiting page that moves on by itself; the result page
// prices a flight at its cheapest fare or at a lower special fare.
TEST_F(FirstGroupSites, HainanPassesTheWaitingPage)
{
    CRun run = Search("海南航空", "北京", "上海", "PEK", "SHA");
    EXPECT_EQ(run.request.m_nPages, 2);
    EXPECT_NE(run.page.m_strFirst, run.page.m_strLast);
    EXPECT_EQ(HtmlDocument::Parse(run.page.m_strFirst)->Title().find("系统错误提示"), std::string::npos);
    ASSERT_FALSE(run.flights.empty());
    ASSERT_EQ(run.offers.size(), run.flights.size());
    EXPECT_EQ(run.count, static_cast<int>(run.flights.size()));
    int special = 0;
    for (size_t i = 0; i < run.flights.size(); ++i) {
        const CGeneratedFlight& f = run.flights[i];
        const CTicketInfo& o = run.offers[i];
        SCOPED_TRACE(f.m_strFlightNo);
        EXPECT_EQ(o.m_strFlightNo, f.m_strFlightNo);
        EXPECT_EQ(o.m_strPlaneType, f.m_strPlaneType);
        EXPECT_EQ(o.m_strArrTime, f.m_strArrTime);
        EXPECT_GT(txt::Atol(o.m_strPrice), 0);
        EXPECT_LE(txt::Atol(o.m_strPrice), f.Cheapest().m_nPrice);
        special += txt::Atol(o.m_strPrice) < f.Cheapest().m_nPrice;
    }
    EXPECT_GT(special, 0);
}

// A search the site cannot run is answered at once with its error page, which
// the worker parses straight away: no offers, the site counted as answered.
TEST_F(FirstGroupSites, HainanAnswersABadSearchWithItsErrorPage)
{
    CRun run = Search("海南航空", "北京", "上海", "PEK", "SHA", "2009-13-40");
    EXPECT_EQ(run.page.m_strFirst, run.page.m_strLast);
    EXPECT_NE(HtmlDocument::Parse(run.page.m_strFirst)->Title().find("系统错误提示"), std::string::npos);
    EXPECT_TRUE(run.offers.empty());
    EXPECT_EQ(run.count, 0);
}

} // namespace
