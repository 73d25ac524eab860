// SPDX-License-Identifier: GPL-3.0-or-later
// The choice of a flight's cheapest fare class, shared by every parser that
// reads several classes of one flight.
#include "parsers/found_list.h"

#include <gtest/gtest.h>

TEST(CheapestClass, SoundPricesWinAndTheSitesOrderHoldsBetweenThem)
{
    const struct {
        const char* candidate;
        const char* current;
        bool replaces;
    } cases[] = {
        { "650", "980", true },
        { "980", "650", false },
        { "650", "650", false }, // among equal fares the first stays
        { "650", "0650", false },
        { "990", "1,130", true }, // separators read as the price rule reads them
        { "1,130", "990", false },
        { "650", "售完", true }, // a sound price always replaces an unsound one
        { "650", "0", true },
        { "650", "", true },
        { "售完", "650", false }, // an unsound one never replaces anything
        { "0", "650", false },
        { "", "650", false },
        { "售完", "0", false },
        { "0", "售完", false },
        { "100000", "650", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsCheaperClass(c.candidate, c.current), c.replaces) << c.candidate << " over " << c.current;
}

TEST(CheapestClass, MergeMovesAReplacedFlightToTheEnd)
{
    auto offer = [](const char* flight, const char* price) {
        CTicketInfo o;
        o.m_strFlightNo = flight;
        o.m_strPrice = price;
        return o;
    };
    CFoundList found;
    for (const CTicketInfo& o : { offer("SC1152", "售完"), offer("SC4651", "980"), offer("SC4651", "售完"),
             offer("SC1152", "800"), offer("SC4651", "980"), offer("SC1152", "售完") })
        MergeCheapestPerFlight(found, o);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].m_strFlightNo, "SC4651");
    EXPECT_EQ(found[0].m_strPrice, "980");
    EXPECT_EQ(found[1].m_strFlightNo, "SC1152");
    EXPECT_EQ(found[1].m_strPrice, "800");
}
