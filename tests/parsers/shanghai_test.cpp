// SPDX-License-Identifier: GPL-3.0-or-later
// 上海航空 cleans the price cell to its ASCII figures and takes the figure
// after a discount; these cases are the cell texts the site writes.
#include "agent_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A result table with one flight row whose price cell holds `priceCell`
// (UTF-8 markup).
std::string PageWithPriceCell(const std::string& priceCell)
{
    std::string header
        = u8"<tr><td>选择</td><td>航班号</td><td>出发</td><td>到达</td><td>起飞</td><td>到达</td>"
          u8"<td>机型</td><td>经停</td><td>餐食</td><td>舱位</td><td>全价(￥1130)</td><td>票价</td></tr>";
    std::string row
        = u8"<tr><td></td><td>FM9102</td><td>北京首都</td><td>上海虹桥</td><td>07:45</td><td>09:55</td><td>757</td>"
          u8"<td>0</td><td></td><td>Y</td><td></td><td>"
        + priceCell + "</td></tr>";
    return "<html><body><table id=\"dtgQuery\">" + header + row + "</table></body></html>";
}

} // namespace

TEST(ShanghaiParser, PriceCellGivesThePrice)
{
    struct {
        const char* name;
        const char* cell; // UTF-8
        const char* price; // GBK
    } const cases[] = {
        { "discount, one character, line break, price", u8"9.5折<br>830", "830" },
        { "the same with the yuan sign", u8"9.5折<br>￥830", "830" },
        { "a whole-number discount", u8"7折 790", "790" },
        { "the price alone", "830", "830" },
        { "the sign and a blank before the price", u8"￥ 750", "750" },
        // The figure is no discount (not below 10), so it is the price; the
        // words on their own line are not part of it.
        { "price, line break, two characters", u8"1130<br>全价", "1130" },
        { "price, line break, words, line break", u8"1130<br>全价<br>", "1130" },
        // One figure with words straight after it: the cleaned text, words
        // included, which is no price and is dropped ("").
        { "a figure followed directly by Chinese", u8"830起", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAgentPageResult result = ParseAgentPage("上海航空", PageWithPriceCell(c.cell).c_str());
        if (!*c.price) {
            EXPECT_TRUE(result.m_offers.empty());
            EXPECT_EQ(result.m_nUnreadable, 1);
            continue;
        }
        ASSERT_EQ(result.m_offers.size(), 1u);
        EXPECT_EQ(result.m_offers[0].m_strPrice, c.price);
        EXPECT_EQ(result.m_offers[0].m_strDepPlace, "北京首都");
    }
}
