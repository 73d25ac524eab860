// SPDX-License-Identifier: GPL-3.0-or-later
// 吉祥航空 takes the lowest eleventh field among a flight's fare records.
#include "agent_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A fare record with `price` as its eleventh field.
std::string FareInput(const std::string& price)
{
    return "<input type=\"radio\" value=\"HO1252,PEK,SHA,20090627,0730,0940,320,Y,100,1," + price + ",0,ADT\">";
}

// The form "form1" with three lead rows and one flight row per fare cell.
std::string Form(const std::vector<std::string>& fareCells)
{
    std::string rows = "<tr><td>route</td></tr><tr><th>head</th></tr><tr><td></td></tr>";
    for (const std::string& cell : fareCells)
        rows += "<tr><td>HO1252</td><td>320</td><td>07:30</td><td>09:40</td><td>0</td><td>" + cell
            + "</td></tr><tr><td>rules</td></tr>";
    return "<form name=\"form1\"><table>" + rows + "</table></form>";
}

std::vector<std::string> Prices(const CAgentPageResult& result)
{
    std::vector<std::string> prices;
    for (const CTicketInfo& offer : result.m_offers)
        prices.push_back(offer.m_strPrice);
    return prices;
}

} // namespace

TEST(JuneyaoParser, FareCellGivesTheLowestPrice)
{
    struct {
        const char* name;
        std::vector<std::string> prices; // eleventh fields, one record each
        const char* expected;
    } const cases[] = {
        { "two fares", { "830", "590" }, "590" },
        { "equal values keep the earlier text, read as a price", { "0590", "590" }, "590" },
        // A record whose price field is empty says nothing about the price.
        { "an empty field first", { "", "720", "650" }, "650" },
        { "an empty field later", { "720", "" }, "720" },
        // Without a fare the price stays "0": an offer without a price.
        { "only empty fields", { "", "" }, "0" },
        { "no fare records", {}, "0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cell;
        for (const std::string& price : c.prices)
            cell += FareInput(price);
        CAgentPageResult result
            = ParseAgentPage("吉祥航空", ("<html><body>" + Form({ cell }) + "</body></html>").c_str());
        EXPECT_EQ(Prices(result), std::vector<std::string> { c.expected });
        EXPECT_EQ(result.m_nUnreadable, 0);
    }
}

TEST(JuneyaoParser, ReadsEveryFormNamedForm1AndSkipsShortRecords)
{
    const std::string shortRecord = "<input value=\"HO1252,PEK,SHA,20090627,0730,0940,320,R,30,1,99\">";
    const std::string html = "<html><body>" + Form({ FareInput("830") })
        + "<form name=\"form2\"><table><tr><td></td></tr></table></form>"
        + Form({ shortRecord + FareInput("700"), FareInput("650") }) + "</body></html>";
    CAgentPageResult result = ParseAgentPage("吉祥航空", html.c_str());
    EXPECT_EQ(Prices(result), (std::vector<std::string> { "830", "700", "650" }));
    EXPECT_EQ(result.m_nCount, 3);
    ASSERT_FALSE(result.m_offers.empty());
    EXPECT_EQ(result.m_offers[0].m_strDepPlace, "北京");
}
