// SPDX-License-Identifier: GPL-3.0-or-later
// 海南航空 takes a fare only when it is written with ".0"; the fare row's
// child 6 overwrites child 4, and the special fare only ever lowers a price.
#include "agent_page.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One flight HU7605 with details, a fare row of `fareChildren` (UTF-8 TD
// markup) and, unless null, a special-fare cell.
std::string Page(const std::string& fareChildren, const char* special)
{
    std::string html = u8"<html><body><table><tr><td class=\"zi6\">航班<br>HU7605</td></tr></table>"
                       "<div id=\"showItem2HU7605\"><table>"
                       "<tr><td>0</td><td>1</td><td>2</td><td>3</td><td>738</td></tr>"
                       "<tr><td>5</td><td>6</td><td>07:40</td></tr><tr><td>8</td><td>9</td><td>09:55</td></tr>"
                       "<tr><td>11</td><td>12</td></tr></table></div>"
                       "<table><tr id=\"showItem6HU7605\">"
        + fareChildren + "</tr></table>";
    if (special)
        html += std::string("<table><tr><td id=\"tdSpl_Spl_HU7605\">") + special + "</td></tr></table>";
    return html + "</body></html>";
}

std::string FareRow(const char* child4, const char* child6)
{
    return std::string("<td>0</td><td>1</td><td>2</td><td>3</td><td>") + child4 + "</td><td>5</td><td>" + child6
        + "</td>";
}

} // namespace

TEST(HainanParser, FareRowAndSpecialFare)
{
    struct {
        const char* name;
        std::string fareChildren;
        const char* special; // UTF-8, nullptr: no special-fare cell
        const char* price;
    } const cases[] = {
        { "child 6 wins because it comes later", FareRow("980.0", "1130.0"), nullptr, "1130" },
        { "a fare without .0 is not taken", FareRow("1130.0", "980"), nullptr, "1130" },
        { "neither child has a fare", FareRow("980", "--"), nullptr, "0" },
        { "a fare row of six children", "<td>0</td><td>1</td><td>2</td><td>3</td><td>980.0</td><td>5</td>", nullptr,
            "0" },
        { "a special fare lowers the price", FareRow("1130.0", "980.0"), u8"￥650.0", "650" },
        { "a dearer special fare does not", FareRow("1130.0", "980.0"), u8"￥1200.0", "980" },
        { "a special fare without .0 is not taken", FareRow("1130.0", "980.0"), u8"￥650", "980" },
        { "a price still at 0 is never lowered", FareRow("980", "--"), u8"￥650.0", "0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAgentPageResult result = ParseAgentPage("海南航空", Page(c.fareChildren, c.special).c_str());
        // A flight without a fare keeps the price "0": an offer without a price.
        ASSERT_EQ(result.m_offers.size(), 1u);
        EXPECT_EQ(result.m_nUnreadable, 0);
        EXPECT_EQ(result.m_offers[0].m_strPrice, c.price);
        EXPECT_EQ(result.m_offers[0].m_strPlaneType, "738");
        EXPECT_EQ(result.m_offers[0].m_strDepTime, "07:40");
        EXPECT_EQ(result.m_offers[0].m_strArrTime, "09:55");
    }
}
