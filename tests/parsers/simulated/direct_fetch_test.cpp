// SPDX-License-Identifier: GPL-3.0-or-later
// The directly fetched airlines end to end: the parser sends the request
// itself over HTTP, with the headers and body it sends to the real sites, to
// the simulator, and reads the route's flights from the answer.
#include "simulated_sites.h"

#include "parsers/parser_framework.h"

namespace {

struct DirectRoute {
    const char* name;
    const char* site;
    const char* depCity;
    const char* arrCity;
    const char* depCode;
    const char* arrCode;
    // The site sells Shanghai as one city: SHA lists the Pudong flights too.
    bool mergeShanghai;
};

class DirectFetchSite : public CSimulatedSitesTest, public ::testing::WithParamInterface<DirectRoute> { };

} // namespace

TEST_P(DirectFetchSite, ParserFetchesTheRoutesFlightsWithPrices)
{
    const DirectRoute& r = GetParam();
    CFarewiseInfo search(r.depCity, r.arrCity, r.depCode, r.arrCode, "2009-06-27", std::string(r.site) + "&");
    ASSERT_EQ(BuildSearchPlan(search), 1);
    // The plain worker: its FetchReply is the real download.
    CParserWorker worker;
    worker.m_request = *search.m_listUrls.GetAt(0);
    worker.m_pSearch = &search;
    ParseSiteResult(worker);

    COfferQuery query;
    query.m_strDepCode = r.depCode;
    query.m_strArrCode = r.arrCode;
    query.m_strDate = "2009-06-27";
    query.m_strCompany = r.site;
    query.m_bMergeShanghai = r.mergeShanghai;
    const std::vector<CGeneratedFlight> flights = s_pSimulator->Offers().FindFlights(query);
    ASSERT_FALSE(flights.empty());

    EXPECT_EQ(search.SiteCount(r.site), static_cast<int>(flights.size()));
    ASSERT_EQ(search.m_listTickets.GetCount(), static_cast<long>(flights.size()));
    bool pudong = false;
    for (size_t i = 0; i < flights.size(); ++i) {
        const CTicketInfo& offer = *search.m_listTickets.GetAt(static_cast<long>(i));
        const CGeneratedFlight& f = flights[i];
        SCOPED_TRACE(f.m_strFlightNo);
        EXPECT_EQ(offer.m_strFlightNo, f.m_strFlightNo);
        EXPECT_EQ(offer.m_strDepTime, f.m_strDepTime);
        EXPECT_EQ(offer.m_strArrTime, f.m_strArrTime);
        EXPECT_EQ(offer.m_strPlaneType, f.m_strPlaneType);
        EXPECT_EQ(offer.m_strPrice, std::to_string(f.Cheapest().m_nPrice));
        EXPECT_EQ(offer.m_strCompany, r.site);
        const bool toPudong = f.m_strArrCode == "PVG";
        pudong = pudong || toPudong;
        EXPECT_EQ(offer.m_strArrPlace, toPudong ? "上海浦东机场" : worker.m_request.m_strArrCity);
    }
    EXPECT_EQ(pudong, r.mergeShanghai);
}

INSTANTIATE_TEST_SUITE_P(Routes, DirectFetchSite,
    ::testing::Values(DirectRoute { "Southern", "南方航空", "广州", "上海", "CAN", "SHA", true },
        DirectRoute { "Tianjin", "天津航空", "天津", "青岛", "TSN", "TAO", false },
        DirectRoute { "Deer", "金鹿航空", "北京", "西安", "PEK", "XIY", false },
        DirectRoute { "West", "西部航空", "重庆", "南京", "CKG", "NKG", false }),
    [](const ::testing::TestParamInfo<DirectRoute>& info) { return std::string(info.param.name); });

// The shared platform answers only its own page's script: a request without
// those headers gets the session-expired answer, and the site no offers.
TEST_F(DirectFetchSite, PlatformRefusesARequestWithoutItsScriptHeaders)
{
    CFarewiseInfo search("重庆", "南京", "CKG", "NKG", "2009-06-27", "西部航空&");
    ASSERT_EQ(BuildSearchPlan(search), 1);
    CParserWorker worker;
    worker.m_request = *search.m_listUrls.GetAt(0);
    worker.m_request.m_strHeaders = "Content-Type: application/x-www-form-urlencoded; charset=UTF-8";
    worker.m_pSearch = &search;
    ParseSiteResult(worker);
    EXPECT_EQ(search.SiteCount("西部航空"), 0);
    EXPECT_EQ(search.m_listTickets.GetCount(), 0);
}
