// SPDX-License-Identifier: GPL-3.0-or-later
// CSV rows of offers: quoting, the columns and the discount.
#include "presentation/offer_csv.h"

#include <gtest/gtest.h>

// A field is quoted only when it holds a comma, a double quote, a CR or an LF; inner quotes are
// doubled, and empty or non-ASCII text passes as it is.
TEST(OfferCsv, QuotesOnlyWhatNeedsIt)
{
    const std::pair<std::string, std::string> cases[] = {
        { "", "" },
        { "MU5101", "MU5101" },
        { u8"上海虹桥", u8"上海虹桥" },
        { "a,b", "\"a,b\"" },
        { "say \"hi\"", "\"say \"\"hi\"\"\"" },
        { "line\nbreak", "\"line\nbreak\"" },
        { "cr\rlf", "\"cr\rlf\"" },
        { "\"", "\"\"\"\"" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CsvField(in), out) << in;
    // Fields are joined by commas and the line ends with CRLF; an empty last field leaves a
    // trailing comma.
    EXPECT_EQ(CsvLine({ "a", "b,c", "" }), "a,\"b,c\",\r\n");
}

TEST(OfferCsv, CellsInColumnOrderWithDiscount)
{
    CTicketInfo o;
    o.m_strFlightNo = "MU5101";
    o.m_strPlaneType = "333";
    o.m_strCompany = "东航";
    o.m_strDepTime = "07:00";
    o.m_strArrTime = "09:10";
    o.m_strPrice = "510";
    o.m_strDepCode = "PEK";
    o.m_strArrCode = "SHA";
    o.m_strDepPlace = "北京首都";
    // The comma in the arrival place stays raw in the cell; quoting happens only when CsvLine
    // builds the line.
    o.m_strArrPlace = "上海虹桥, T2";
    o.m_strDate = "2026-12-20";
    o.m_strAgent = "携程";
    // The site is passed separately and comes before the offer's agent; the discount 510 / 1130 ×
    // 10 ≈ 4.51 is printed as "4.5".
    const auto cells = OfferCsvCells(o, "携程", "1130");
    ASSERT_EQ(cells.size(), OfferCsvColumns().size());
    const std::vector<std::string> want = { "2026-12-20", "PEK", "SHA", u8"携程", u8"携程", "MU5101", u8"东航", "07:00",
        "09:10", u8"北京首都", u8"上海虹桥, T2", "333", "510", "4.5" };
    EXPECT_EQ(cells, want);
    // A full fare of "0" gives "-" instead of a discount, as does an offer whose price is "0".
    EXPECT_EQ(OfferCsvCells(o, "携程", "0").back(), "-");
    o.m_strPrice = "0"; // no price: nothing to compare with the full fare
    EXPECT_EQ(OfferCsvCells(o, "携程", "1130").back(), "-");
    // The header names the columns in the order the cells are produced, ending with discount.
    EXPECT_EQ(CsvLine(OfferCsvColumns()),
        "date,depCode,arrCode,site,agent,flightNo,company,depTime,arrTime,depPlace,arrPlace,planeType,price,"
        "discount\r\n");
}
