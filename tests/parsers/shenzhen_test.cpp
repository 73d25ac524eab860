// SPDX-License-Identifier: GPL-3.0-or-later
// 深圳航空 reads a flight table as one comma-separated line, by position only;
// these cases build that line in the ways a table can hold its parts.
#include "parsers/parser_framework.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Expected pieces of the one offer, as strings; the price is the table's figure without its ".0",
// so "1130.0" on the page is expected as "1130".
struct CLine {
    const char* depTime;
    const char* arrTime;
    const char* flightNo;
    const char* price;
};

// One table as the site sends it: name becomes the test's name, tableId the table's id, and an
// empty offer means the parser must produce no offer at all.
struct CTableCase {
    const char* name;
    const char* tableId;
    const char* cells; // UTF-8 markup inside the table's row
    std::optional<CLine> offer;
};

// Wraps the cells in a one-row table with the case's id, fills the request as a worker holds it
// after loading the site's search page, and runs the site's parser on that document.
std::vector<CTicketInfo> ParseShenzhenTable(const CTableCase& c)
{
    // The row is the table's only row, so whatever the parser takes comes from these cells alone.
    const std::string html
        = std::string("<html><body><table id=\"") + c.tableId + "\"><tr>" + c.cells + "</tr></table></body></html>";
    CFarewiseInfo search("北京", "上海虹桥", "PEK", "SHA", "2009-06-27", "深圳航空&");
    CSavedPageWorker worker;
    worker.m_request.m_strUrl = "http://127.0.0.1/common/flightSearch.do";
    worker.m_request.m_strSite = "深圳航空";
    worker.m_request.m_strDepCity = "北京";
    worker.m_request.m_strArrCity = "上海虹桥";
    worker.m_request.m_strDepCode = "PEK";
    worker.m_request.m_strArrCode = "SHA";
    worker.m_request.m_strDate = "2009-06-27";
    // The parser writes its tickets and the site's counter into this search, so it must stay alive
    // until the copy is returned below.
    worker.m_pSearch = &search;
    worker.m_pDocument = HtmlDocument::Parse(html);
    ParseSiteResult(worker);
    // Holds for rejected tables too: the counter must then be zero, matching the empty ticket
    // list.
    EXPECT_EQ(search.SiteCount("深圳航空"), static_cast<int>(search.m_listTickets.GetCount()));
    return { search.m_listTickets.begin(), search.m_listTickets.end() };
}

class ShenzhenLine : public ::testing::TestWithParam<CTableCase> { };

} // namespace

TEST_P(ShenzhenLine, TakesThePiecesByPosition)
{
    const CTableCase& c = GetParam();
    const std::vector<CTicketInfo> offers = ParseShenzhenTable(c);
    if (!c.offer) {
        // A rejected line must leave nothing behind, not even a partial offer.
        EXPECT_TRUE(offers.empty());
        return;
    }
    // ASSERT rather than EXPECT, because offers[0] below would be out of range if nothing was
    // read.
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].m_strDepTime, c.offer->depTime);
    EXPECT_EQ(offers[0].m_strArrTime, c.offer->arrTime);
    EXPECT_EQ(offers[0].m_strFlightNo, c.offer->flightNo);
    EXPECT_EQ(offers[0].m_strPrice, c.offer->price);
    // The line carries no aircraft piece, so the plane type stays empty.
    EXPECT_EQ(offers[0].m_strPlaneType, "");
    // The company comes from the site itself, not from any cell.
    EXPECT_EQ(offers[0].m_strCompany, "深圳航空");
}

// In the label case only the label numbered like the table (07 for tableFlightInfo07) gives the
// price, so "￥1" from label 000 is not taken. The last case uses table 10, which lies past the ten
// numbered tables the parser reads.
INSTANTIATE_TEST_SUITE_P(Cases, ShenzhenLine,
    ::testing::Values(CTableCase { "FareWithPointZero", "tableFlightInfo00",
                          u8"<td class=\"sy\">起飞:08:00</td><td class=\"sy\">到达:10:30</td>"
                          u8"<td><span class=\"sy\">ZH9101</span><span class=\"yt\">1130.0</span></td>",
                          CLine { "08:00", "10:30", "ZH9101", "1130" } },
        CTableCase { "OnlinePriceLabelOfTheTablesNumber", "tableFlightInfo07",
            u8"<td class=\"sy\">起飞:08:00</td><td class=\"sy\">到达:10:30</td>"
            u8"<td><span class=\"sy\">ZH9101</span><label id=\"Price000online\">￥1</label>"
            u8"<label id=\"Price070online\">￥1130</label></td>",
            CLine { "08:00", "10:30", "ZH9101", "1130" } },
        // A third "sy" cell shifts the pieces: the flight number becomes the
        // price, which is no price, so the offer is dropped.
        CTableCase { "ThirdTimeCellShiftsThePieces", "tableFlightInfo00",
            u8"<td class=\"sy\">起飞:08:00</td><td class=\"sy\">到达:10:30</td><td class=\"sy\">CTU</td>"
            u8"<td><span class=\"sy\">ZH9101</span><span class=\"yt\">1130.0</span></td>",
            std::nullopt },
        CTableCase { "EmptyArrivalRejects", "tableFlightInfo00",
            u8"<td class=\"sy\">起飞:08:00</td><td class=\"sy\">到达:</td>"
            u8"<td><span class=\"sy\">ZH9101</span><span class=\"yt\">1130.0</span></td>",
            std::nullopt },
        CTableCase { "ClassMustBeExact", "tableFlightInfo00",
            u8"<td class=\"sy big\">起飞:08:00</td><td class=\"sy\">到达:10:30</td>"
            u8"<td><span class=\"sy\">ZH9101</span><span class=\"yt\">1130.0</span></td>",
            std::nullopt },
        CTableCase { "EleventhTableNotRead", "tableFlightInfo10",
            u8"<td class=\"sy\">起飞:08:00</td><td class=\"sy\">到达:10:30</td>"
            u8"<td><span class=\"sy\">ZH9101</span><span class=\"yt\">1130.0</span></td>",
            std::nullopt }),
    [](const ::testing::TestParamInfo<CTableCase>& info) { return std::string(info.param.name); });
