// SPDX-License-Identifier: GPL-3.0-or-later
// 携程 and 艺龙 end to end: the search plan's request sent over HTTP to the
// simulator, and the agent's page parsed by its parser.
#include "parsers/parser_framework.h"
#include "platform/gbk.h"
#include "simulated_sites.h"
#include "sites/agent_pages.h"

#include <set>

namespace {

// One route asked of one agent: site names the agent both in the search and in the simulator
// query, and name becomes the test's name.
struct CAgentRoute {
    const char* name;
    const char* site;
    const char* depCity;
    const char* arrCity;
    const char* depCode;
    const char* arrCode;
};

// The simulator comes from CSimulatedSitesTest, which also provides the s_pSimulator used for the
// expected flights.
class SimulatedAgent : public CSimulatedSitesTest, public ::testing::WithParamInterface<CAgentRoute> { };

// Both agents are asked with a GET; the page comes back as the browser would
// hold it, in UTF-8 whatever the site's own charset.
std::string LoadPage(const std::string& url)
{
    std::string path;
    // ClientForUrl fills path with the part of the URL that is sent in the GET.
    httplib::Client client = ClientForUrl(url, &path);
    auto result = client.Get(path);
    // A failed connection and any status other than 200 both give an empty page, which the test
    // treats as a failure.
    if (!result || result->status != 200)
        return "";
    // The page is converted only when the Content-Type header contains "GBK" in those capitals;
    // any other answer is returned byte for byte.
    const bool gbk = result->get_header_value("Content-Type").find("GBK") != std::string::npos;
    return gbk ? Utf8FromGbk(result->body) : result->body;
}

} // namespace

TEST_P(SimulatedAgent, ParserReadsEveryFlightOfTheRouteWithTheAgentsPrice)
{
    const CAgentRoute& r = GetParam();
    CFarewiseInfo search(r.depCity, r.arrCity, r.depCode, r.arrCode, "2009-06-27", std::string(r.site) + "&");
    // The search names one site, so the plan must hold exactly one request.
    ASSERT_EQ(BuildSearchPlan(search), 1);
    CSavedPageWorker worker;
    worker.m_request = *search.m_listUrls.GetAt(0);
    worker.m_pSearch = &search;
    const std::string page = LoadPage(worker.m_request.m_strUrl);
    ASSERT_FALSE(page.empty());
    worker.m_pDocument = HtmlDocument::Parse(page);
    ParseSiteResult(worker);

    COfferQuery query;
    query.m_strDepCode = worker.m_request.m_strDepCode;
    query.m_strArrCode = worker.m_request.m_strArrCode;
    query.m_strDate = "2009-06-27";
    // Shanghai's airports are merged in the query, so for SHA the expected list also holds flights
    // that use the other Shanghai airport.
    query.m_bMergeShanghai = true;
    const std::vector<CGeneratedFlight> flights = s_pSimulator->Offers().FindAgentFlights(query, r.site);
    ASSERT_FALSE(flights.empty());

    EXPECT_EQ(search.SiteCount(r.site), static_cast<int>(flights.size()));
    ASSERT_EQ(search.m_listTickets.GetCount(), static_cast<long>(flights.size()));
    std::set<std::string> airlines;
    // Offers are compared by index, so the parser must keep the simulator's flight order.
    for (size_t i = 0; i < flights.size(); ++i) {
        const CGeneratedFlight& f = flights[i];
        const CTicketInfo& offer = *search.m_listTickets.GetAt(static_cast<long>(i));
        SCOPED_TRACE(f.m_strFlightNo);
        EXPECT_EQ(offer.m_strFlightNo, f.m_strFlightNo);
        EXPECT_EQ(offer.m_strAgent, r.site);
        // The agent's pages name airlines and aircraft in their own way, so the expected values
        // pass through the same mapping.
        EXPECT_EQ(offer.m_strCompany, AgentAirlineName(f.m_strCompany));
        EXPECT_EQ(offer.m_strPrice, std::to_string(f.Cheapest().m_nPrice));
        EXPECT_EQ(offer.m_strDepTime, f.m_strDepTime);
        EXPECT_EQ(offer.m_strArrTime, f.m_strArrTime);
        EXPECT_EQ(offer.m_strPlaneType, AgentPlaneName(f.m_strPlaneType));
        EXPECT_NE(txt::Find(offer.m_strDepPlace, "机场"), -1) << offer.m_strDepPlace;
        airlines.insert(offer.m_strCompany);
    }
    // The airlines' own counters are not touched by an agent's offers.
    EXPECT_EQ(search.SiteCount("东方航空"), -1);
    // At least two airlines show that the agent's page mixes carriers and that the parser reads
    // more than one of them.
    EXPECT_GT(airlines.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Routes, SimulatedAgent,
    ::testing::Values(CAgentRoute { "CtripBeijingShanghai", "携程", "北京", "上海", "PEK", "SHA" },
        CAgentRoute { "ElongBeijingShanghai", "艺龙", "北京", "上海", "PEK", "SHA" },
        CAgentRoute { "CtripShanghaiGuangzhou", "携程", "上海", "广州", "SHA", "CAN" },
        CAgentRoute { "ElongShanghaiGuangzhou", "艺龙", "上海", "广州", "SHA", "CAN" }),
    [](const ::testing::TestParamInfo<CAgentRoute>& info) { return info.param.name; });
