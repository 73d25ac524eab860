// SPDX-License-Identifier: GPL-3.0-or-later
// 中国国航 fills one pending offer from a flat run of DIVs; these cases walk
// the orders in which the DIVs can come.
#include "parsers/parser_framework.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Div = std::pair<const char*, const char*>; // class, text (UTF-8: the page as a browser holds it)
using Container = std::vector<Div>;

struct CExpectedOffer {
    const char* flightNo;
    const char* depTime;
    const char* arrTime;
    const char* planeType;
    const char* price;
};

struct CDivCase {
    const char* name;
    std::vector<Container> containers;
    std::vector<CExpectedOffer> offers;
};

std::string PageOf(const std::vector<Container>& containers)
{
    // The top DIV sits outside every priceDIVs1 container, and no case expects CA9999, so a
    // flight-number DIV outside the containers must give no offer.
    std::string html = "<html><body><div id=\"top\"><div class=\"flightnumber\">CA9999</div></div>";
    for (const Container& container : containers) {
        // Every container gets the same id, so a page with several containers repeats priceDIVs1;
        // PendingAcrossContainers relies on this to split one run over two of them.
        html += "<div id=\"priceDIVs1\">";
        // Text goes in unescaped, so a case must not put markup characters in a DIV.
        for (const auto& [cls, text] : container)
            html += std::string("<div class=\"") + cls + "\">" + text + "</div>";
        html += "</div>";
    }
    return html + "</body></html>";
}

// Search and request both give 上海虹桥 as the arrival city, and each test checks that every offer's
// m_strArrPlace carries it.
std::vector<CTicketInfo> ParseAirChinaPage(const std::string& html)
{
    CFarewiseInfo search("北京", "上海虹桥", "PEK", "SHA", "2009-06-27", "中国国航&");
    CSavedPageWorker worker;
    worker.m_request.m_strUrl = "http://127.0.0.1/cab2c/FlightSearch_n.do";
    worker.m_request.m_strSite = "中国国航";
    worker.m_request.m_strDepCity = "北京";
    worker.m_request.m_strArrCity = "上海虹桥";
    worker.m_request.m_strDepCode = "PEK";
    worker.m_request.m_strArrCode = "SHA";
    worker.m_request.m_strDate = "2009-06-27";
    worker.m_pSearch = &search;
    worker.m_pDocument = HtmlDocument::Parse(html);
    ParseSiteResult(worker);
    // The count stored for 中国国航 must match the offers kept, including the cases that expect none.
    EXPECT_EQ(search.SiteCount("中国国航"), static_cast<int>(search.m_listTickets.GetCount()));
    // Offers are copied in list order, and the expected offers are compared index by index in that
    // order.
    return { search.m_listTickets.begin(), search.m_listTickets.end() };
}

// OneFlight uses this run as a whole, and TwoFlightsInPageOrder uses it element by element after
// CA1519's run, so both cases share one set of values.
const Container kCA1501 = { { "flightnumber", "CA1501" }, { "avtimediv", "8:30" }, { "avtimediv", "10:45" },
    { "flighttype", "321" }, { "priceWrap", u8"￥1130" } };

class AirChinaDivOrder : public ::testing::TestWithParam<CDivCase> { };

} // namespace

// Each offer is checked field by field; times come back zero-padded ("8:30" becomes "08:30") and
// prices lose the ￥ sign, as the expected rows show.
TEST_P(AirChinaDivOrder, GivesTheOffersOfCompleteRuns)
{
    const CDivCase& c = GetParam();
    const std::vector<CTicketInfo> offers = ParseAirChinaPage(PageOf(c.containers));
    // ASSERT stops the case here, so the loop below never indexes past either vector.
    ASSERT_EQ(offers.size(), c.offers.size());
    for (size_t i = 0; i < offers.size(); ++i) {
        SCOPED_TRACE("offer " + std::to_string(i));
        EXPECT_EQ(offers[i].m_strFlightNo, c.offers[i].flightNo);
        EXPECT_EQ(offers[i].m_strDepTime, c.offers[i].depTime);
        EXPECT_EQ(offers[i].m_strArrTime, c.offers[i].arrTime);
        EXPECT_EQ(offers[i].m_strPlaneType, c.offers[i].planeType);
        EXPECT_EQ(offers[i].m_strPrice, c.offers[i].price);
        EXPECT_EQ(offers[i].m_strCompany, "中国国航");
        EXPECT_EQ(offers[i].m_strArrPlace, "上海虹桥");
    }
}

// From these cases: ￥0 leaves the pending offer open, and the next price completes it. A pending
// offer carries over from one container into the next. A run without a price gives nothing. Each
// name becomes the test's suffix through the lambda, so names must stay letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, AirChinaDivOrder,
    ::testing::Values(CDivCase { "OneFlight", { kCA1501 }, { { "CA1501", "08:30", "10:45", "321", "1130" } } },
        CDivCase { "TwoFlightsInPageOrder",
            { { { "flightnumber", "CA1519" }, { "avtimediv", "11:00" }, { "avtimediv", "13:10" },
                { "flighttype", "738" }, { "priceWrap", u8"￥980" }, kCA1501[0], kCA1501[1], kCA1501[2], kCA1501[3],
                kCA1501[4] } },
            { { "CA1519", "11:00", "13:10", "738", "980" }, { "CA1501", "08:30", "10:45", "321", "1130" } } },
        // The test is left out after a stored time, so the offer is taken at
        // the next DIV, whatever it fills.
        CDivCase { "ArrivalLastIsTestedAtTheNextDiv",
            { { { "flightnumber", "CA1501" }, { "avtimediv", "8:30" }, { "flighttype", "321" },
                { "priceWrap", u8"￥1130" }, { "avtimediv", "10:45" }, { "flightrow", "" },
                { "flightnumber", "CA1519" }, { "avtimediv", "11:00" }, { "avtimediv", "13:10" },
                { "flighttype", "738" }, { "priceWrap", u8"￥980" } } },
            { { "CA1501", "08:30", "10:45", "321", "1130" }, { "CA1519", "11:00", "13:10", "738", "980" } } },
        CDivCase { "ArrivalAsThePagesLastDiv",
            { { { "flightnumber", "CA1501" }, { "avtimediv", "8:30" }, { "flighttype", "321" },
                { "priceWrap", u8"￥1130" }, { "avtimediv", "10:45" } } },
            { { "CA1501", "08:30", "10:45", "321", "1130" } } },
        CDivCase { "ThirdTimeIgnored",
            { { { "flightnumber", "CA1501" }, { "avtimediv", "8:30" }, { "avtimediv", "10:45" },
                { "avtimediv", "12:00" }, { "flighttype", "321" }, { "priceWrap", u8"￥1130" } } },
            { { "CA1501", "08:30", "10:45", "321", "1130" } } },
        // Only a four-byte time gets its leading zero; "830" stays as it is,
        // and so does the offer.
        CDivCase { "TimeWidths",
            { { { "flightnumber", "CA1501" }, { "avtimediv", "830" }, { "avtimediv", "10:45" }, { "flighttype", "321" },
                { "priceWrap", u8"￥1130" } } },
            { { "CA1501", "830", "10:45", "321", "1130" } } },
        CDivCase { "PriceZeroKeepsThePendingOffer",
            { { { "flightnumber", "CA1501" }, { "avtimediv", "8:30" }, { "avtimediv", "10:45" },
                { "flighttype", "321" }, { "priceWrap", u8"￥0" }, { "priceWrap", u8"￥1130" } } },
            { { "CA1501", "08:30", "10:45", "321", "1130" } } },
        CDivCase { "PendingAcrossContainers",
            { { { "flightnumber", "CA1501" }, { "avtimediv", "8:30" }, { "avtimediv", "10:45" } },
                { { "flighttype", "321" }, { "priceWrap", u8"￥1130" } } },
            { { "CA1501", "08:30", "10:45", "321", "1130" } } },
        CDivCase { "NoPriceNoOffer",
            { { { "flightnumber", "CA1501" }, { "avtimediv", "8:30" }, { "avtimediv", "10:45" },
                { "flighttype", "321" } } },
            {} },
        CDivCase { "NoContainer", {}, {} }),
    [](const ::testing::TestParamInfo<CDivCase>& info) { return std::string(info.param.name); });
