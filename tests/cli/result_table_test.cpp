// SPDX-License-Identifier: GPL-3.0-or-later
// What a person reads: the tables of `--format table`, the outcome words, and
// the progress line rewritten in place on a terminal. Record fields are GBK
// (this file is compiled for GBK); what is printed is UTF-8 (u8 literals).
#include "cli/result_table.h"
#include "cli/search_progress.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

using namespace cli;

TEST(ResultTable, OutcomesInTheChipsWords)
{
    const struct {
        SiteState state;
        const char* detail;
        const char* words;
    } cases[] = {
        { SiteState::None, "", u8"无航班" },
        { SiteState::TimedOut, "", u8"超时" },
        { SiteState::Failed, "HTTP 500", u8"失败：网站出错（HTTP 500）" },
        { SiteState::Failed, "connection reset", u8"失败：连接被重置" },
        { SiteState::Failed, "neutral page unavailable: connection reset", u8"失败：中转页面无法打开：连接被重置" },
        { SiteState::Failed, "unreadable prices: 3", u8"失败：3 个价格无法识别" },
        { SiteState::Failed, "connection timed out", u8"失败：连接超时" },
        { SiteState::Failed, "page larger than 64 MB", u8"失败：页面超过 64 MB" },
        { SiteState::Failed, "browser page crashed", u8"失败：浏览器页面崩溃" },
        { SiteState::Failed, "", u8"失败" },
        { SiteState::Stopped, "", u8"已停止" },
        // The command line says what to do about it.
        { SiteState::Blocked, "verification required", u8"需验证：请在云翼宝窗口中完成验证" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(OutcomeWordsUtf8(CSiteOutcome(c.state, 0, 0, c.detail)), c.words) << c.detail;
    EXPECT_EQ(OutcomeWordsUtf8(CSiteOutcome(SiteState::Offers, 12)), u8"12 个报价");
}

TEST(ResultTable, SearchTableHasAHeaderFullAirlineNamesAndOneLanguage)
{
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", "2030-01-02", "ALL");
    auto offer = [](const char* flight, const char* company, const char* price, const char* agent) {
        CTicketInfo o;
        o.m_strFlightNo = flight;
        o.m_strCompany = company;
        o.m_strPrice = price;
        o.m_strAgent = agent;
        o.m_strDepTime = "08:00";
        o.m_strArrTime = "10:10";
        o.m_strDepPlace = "北京";
        o.m_strArrPlace = "上海浦东";
        return o;
    };
    record.m_listTickets.AddTail(offer("HU7601", "海航", "900", "携程"));
    record.m_listTickets.AddTail(offer("CA1501", "中国国航", "680", ""));
    record.m_listTickets.AddTail(offer("MU5101", "东方航空", "0", "")); // no price: not a row
    CTicketInfo late = offer("CA1108", "中国国航", "700", "");
    late.m_strDepTime = "22:10";
    late.m_strArrTime = "00:05"; // lands the next day
    record.m_listTickets.AddTail(late);
    record.m_strMinPrice = "680";
    record.m_strAgentMinPrice = "900";
    ASSERT_FALSE(record.m_siteOutcome.empty());
    record.m_siteOutcome[0] = { SiteState::TimedOut, 0, 30.0, "" };
    record.m_siteOutcome[1] = { SiteState::Failed, 0, 1.25, "connection reset" };

    std::ostringstream out;
    PrintSearchTable(out, { record });
    const std::string text = out.str();
    // Out of the macro: its text of the expression is GBK, which has no ¥.
    const std::string summary = u8"北京 PEK → 上海 SHA  2030-01-02   最低价 ¥680   代理最低价 ¥900";
    EXPECT_NE(text.find(summary), std::string::npos) << text;
    const size_t header = text.find(u8"航班  ");
    ASSERT_NE(header, std::string::npos) << text;
    EXPECT_NE(text.find(u8"航空公司", header), std::string::npos);
    // Cheapest first, the short name written out, places as airports.
    const size_t ca = text.find("CA1501"), hu = text.find("HU7601");
    ASSERT_TRUE(ca != std::string::npos && hu != std::string::npos) << text;
    EXPECT_LT(ca, hu);
    EXPECT_NE(text.find(u8"海南航空", hu), std::string::npos) << text;
    EXPECT_EQ(text.find(u8"海航 "), std::string::npos) << text;
    EXPECT_NE(text.find(u8"上海浦东机场"), std::string::npos) << text;
    EXPECT_EQ(text.find("MU5101"), std::string::npos);
    EXPECT_NE(text.find("00:05+1"), std::string::npos) << text;
    EXPECT_EQ(text.find("10:10+1"), std::string::npos) << text;
    EXPECT_NE(text.find(u8"超时"), std::string::npos);
    EXPECT_NE(text.find(u8"失败：连接被重置"), std::string::npos);
    for (const char* english : { "timedOut", "failed", "answered", "none", "lowest" })
        EXPECT_EQ(text.find(english), std::string::npos) << english << " in\n" << text;
    // The columns line up on a terminal: the prices (aligned right) end in the same column.
    auto priceEnd = [&text](const char* flight, const char* price) {
        const size_t start = text.rfind('\n', text.find(flight)) + 1;
        const size_t at = text.find(price, start);
        return DisplayColumns(text.substr(start, at + 3 - start));
    };
    EXPECT_EQ(priceEnd("CA1501", " 680"), priceEnd("HU7601", " 900")) << text;
}

TEST(SearchProgress, StatusLineSaysProgressLowestAndWhoIsAwaitedWithinTheWidth)
{
    ProgressState s;
    s.nAnswered = 5;
    s.nTotal = 16;
    s.nLowest = 680;
    s.strWaiting = u8"东方航空";
    s.nWaiting = 3;
    s.nSeconds = 12;
    const std::string line = StatusLineText(s, 200);
    const std::string expected = u8"已答 5/16  31%  最低 ¥680  等待 东方航空 等 3 个网站  12 秒";
    EXPECT_EQ(line, expected);
    for (size_t width : { 10u, 21u, 40u }) {
        const std::string cut = StatusLineText(s, width);
        EXPECT_LT(DisplayColumns(cut), width) << cut;
        EXPECT_EQ(line.rfind(cut, 0), 0u) << cut;
    }
    EXPECT_EQ(StatusLineText(ProgressState(), 200), u8"已答 0/0  0%  最低 —  0 秒");
}
