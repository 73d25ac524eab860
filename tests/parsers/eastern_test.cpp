// SPDX-License-Identifier: GPL-3.0-or-later
// 东方航空 reads economy blocks and member-fare blocks in two passes and
// merges them; these cases walk the fare cells, the times and the merge.
#include "agent_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One flight block; `cells` are UTF-8 TD contents after the radio button.
std::string Block(const std::string& flight, const std::string& dep, const std::vector<std::string>& cells)
{
    std::string block = "<table class=\"login_border\"><tr><td><input type=\"radio\" value=\"2009-06-27|Y|" + flight
        + "|PEK|SHA|" + dep + "|9:10|320\"></td>";
    for (const std::string& cell : cells)
        block += "<td>" + cell + "</td>";
    return block + "</tr></table>";
}

CAgentPageResult Parse(const std::string& body)
{
    return ParseAgentPage("东方航空", ("<html><body>" + body + "</body></html>").c_str());
}

} // namespace

TEST(EasternParser, FareCellsOfAnEconomyBlock)
{
    struct {
        const char* name;
        std::vector<std::string> cells; // UTF-8
        const char* price; // GBK; nullptr: the block is dropped
    } const cases[] = {
        { "member price", { u8"经济舱", u8"会员价：680元" }, "680" },
        { "list price with a blank", { u8"经济舱", u8"原价：1130 元" }, "1130" },
        { "both labels in one cell are ignored", { u8"经济舱", u8"会员价：680元 原价：1130元" }, nullptr },
        { "no fare cell", { u8"经济舱", u8"已售完" }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAgentPageResult result = Parse(Block("MU5101", "8:30", c.cells));
        if (!c.price) {
            EXPECT_TRUE(result.m_offers.empty());
            continue;
        }
        ASSERT_EQ(result.m_offers.size(), 1u);
        EXPECT_EQ(result.m_offers[0].m_strPrice, c.price);
    }
}

TEST(EasternParser, OneDigitHoursGetALeadingZero)
{
    CAgentPageResult result = Parse(Block("MU5101", "8:30", { u8"经济舱", u8"原价：1130 元" })
        + Block("MU5103", "18:30", { u8"经济舱", u8"原价：1130 元" }));
    ASSERT_EQ(result.m_offers.size(), 2u);
    EXPECT_EQ(result.m_offers[0].m_strDepTime, "08:30");
    EXPECT_EQ(result.m_offers[0].m_strArrTime, "09:10");
    EXPECT_EQ(result.m_offers[1].m_strDepTime, "18:30");
}

// A member fare replaces the economy fare even when it is dearer, and its
// flight goes to the end; the member pass ignores list prices.
TEST(EasternParser, MemberFareReplacesAndMovesTheFlight)
{
    CAgentPageResult result = Parse(Block("MU5101", "7:00", { u8"经济舱", u8"原价：500 元" })
        + Block("MU5103", "8:00", { u8"经济舱", u8"原价：700 元" })
        + Block("MU5101", "7:00", { u8"如意行", u8"会员价：600元", u8"原价：400元" }));
    ASSERT_EQ(result.m_offers.size(), 2u);
    EXPECT_EQ(result.m_offers[0].m_strFlightNo, "MU5103");
    EXPECT_EQ(result.m_offers[1].m_strFlightNo, "MU5101");
    EXPECT_EQ(result.m_offers[1].m_strPrice, "600");
    EXPECT_EQ(result.m_nCount, 2);
}
