// SPDX-License-Identifier: GPL-3.0-or-later
// 南方航空's XML reply: the request the parser sends itself, the cabin price
// rule and the fields of each FLIGHT element.
#include "parsers/parser_framework.h"
#include "platform/settings.h"
#include "requests/search_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds what one parse left behind for the test to check. count starts at -1 so a run that never
// reached the count stays apart from a site answered with 0 offers. The worker is kept here, not
// in RunSouthern, so the fetch it recorded (host, path, headers, body, notices) can still be read
// after the call.
struct SouthernRun {
    std::vector<CTicketInfo> offers;
    int count = -1;
    int unreadable = 0;
    CSavedPageWorker worker;
};

// The request as the search plan builds it; the cities are those the plan
// gives the site (上海 becomes 上海虹桥).
void RunSouthern(SouthernRun& run, const std::string& reply, bool fromShanghai = false)
{
    // Default direction is 广州 (CAN) to 上海 (SHA); fromShanghai swaps both cities and codes. The
    // site list "南方航空&" limits the plan to this one site.
    CFarewiseInfo search(fromShanghai ? "上海" : "广州", fromShanghai ? "广州" : "上海", fromShanghai ? "SHA" : "CAN",
        fromShanghai ? "CAN" : "SHA", "2009-06-27", "南方航空&");
    BuildSearchPlan(search);
    // ASSERT_EQ in a void helper only returns from RunSouthern, so on failure the test goes on
    // with count still -1 and no offers.
    ASSERT_EQ(search.m_listUrls.GetCount(), 1);
    run.worker.m_request = *search.m_listUrls.GetAt(0);
    run.worker.m_pSearch = &search;
    run.worker.m_strReply = reply;
    ParseSiteResult(run.worker);
    // The offers are copied out because search is local and dies when the helper returns.
    run.offers.assign(search.m_listTickets.begin(), search.m_listTickets.end());
    run.count = search.SiteCount("南方航空");
    run.unreadable = search.SiteUnreadable("南方航空");
    // search is gone after return, so the worker, which outlives the call inside run, must not
    // keep pointing at it.
    run.worker.m_pSearch = nullptr;
}

// Every cabin is named Y and carries the given text as its ADULTPRICE unchanged; an empty list
// still gives an empty <CABINS></CABINS> block.
std::string Cabins(const std::vector<std::string>& prices)
{
    std::string out = "<CABINS>";
    for (const std::string& p : prices)
        out += "<CABIN><NAME>Y</NAME><ADULTPRICE>" + p + "</ADULTPRICE></CABIN>";
    return out + "</CABINS>";
}

std::string SouthernFlight(const std::string& fields, const std::string& cabins)
{
    return "<FLIGHT>" + fields + cabins + "</FLIGHT>";
}

// One complete flight in the default CAN to SHA direction, without cabins, so each case supplies
// only the prices.
const char kFields[] = "<FLIGHTNO>CZ3523</FLIGHTNO><DEPPORT>CAN</DEPPORT><ARRPORT>SHA</ARRPORT><DEPTIME>0830</DEPTIME>"
                       "<ARRTIME>1040</ARRTIME><PLANE>321</PLANE>";

std::string SouthernReply(const std::string& flights)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><FLIGHTSEARCH><DATEFLIGHT>" + flights
        + "</DATEFLIGHT></FLIGHTSEARCH>";
}

// One row per cabin-price rule: the prices in reply order and the offer price expected from them.
struct CabinCase {
    const char* name;
    std::vector<std::string> prices;
    const char* price; // nullptr: no offer
};

class SouthernCabins : public ::testing::TestWithParam<CabinCase> { };

} // namespace

// A case with a null price expects the flight to give no offer and the site's count to stay 0.
TEST_P(SouthernCabins, TakesTheCheapestCabin)
{
    SouthernRun run;
    RunSouthern(run, SouthernReply(SouthernFlight(kFields, Cabins(GetParam().prices))));
    if (!GetParam().price) {
        EXPECT_TRUE(run.offers.empty());
        EXPECT_EQ(run.count, 0);
        return;
    }
    ASSERT_EQ(run.offers.size(), 1u);
    EXPECT_EQ(run.offers[0].m_strPrice, GetParam().price);
}

// Cheapest by value, not by text: 680 and 0680 are equal, so the earlier "680" is kept; "0" and ""
// are both skipped, so {"0","500"} gives 500.
INSTANTIATE_TEST_SUITE_P(Cases, SouthernCabins,
    ::testing::Values(CabinCase { "EmptyPriceSkipped", { "1130", "680", "680", "" }, "680" },
        CabinCase { "EqualValuesKeepTheEarlierText", { "1130", "680", "0680" }, "680" },
        CabinCase { "ZeroStillCountsAsNoPrice", { "0", "500" }, "500" },
        CabinCase { "NoPricedCabinGivesNoOffer", { "", "" }, nullptr },
        CabinCase { "NoCabinsGiveNoOffer", {}, nullptr }),
    [](const ::testing::TestParamInfo<CabinCase>& info) { return info.param.name; });

// An empty reply still records the parser's one fetch. The path is built from the plan's codes and
// date, 2009-06-27 becoming 20090627; no body is sent, and the site is answered with no offers and
// one done notice.
TEST(Southern, SendsItsOwnHeadersAndNoBody)
{
    SouthernRun run;
    RunSouthern(run, "");
    const std::string host = Setting("southern.search_host");
    EXPECT_EQ(run.worker.m_nFetches, 1);
    EXPECT_EQ(run.worker.m_strFetchHost, host);
    EXPECT_EQ(run.worker.m_strFetchPath, "/B2C/detail-1-S-0-1-CAN-SHA-20090627.dat");
    EXPECT_EQ(run.worker.m_strFetchHeaders,
        "Content-Type: application/x-www-form-urlencoded\r\n"
        "x-requested-with: XMLHttpRequest\r\n"
        "Referer: http://"
            + host + "/B2C/modules/order/simple/showflights.jsp");
    EXPECT_EQ(run.worker.m_strFetchBody, "");
    EXPECT_TRUE(run.worker.m_bFetchAddIfNew);
    EXPECT_TRUE(run.offers.empty());
    EXPECT_EQ(run.count, 0);
    EXPECT_EQ(run.worker.m_nDoneNotices, 1);
}

// Four flights from Shanghai give three offers: CZ3119 has no PLANE and is dropped. The rest keep
// reply order, so offers[0] is CZ3524, [1] CZ3528 and [2] CZ3526. A four-digit time such as "0800"
// becomes "08:00".
TEST(Southern, ReadsTimesAndPudongAndKeepsEachFlightsOwnValues)
{
    const std::string noPlane
        = "<FLIGHTNO>CZ3119</FLIGHTNO><DEPPORT>PVG</DEPPORT><ARRPORT>CAN</ARRPORT><DEPTIME>0700</DEPTIME>"
          "<ARRTIME>0905</ARRTIME>";
    const std::string pudong
        = "<FLIGHTNO>CZ3524</FLIGHTNO><DEPPORT>PVG</DEPPORT><ARRPORT>CAN</ARRPORT><DEPTIME>0800</DEPTIME>"
          "<ARRTIME>1040</ARRTIME><PLANE>738</PLANE>";
    // "8" becomes "8:", which the shared append step keeps as the site gave it.
    const std::string shortTime
        = "<FLIGHTNO>CZ3528</FLIGHTNO><DEPPORT>PVG</DEPPORT><ARRPORT>CAN</ARRPORT><DEPTIME>8</DEPTIME>"
          "<ARRTIME>1040</ARRTIME><PLANE>738</PLANE>";
    const std::string hongqiao
        = "<FLIGHTNO>CZ3526</FLIGHTNO><DEPPORT>SHA</DEPPORT><ARRPORT>CAN</ARRPORT><DEPTIME>1130</DEPTIME>"
          "<ARRTIME>1340</ARRTIME><PLANE>321</PLANE>";
    SouthernRun run;
    RunSouthern(run,
        SouthernReply(SouthernFlight(noPlane, Cabins({ "300" })) + SouthernFlight(pudong, Cabins({ "900" }))
            + SouthernFlight(shortTime, Cabins({ "700" })) + SouthernFlight(hongqiao, Cabins({ "800" }))),
        true);
    ASSERT_EQ(run.offers.size(), 3u);
    const CTicketInfo& o = run.offers[0];
    EXPECT_EQ(o.m_strFlightNo, "CZ3524");
    EXPECT_EQ(o.m_strPlaneType, "738");
    EXPECT_EQ(o.m_strDepTime, "08:00");
    EXPECT_EQ(o.m_strArrTime, "10:40");
    EXPECT_EQ(o.m_strPrice, "900");
    // Pudong even though the plan asked for 上海虹桥; "SHA" keeps the request's name.
    EXPECT_EQ(o.m_strDepPlace, "上海浦东机场");
    EXPECT_EQ(o.m_strDepCode, "PVG"); // and by code, as every offer names its own airports
    EXPECT_EQ(o.m_strArrPlace, "广州");
    EXPECT_EQ(o.m_strCompany, "南方航空");
    EXPECT_EQ(run.offers[1].m_strFlightNo, "CZ3528");
    EXPECT_EQ(run.offers[1].m_strDepTime, "8:");
    EXPECT_EQ(run.offers[2].m_strDepPlace, "上海虹桥");
    EXPECT_EQ(run.offers[2].m_strDepCode, "SHA");
    EXPECT_EQ(run.offers[2].m_strDepTime, "11:30");
    EXPECT_EQ(run.count, 3);
    EXPECT_EQ(run.unreadable, 0);
}

// Cutting 40 characters removes the closing </FLIGHT></DATEFLIGHT></FLIGHTSEARCH> (37) and 3 more
// from the last </CABINS>. The whole reply then yields nothing, not even the first flight, which
// was complete.
TEST(Southern, CutReplyIsNoDocument)
{
    std::string reply
        = SouthernReply(SouthernFlight(kFields, Cabins({ "680" })) + SouthernFlight(kFields, Cabins({ "700" })));
    reply.resize(reply.size() - 40);
    SouthernRun run;
    RunSouthern(run, reply);
    EXPECT_TRUE(run.offers.empty());
    EXPECT_EQ(run.count, 0);
}
