// SPDX-License-Identifier: GPL-3.0-or-later
// The one rule that names a flight's airline: the designator first, the
// company text only where the designator is no airline's of the registry.
#include "records/offer_airline.h"

#include <gtest/gtest.h>

TEST(OfferAirline, DesignatorOfAFlightNumber)
{
    const struct {
        const char* flightNo;
        const char* designator;
    } cases[] = {
        { "MU5101", "MU" },
        { "*MU5101", "MU" },
        { "* mu5101", "MU" },
        { "3U8881 代码共享", "3U" },
        { "9C8802", "9C" },
        { "MU 5101", "MU" },
        { "M", "" },
        { "", "" },
        { "12345", "" },
        { "**MU5101", "" },
        { "海南航空", "" },
        { "-U123", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlightDesignator(c.flightNo), c.designator) << c.flightNo;
}

TEST(OfferAirline, TheDesignatorDecidesThenTheCompanyText)
{
    const struct {
        const char* flightNo;
        const char* company;
        const char* name;
        bool known;
    } cases[] = {
        // Full names that hold another airline's short name.
        { "FM9102", "上海航空", "上海航空", true },
        { "HU7601", "海南航空", "海南航空", true },
        // Short names as agents print them, and a designator against the text.
        { "HU7601", "南航", "海南航空", true },
        { "CZ3907", "南航", "南方航空", true },
        { "*GS7001", "天航", "天津航空", true },
        { "FM9106", "东方航空", "上海航空", true },
        // No airline of the registry flies under the designator: the text.
        { "XX1234", "海南航空", "海南航空", true },
        { "XX1234", "国航", "中国国航", true },
        { "XX1234", "天津航", "天津航空", true },
        { "8L9901", "祥鹏", "祥鹏", false },
        { "", "东航", "东方航空", true },
        { "", "携程", "携程", false },
        { "", "", "", false },
    };
    for (const auto& c : cases) {
        const COfferAirline airline = AirlineOf(c.flightNo, c.company);
        EXPECT_EQ(airline.m_strName, c.name) << c.flightNo << " " << c.company;
        EXPECT_EQ(airline.m_pSite != nullptr, c.known) << c.flightNo << " " << c.company;
        if (airline.m_pSite) {
            EXPECT_EQ(airline.m_strName, airline.m_pSite->m_szKey);
        }
    }
}
