// SPDX-License-Identifier: GPL-3.0-or-later
// The offers of `--format table` and of the days table: each flight under its
// own airline, every price read as the pages read it. Record fields are GBK
// (this file is compiled for GBK); what is printed is UTF-8 (u8 literals).
#include "cli/days_table.h"
#include "cli/result_table.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace cli;

namespace {

CTicketInfo Offer(const char* flight, const char* company, const char* price, const char* agent = "")
{
    CTicketInfo o;
    o.m_strFlightNo = flight;
    o.m_strCompany = company;
    o.m_strPrice = price;
    o.m_strAgent = agent;
    o.m_strDepTime = "08:00";
    o.m_strArrTime = "10:10";
    o.m_strDepPlace = "北京";
    o.m_strArrPlace = "上海";
    o.m_strDate = "2030-01-02";
    return o;
}

// The table's line of a flight (UTF-8), "" when it has none.
std::string LineOf(const std::string& table, const std::string& flight)
{
    const size_t at = table.find(flight + " ");
    if (at == std::string::npos)
        return "";
    const size_t start = table.rfind('\n', at) + 1;
    return table.substr(start, table.find('\n', at) - start);
}

} // namespace

// 上海航空 holds 海航 and 海南航空 holds 南航: the company text alone named
// them after other airlines. The flight number's designator decides.
TEST(OfferTable, EachFlightUnderItsOwnAirline)
{
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", "2030-01-02", "ALL");
    const struct {
        CTicketInfo offer;
        const char* airline;
    } cases[] = {
        { Offer("FM9102", "上海航空", "800"), u8"上海航空" },
        { Offer("HU7601", "海南航空", "810"), u8"海南航空" },
        { Offer("HU7603", "海南航空", "820", "艺龙"), u8"海南航空" },
        { Offer("FM9104", "上航", "830", "携程"), u8"上海航空" },
        { Offer("CZ3907", "南航", "840", "携程"), u8"南方航空" },
        { Offer("GS7001", "天航", "850", "携程"), u8"天津航空" },
        // Sold by one airline, flown by another: the flight's own airline.
        { Offer("FM9106", "东方航空", "860"), u8"上海航空" },
        // A designator no site flies under: the short name the agent printed,
        // else the text as it stands.
        { Offer("8L9901", "祥鹏", "870", "携程"), u8"祥鹏" },
        { Offer("XX1234", "国航", "880", "携程"), u8"中国国航" },
    };
    for (const auto& c : cases)
        record.m_listTickets.AddTail(c.offer);
    std::ostringstream out;
    PrintSearchTable(out, { record });
    const std::string table = out.str();
    for (const auto& c : cases) {
        const std::string line = LineOf(table, c.offer.m_strFlightNo);
        EXPECT_NE(line.find(std::string("  ") + c.airline + "  "), std::string::npos) << line << "\n" << table;
    }
}

// Prices are sorted and printed as the pages read them: "1,130" is 1130
// yuan, and a price that is no price is no row.
TEST(OfferTable, PricesAreReadByThePriceRule)
{
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", "2030-01-02", "ALL");
    record.m_listTickets.AddTail(Offer("CA1501", "中国国航", "1,130"));
    record.m_listTickets.AddTail(Offer("MU5101", "东方航空", "990"));
    record.m_listTickets.AddTail(Offer("MU5103", "东方航空", "售完"));
    record.m_listTickets.AddTail(Offer("MU5105", "东方航空", "0"));
    record.m_strMinPrice = "0990";
    record.m_strAgentMinPrice = "abc";
    std::ostringstream out;
    PrintSearchTable(out, { record });
    const std::string table = out.str();
    // Out of the macro: its text of the expression is GBK, which has no ¥.
    const std::string summary = u8"最低价 ¥990   代理最低价 —";
    EXPECT_NE(table.find(summary), std::string::npos) << table;
    const size_t mu = table.find("MU5101"), ca = table.find("CA1501");
    ASSERT_TRUE(mu != std::string::npos && ca != std::string::npos) << table;
    EXPECT_LT(mu, ca) << table;
    EXPECT_NE(LineOf(table, "CA1501").find(" 1130"), std::string::npos) << table;
    EXPECT_EQ(table.find("MU5103"), std::string::npos) << table;
    EXPECT_EQ(table.find("MU5105"), std::string::npos) << table;
}

TEST(DaysTable, CheapestIsReadByThePriceRule)
{
    CFarewiseInfo first("北京", "上海", "PEK", "SHA", "2030-01-02", "ALL");
    first.m_listTickets.AddTail(Offer("CA1501", "国航", "1,130", "携程"));
    first.m_listTickets.AddTail(Offer("MU5101", "东航", "990", "携程"));
    first.m_listTickets.AddTail(Offer("MU5103", "东航", "售完", "携程"));
    first.m_strAgentMinPrice = "990";
    CFarewiseInfo second("北京", "上海", "PEK", "SHA", "2030-01-03", "ALL");
    second.m_listTickets.AddTail(Offer("FM9102", "上航", "5,000", "艺龙"));
    second.m_strAgentMinPrice = "5,000";
    std::ostringstream out;
    PrintDaysTable(out, { first, second });
    const std::string table = out.str();
    const size_t firstLine = table.find("2030-01-02"), secondLine = table.find("2030-01-03");
    ASSERT_TRUE(firstLine != std::string::npos && secondLine != std::string::npos) << table;
    const std::string one = table.substr(firstLine, secondLine - firstLine);
    const std::string two = table.substr(secondLine);
    EXPECT_NE(one.find(u8"携程 MU5101"), std::string::npos) << table;
    EXPECT_NE(one.find(u8"最低"), std::string::npos) << table;
    EXPECT_NE(two.find("5000"), std::string::npos) << table;
    EXPECT_NE(two.find(u8"艺龙 FM9102"), std::string::npos) << table;
}
