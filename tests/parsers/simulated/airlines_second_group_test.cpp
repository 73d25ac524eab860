// SPDX-License-Identifier: GPL-3.0-or-later
// 山东航空, 中国国航, 四川航空, 深圳航空 and 厦门航空 end to end: each site's
// request, sent over HTTP to the simulator as a worker browser sends it, and
// the page it answers parsed by the site's parser.
#include "simulated_sites.h"

#include "parsers/parser_framework.h"

namespace {

struct CRoute {
    const char* name;
    const char* site;
    const char* depCity;
    const char* arrCity;
    const char* depCode;
    const char* arrCode;
    // The page shows more flights than the parser can read (0: no limit).
    size_t readLimit;
    // Text of the page the parser reads (UTF-8): which layout, which page.
    const char* marker;
    bool hasFlights = true;
};

class SimulatedSite : public CSimulatedSitesTest, public ::testing::WithParamInterface<CRoute> { };

} // namespace

TEST_P(SimulatedSite, ParserReadsTheRoutesFlightsWithPrices)
{
    const CRoute& r = GetParam();
    CFarewiseInfo search(r.depCity, r.arrCity, r.depCode, r.arrCode, "2009-06-27", std::string(r.site) + "&");
    ASSERT_EQ(BuildSearchPlan(search), 1);
    CSavedPageWorker worker;
    worker.m_request = *search.m_listUrls.GetAt(0);
    worker.m_pSearch = &search;
    const std::string page = LoadLikeAWorker(worker.m_request).m_strLast;
    ASSERT_NE(page.find(r.marker), std::string::npos) << page;
    worker.m_pDocument = HtmlDocument::Parse(page);
    ParseSiteResult(worker);

    COfferQuery query;
    query.m_strDepCode = worker.m_request.m_strDepCode;
    query.m_strArrCode = worker.m_request.m_strArrCode;
    query.m_strDate = "2009-06-27";
    query.m_strCompany = r.site;
    std::vector<CGeneratedFlight> flights = s_pSimulator->Offers().FindFlights(query);
    ASSERT_EQ(!flights.empty(), r.hasFlights);
    if (r.readLimit && flights.size() > r.readLimit)
        flights.resize(r.readLimit);

    EXPECT_EQ(search.SiteCount(r.site), static_cast<int>(flights.size()));
    ASSERT_EQ(search.m_listTickets.GetCount(), static_cast<long>(flights.size()));
    for (size_t i = 0; i < flights.size(); ++i) {
        const CTicketInfo& offer = *search.m_listTickets.GetAt(static_cast<long>(i));
        SCOPED_TRACE(flights[i].m_strFlightNo);
        EXPECT_EQ(offer.m_strFlightNo, flights[i].m_strFlightNo);
        EXPECT_EQ(offer.m_strDepTime, flights[i].m_strDepTime);
        EXPECT_EQ(offer.m_strArrTime, flights[i].m_strArrTime);
        EXPECT_EQ(offer.m_strPrice, std::to_string(flights[i].Cheapest().m_nPrice));
        EXPECT_EQ(offer.m_strCompany, r.site);
        EXPECT_EQ(offer.m_strDepCode, worker.m_request.m_strDepCode);
        // 深圳航空 shows no aircraft.
        if (std::string(r.site) != "深圳航空") {
            EXPECT_EQ(offer.m_strPlaneType, flights[i].m_strPlaneType);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, SimulatedSite,
    ::testing::Values(CRoute { "Shandong", "山东航空", "北京", "青岛", "PEK", "TAO", 0, "select0" },
        CRoute { "AirChina", "中国国航", "北京", "上海", "PEK", "SHA", 0, "priceDIVs1" },
        // Only nine price cells are numbered as the parser knows them.
        CRoute { "Sichuan", "四川航空", "北京", "成都", "PEK", "CTU", 9, "_tdMin" },
        CRoute { "SichuanFromShanghai", "四川航空", "上海", "成都", "SHA", "CTU", 9, "_tdMin" },
        // Only ten flight tables are numbered as the parser knows them.
        CRoute { "Shenzhen", "深圳航空", "北京", "深圳", "PEK", "SZX", 10, "tableFlightInfo00" },
        CRoute { "ShenzhenNoFlights", "深圳航空", "北京", "上海", "PEK", "SHA", 10, "noFlight", false },
        CRoute { "XiamenFareTables", "厦门航空", "北京", "厦门", "PEK", "XMN", 0, "fareTable" },
        CRoute { "XiamenRows", "厦门航空", "北京", "福州", "PEK", "FOC", 0, "tr11" },
        CRoute { "XiamenNoFlights", "厦门航空", "北京", "上海", "PEK", "SHA", 0, u8"非常抱歉", false }),
    [](const ::testing::TestParamInfo<CRoute>& info) { return std::string(info.param.name); });

// A site that takes a form POST refuses a body that does not come as a form,
// and 深圳航空 answers a search it cannot run with its "温馨提示" page at once
// (which the worker browser takes as the final page).
TEST_F(SimulatedSite, RefusesWhatTheSiteCannotRead)
{
    struct CBadRequest {
        const char* site;
        const char* from; // replaced in the request (its body or headers)
        const char* to;
        int status;
        const char* marker; // UTF-8
    };
    const CBadRequest cases[] = {
        { "山东航空", "application/x-www-form-urlencoded", "text/plain", 400, u8"请求格式错误" },
        { "四川航空", "application/x-www-form-urlencoded", "text/plain", 400, u8"页面已过期" },
        { "四川航空", "__VIEWSTATE=", "__VIEWSTATX=", 400, u8"页面已过期" },
        { "厦门航空", "application/x-www-form-urlencoded", "text/plain", 400, u8"请求格式错误" },
        { "深圳航空", "orgDate1=2009-06-27", "orgDate1=2009-13-45", 200, u8"<title>温馨提示</title>" },
    };
    for (const CBadRequest& c : cases) {
        SCOPED_TRACE(std::string(c.site) + " " + c.to);
        CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", std::string(c.site) + "&");
        ASSERT_EQ(BuildSearchPlan(search), 1);
        CUrlInfo request = *search.m_listUrls.GetAt(0);
        ASSERT_EQ(
            txt::Replace(request.m_strHeaders, c.from, c.to) + txt::Replace(request.m_strPostData, c.from, c.to), 1);
        const CLoadedPage page = LoadLikeAWorker(request);
        EXPECT_EQ(page.m_nStatus, c.status);
        EXPECT_NE(page.m_strLast.find(c.marker), std::string::npos) << page.m_strLast;
    }
}
