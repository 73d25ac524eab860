// SPDX-License-Identifier: GPL-3.0-or-later
// 携程's grid, one small grid per case: which rows give offers and how the
// cells fill the airline, flight number, fare and discount.
#include "agent_page.h"

#include <gtest/gtest.h>

namespace {

const char kSite[] = "携程";

std::string Grid(const std::string& rows)
{
    // The header row is the grid's first row, which the parser skips (see NeverReadsTheFirstRow),
    // so every row passed in is read as a flight row.
    return std::string(u8"<html><body><table id=\"ctl00_MainContentPlaceHolder_FlightListUserControl_FlightsGridView\">"
                       u8"<tr><th>航空公司</th><th>机场</th><th>时间</th><th>机型</th><th>餐食</th><th>全价</"
                       u8"th><th>最低价</th></tr>")
        + rows + "</table></body></html>";
}

// A flight row; cell 0 and the fare cells vary, a null cell 6 leaves it out.
std::string Row(const char* cell0, const char* cell5, const char* cell6)
{
    // Cells 1 to 4 stay fixed; cell 5 is the full fare and cell 6 the lowest fare, so a row has
    // six or seven cells.
    std::string row = std::string("<tr><td>") + cell0
        + u8"</td><td>首都国际机场<br>虹桥国际机场</td><td>07:00<br>09:10</td><td>空客330</td><td>有</td><td>" + cell5
        + "</td>";
    if (cell6)
        row += std::string("<td>") + cell6 + "</td>";
    return row + "</tr>";
}

// flightNo|company|price|remark of each offer, in order.
std::string Summary(const CAgentPageResult& r)
{
    std::string out;
    for (const CTicketInfo& o : r.m_offers)
        out += o.m_strFlightNo + "|" + o.m_strCompany + "|" + o.m_strPrice + "|" + o.m_strRemark + ";";
    return out;
}

struct GridCase {
    const char* name;
    std::string rows;
    std::string expected; // GBK
};

} // namespace

TEST(CtripParser, ReadsRowsByTheirCells)
{
    // From these cases: a cell 6 with 折 gives the price after the mark and the discount as the
    // remark. Without that mark, the full fare is used with the remark 全价. A cell 0 without a line
    // break, a row of five cells and an empty departure airport each drop the row.
    const GridCase cases[] = {
        { "full fare only", Row(u8"东方航空<br>MU5101", u8"1130<br>退改签", nullptr), "MU5101|东方航空|1130|全价;" },
        { "discount wins over full fare", Row(u8"东方航空<br>MU5101", u8"1130<br>退改签", u8"7.5折850<br>预订"),
            "MU5101|东方航空|850|7.5;" },
        { "cell 6 without discount mark", Row(u8"东航<br>MU5101", u8"1130<br>退改签", u8"850<br>预订"),
            "MU5101|东航|1130|全价;" },
        { "short cell 6 ignored", Row(u8"东航<br>MU5101", u8"1130<br>退改签", "--"), "MU5101|东航|1130|全价;" },
        { "three-line cell 0", Row(u8"东航<br>MU5101<br>代码共享", u8"1130<br>退改签", nullptr),
            "MU5101 代码共享|东航|1130|全价;" }, // line breaks leave the shared append step as blanks
        { "cell 0 without line break", Row(u8"东方航空 MU5101", u8"1130<br>退改签", u8"7.5折850<br>预订"), "" },
        { "no fare at all", Row(u8"东航<br>MU5101", u8"1130", "--"), "" },
        { "five cells",
            u8"<tr><td>东航<br>MU5101</td><td>首都<br>虹桥</td><td>07:00<br>09:10</td><td>空客330</td>"
            u8"<td>1130<br>退改签</td></tr>",
            "" },
        { "empty departure airport",
            u8"<tr><td>东航<br>MU5101</td><td><br>虹桥国际机场</td><td>07:00<br>09:10</td><td>空客330</td><td>有</td>"
            u8"<td>1130<br>退改签</td></tr>",
            "" },
        { "rejected row does not leak into the next",
            Row(u8"东航<br>MU5101", u8"1130<br>退改签", u8"7.5折850<br>预订") + Row(u8"国航 CA1501", "--", nullptr),
            "MU5101|东航|850|7.5;" },
    };
    for (const GridCase& c : cases) {
        CAgentPageResult r = ParseAgentPage(kSite, Grid(c.rows).c_str());
        EXPECT_EQ(Summary(r), c.expected) << c.name;
        // This holds in every case, also where the row is dropped and both sides are zero.
        EXPECT_EQ(r.m_nCount, static_cast<int>(r.m_offers.size())) << c.name;
    }
}

TEST(CtripParser, NeverReadsTheFirstRow)
{
    // With no header row, the only flight row is the first row and is skipped; the count is 0, not
    // the -1 of a site never counted.
    std::string page = u8"<table id=\"ctl00_MainContentPlaceHolder_FlightListUserControl_FlightsGridView\">"
        + Row(u8"东航<br>MU5101", u8"1130<br>退改签", u8"7.5折850<br>预订") + "</table>";
    CAgentPageResult r = ParseAgentPage(kSite, page.c_str());
    EXPECT_TRUE(r.m_offers.empty());
    EXPECT_EQ(r.m_nCount, 0);
}

TEST(CtripParser, CountsUnderTheAgentNotTheAirline)
{
    // The site list is "ALL" rather than the site key, so this test checks where the count lands.
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
    CSavedPageWorker worker;
    worker.m_request.m_strUrl = "http://127.0.0.1/";
    worker.m_request.m_strSite = kSite;
    worker.m_request.m_strDepCity = "北京";
    worker.m_request.m_strArrCity = "上海";
    worker.m_pSearch = &search;
    std::string page = Grid(Row(u8"东方航空<br>MU5101", u8"1130<br>退改签", nullptr)
        + Row(u8"东方航空<br>MU5103", u8"1130<br>退改签", nullptr));
    worker.m_pDocument = HtmlDocument::Parse(page);
    ParseSiteResult(worker);
    EXPECT_EQ(search.SiteCount(kSite), 2);
    // An airline named in cell 0 gets no count of its own; -1 is what SiteCount gives for a site
    // with none.
    EXPECT_EQ(search.SiteCount("东方航空"), -1);
    ASSERT_EQ(search.m_listTickets.GetCount(), 2);
    EXPECT_EQ(search.m_listTickets.GetAt(0)->m_strAgent, kSite);
}

// A missing document and a page without the grid both record 0, so the site still shows as
// searched.
TEST(CtripParser, MissingDocumentOrGridLeavesCountAtZero)
{
    EXPECT_EQ(ParseAgentPage(kSite, nullptr).m_nCount, 0);
    EXPECT_EQ(ParseAgentPage(kSite, u8"<html><body><p>系统繁忙</p></body></html>").m_nCount, 0);
}

// A page that prints its grid's rows over and over gives each flight once.
TEST(CtripParser, RowsRepeatedWordForWordAreOneOffer)
{
    const std::string rows = Row(u8"东方航空<br>MU5101", u8"1130<br>退改签", u8"7.5折850<br>预订")
        + Row(u8"国航<br>CA1501", u8"1130<br>退改签", nullptr)
        // The same flight at another fare is an offer of its own.
        + Row(u8"东方航空<br>MU5101", u8"1130<br>退改签", u8"8.0折900<br>预订");
    std::string repeated;
    for (int i = 0; i < 500; ++i)
        repeated += rows;
    // The 1500 rows give three offers, in the order they first appear; two offers share flight
    // MU5101 but differ in fare, so both are kept.
    CAgentPageResult r = ParseAgentPage(kSite, Grid(repeated).c_str());
    EXPECT_EQ(Summary(r), "MU5101|东方航空|850|7.5;CA1501|国航|1130|全价;MU5101|东方航空|900|8.0;");
    EXPECT_EQ(r.m_nCount, 3);
}
