// SPDX-License-Identifier: GPL-3.0-or-later
// 春秋航空 picks one option per flight by the integer value of price1; these
// cases walk the orders and texts of the options.
#include "agent_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct CSpringOffer {
    const char* flightNo;
    const char* price;
    const char* depTime; // tells which option was chosen
};

struct CSpringCase {
    const char* name;
    std::string inputs; // UTF-8 markup inside the page's body
    std::vector<CSpringOffer> offers;
    int unreadable = 0; // offers dropped for a price that is no price
};

std::string Option(const char* flight, const char* price, const char* depTime)
{
    return std::string("<input name=\"FLIGHTID1A\" flight_no=\"") + flight + "\" price1=\"" + price + "\" FLY_TIME1=\""
        + depTime
        + "\" ARRIVE_TIME1=\"23:00\" PLANEMODEL1=\"320\" FLY_AIRPORT1=\"A\" "
          "ARRIVE_AIRPORT1=\"B\">";
}

} // namespace

TEST(SpringParser, ChoosesTheCheapestOptionPerFlight)
{
    const std::vector<CSpringCase> cases = {
        { "equal prices keep the first option",
            Option("9C8801", "900", "08:01") + Option("9C8801", "620", "08:02") + Option("9C8801", "620", "08:03"),
            { { "9C8801", "620", "08:02" } } },
        // A price that is no price never hides the flight's fare.
        { "a sound price replaces an earlier one that is no number",
            Option("9C8802", "price", "08:01") + Option("9C8802", "500", "08:02"), { { "9C8802", "500", "08:02" } } },
        { "a later option that is no number never replaces a sound price",
            Option("9C8803", "500", "08:01") + Option("9C8803", "n/a", "08:02"), { { "9C8803", "500", "08:01" } } },
        // The shared append step drops a flight none of whose options has a price.
        { "a flight without a sound price is counted unreadable",
            Option("9C8806", "售完", "08:01") + Option("9C8806", "n/a", "08:02"), {}, 1 },
        { "interleaved flights come in order of first appearance",
            Option("9C8805", "400", "08:01") + Option("9C8804", "100", "08:02") + Option("9C8805", "300", "08:03"),
            { { "9C8805", "300", "08:03" }, { "9C8804", "100", "08:02" } } },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const std::string html = "<html><body><form>" + cases[i].inputs + "</form></body></html>";
        CAgentPageResult result = ParseAgentPage("春秋航空", html.c_str());
        ASSERT_EQ(result.m_offers.size(), cases[i].offers.size());
        EXPECT_EQ(result.m_nCount, static_cast<int>(cases[i].offers.size()));
        EXPECT_EQ(result.m_nUnreadable, cases[i].unreadable);
        for (size_t n = 0; n < cases[i].offers.size(); ++n) {
            EXPECT_EQ(result.m_offers[n].m_strFlightNo, cases[i].offers[n].flightNo);
            EXPECT_EQ(result.m_offers[n].m_strPrice, cases[i].offers[n].price);
            EXPECT_EQ(result.m_offers[n].m_strDepTime, cases[i].offers[n].depTime);
        }
    }
}

// No acceptance test: an option with nothing but the name still reaches the
// shared append step, which drops it for its missing price.
TEST(SpringParser, OptionWithoutAttributesIsDroppedForItsPrice)
{
    CAgentPageResult result = ParseAgentPage("春秋航空", "<html><body><input name=\"FLIGHTID1A\"></body></html>");
    EXPECT_TRUE(result.m_offers.empty());
    EXPECT_EQ(result.m_nCount, 0);
    EXPECT_EQ(result.m_nUnreadable, 1);
}

TEST(SpringParser, NoDocumentCountsTheSiteAsAnswered)
{
    CAgentPageResult result = ParseAgentPage("春秋航空", nullptr);
    EXPECT_TRUE(result.m_offers.empty());
    EXPECT_EQ(result.m_nCount, 0);
}
