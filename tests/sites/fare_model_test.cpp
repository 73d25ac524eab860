// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gbk.h"
#include "sites/fare_model.h"
#include "sites/offer_generator.h"
#include "sites/price_shift.h"
#include "sites/simulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>

namespace {

long Day(const char* date)
{
    long day = 0;
    EXPECT_TRUE(COfferGenerator::ParseDate(date, &day)) << date;
    return day;
}

TEST(FareModel, DemandFollowsWeekdayAdvanceAndHolidays)
{
    // Each case (its reason in UTF-8 for the message): a departure that must sell dearer than another; the days
    // ahead are counted from each one's own today.
    struct Trip {
        const char* date;
        const char* today;
    };
    struct Case {
        const char* why;
        Trip dearer;
        Trip cheaper;
    };
    const Case cases[] = {
        { "Friday over Tuesday", { "2027-03-12", "2027-01-05" }, { "2027-03-09", "2027-01-05" } },
        { "Sunday over Wednesday", { "2027-03-14", "2027-01-05" }, { "2027-03-10", "2027-01-05" } },
        { "the last week over far ahead", { "2027-03-10", "2027-03-05" }, { "2027-03-10", "2027-01-10" } },
        { "a week ahead over six", { "2027-03-10", "2027-03-03" }, { "2027-03-10", "2027-01-27" } },
        { "the last two days over the rest of the week", { "2027-03-10", "2027-03-09" },
            { "2027-03-10", "2027-03-06" } },
        { "departure day over three weeks ahead", { "2027-03-10", "2027-03-10" }, { "2027-03-10", "2027-02-17" } },
        { u8"元旦 over a Friday after it", { "2027-01-01", "2026-11-01" }, { "2027-01-15", "2026-11-15" } },
        { u8"the eve of 元旦 over a Thursday after it", { "2026-12-31", "2026-11-01" },
            { "2027-01-14", "2026-11-15" } },
        { u8"the eve of 春节 2027 over a Thursday a month on", { "2027-02-04", "2026-12-01" },
            { "2027-03-04", "2026-12-29" } },
        { u8"春节 2027 over a Saturday a month on", { "2027-02-06", "2026-12-01" }, { "2027-03-06", "2026-12-29" } },
        { u8"春节 2026 over a Tuesday a month on", { "2026-02-17", "2025-12-01" }, { "2026-03-17", "2025-12-29" } },
        { u8"the eve of 国庆 over a Thursday before", { "2027-09-30", "2027-07-01" }, { "2027-09-16", "2027-06-17" } },
        { u8"国庆 over a Friday after it", { "2027-10-01", "2027-07-01" }, { "2027-10-15", "2027-07-15" } },
        { u8"春运: nearer 春节 dearer", { "2027-02-03", "2026-12-01" }, { "2027-01-25", "2026-11-22" } },
    };
    for (const Case& c : cases) {
        EXPECT_GT(DemandPerMille(Day(c.dearer.date), Day(c.dearer.today)),
            DemandPerMille(Day(c.cheaper.date), Day(c.cheaper.today)))
            << c.why;
    }
    // Ordinary days carry no holiday, and a date already past no advance effect.
    for (const char* date : { "2027-03-10", "2027-06-15", "2027-11-20", "2026-12-20" })
        EXPECT_EQ(HolidayPerMille(Day(date)), 1000) << date;
    EXPECT_EQ(AdvancePerMille(-1), 1000);
    EXPECT_EQ(AdvancePerMille(-3000), 1000);
}

TEST(FareModel, CivilDatesRoundTripAndSitesHaveTheirLevel)
{
    for (long day = Day("1999-12-25"); day < Day("2030-01-10"); day += 17) {
        int y = 0, m = 0, d = 0;
        CivilDate(day, &y, &m, &d);
        EXPECT_EQ(CivilDayNumber(y, m, d), day);
    }
    EXPECT_EQ(CivilDayNumber(2027, 2, 6), Day("2027-02-06"));
    // Within a few percent of each other.
    for (const char* site : { "携程", "艺龙", "东方航空", "春秋航空" }) {
        const int level = SitePerMille(site);
        EXPECT_GE(level, 985) << Utf8FromGbk(site);
        EXPECT_LE(level, 1015) << Utf8FromGbk(site);
    }
    EXPECT_EQ(ScalePercent(40, 1000), 40);
    EXPECT_EQ(ScalePercent(40, 500), kFloorPercent);
    EXPECT_EQ(ScalePercent(80, 2000), kFullPercent);
    EXPECT_EQ(ScalePercent(80, 2000, 99), 99);
    EXPECT_EQ(ScalePercent(45, 1011), 45);
    EXPECT_EQ(ScalePercent(45, 1012), 46);
}

COfferQuery BeijingShanghai(long day)
{
    int y = 0, m = 0, d = 0;
    CivilDate(day, &y, &m, &d);
    char date[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", y, m, d);
    return { "PEK", "SHA", date, "", true };
}
// The median cheapest fare of the route's flights, as a share of the full
// fare: a flight sold out of its discounts now and then does not move it.
int MedianPercent(const std::vector<CGeneratedFlight>& flights)
{
    std::vector<int> percents;
    for (const CGeneratedFlight& f : flights)
        percents.push_back(f.Cheapest().m_nPercent);
    if (percents.empty())
        return 0;
    std::nth_element(percents.begin(), percents.begin() + percents.size() / 2, percents.end());
    return percents[percents.size() / 2];
}
// The lowest fare either agent sells on the day.
int AgentLowest(const COfferGenerator& generator, long day)
{
    int lowest = 1 << 30;
    for (const char* agent : { "携程", "艺龙" })
        for (const CGeneratedFlight& f : generator.FindAgentFlights(BeijingShanghai(day), agent))
            lowest = std::min(lowest, f.Cheapest().m_nPrice);
    return lowest;
}

TEST(FareModel, TodayIsTheSystemDateUnlessTheSimulatorIsToldOne)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    const long system = CivilDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // Around midnight the clock may have moved on between the two readings.
    const long today = COfferGenerator().Today();
    EXPECT_TRUE(today == system || today == system + 1) << today << " against " << system;

    CSimulatorOptions options;
    options.m_strToday = "2026-12-15";
    CSiteSimulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    EXPECT_EQ(simulator.Offers().Today(), Day("2026-12-15"));
}

// The built-in data with today pinned, so that no price here moves with the calendar.
class PinnedGenerator : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_generator = new COfferGenerator();
        s_generator->SetToday(Day("2026-12-15"));
    }
    static void TearDownTestSuite() { delete s_generator; }

    static COfferGenerator* s_generator;
};
COfferGenerator* PinnedGenerator::s_generator = nullptr;

TEST_F(PinnedGenerator, RouteFaresFollowTheDemand)
{
    const long today = s_generator->Today();
    EXPECT_EQ(today, Day("2026-12-15"));
    auto median = [](const char* date) { return MedianPercent(s_generator->FindFlights(BeijingShanghai(Day(date)))); };
    // Friday against the Tuesday of the same week, far ahead.
    EXPECT_GT(median("2027-03-12"), median("2027-03-09") * 11 / 10);
    // Tomorrow against a Wednesday five weeks on.
    EXPECT_GT(median("2026-12-16"), median("2027-01-20") * 13 / 10);
    // The eve of 春节 against a Thursday after it.
    EXPECT_GT(median("2027-02-04"), median("2027-03-04") * 13 / 10);
}

TEST_F(PinnedGenerator, EveryFareStaysWithinTheRuleAndTheShiftComesOnTop)
{
    // Tomorrow (dearest), around 元旦 and 春节, and far ahead (cheapest).
    for (const char* date : { "2026-12-16", "2026-12-31", "2027-01-01", "2027-02-05", "2027-03-09", "2027-05-11" }) {
        SCOPED_TRACE(date);
        const COfferQuery query = BeijingShanghai(Day(date));
        for (const char* site : { "", "携程", "艺龙" }) {
            const std::string agent = site;
            const auto flights
                = agent.empty() ? s_generator->FindFlights(query) : s_generator->FindAgentFlights(query, agent);
            ASSERT_FALSE(flights.empty());
            for (const CGeneratedFlight& f : flights) {
                for (const CGeneratedFare& fare : f.m_listFares) {
                    EXPECT_EQ(fare.m_nPrice % 10, 0);
                    EXPECT_NEAR(fare.m_nPrice, f.m_nFullPrice * fare.m_nPercent / 100.0, 5.0) << f.m_strFlightNo;
                    if (fare.m_bFirst)
                        continue;
                    EXPECT_GE(fare.m_nPercent, kFloorPercent) << f.m_strFlightNo;
                    EXPECT_LE(fare.m_nPrice, f.m_nFullPrice) << f.m_strFlightNo;
                }
                // Dearest first, each class dearer than the next.
                for (size_t n = 1; n < f.m_listFares.size(); ++n)
                    EXPECT_LT(f.m_listFares[n].m_nPercent, f.m_listFares[n - 1].m_nPercent) << f.m_strFlightNo;
            }
            const auto shifted = agent.empty() ? CSiteOffers(*s_generator, -100).FindFlights(query)
                                               : CSiteOffers(*s_generator, -100).FindAgentFlights(query, agent);
            ASSERT_EQ(shifted.size(), flights.size());
            for (size_t i = 0; i < flights.size(); ++i)
                EXPECT_EQ(
                    shifted[i].Cheapest().m_nPrice, std::max(kLowestShiftedFare, flights[i].Cheapest().m_nPrice - 100));
        }
    }
}

TEST_F(PinnedGenerator, SitesDifferAndTodayMovesOnlyNearDates)
{
    const COfferQuery query = BeijingShanghai(Day("2027-01-20"));
    const auto ctrip = s_generator->FindAgentFlights(query, "携程");
    const auto elong = s_generator->FindAgentFlights(query, "艺龙");
    ASSERT_EQ(ctrip.size(), elong.size());
    size_t differ = 0;
    for (size_t i = 0; i < ctrip.size(); ++i)
        differ += ctrip[i].Cheapest().m_nPrice != elong[i].Cheapest().m_nPrice;
    EXPECT_GT(differ * 2, ctrip.size()) << "the two agents sell most flights at prices of their own";

    // Another generator pinned to the same day sells the same; a week later
    // the same departure, now in its last week, sells dearer.
    COfferGenerator same, later;
    same.SetToday(Day("2026-12-15"));
    later.SetToday(Day("2027-01-15"));
    const auto again = same.FindAgentFlights(query, "携程");
    const auto near = later.FindAgentFlights(query, "携程");
    ASSERT_EQ(again.size(), ctrip.size());
    for (size_t i = 0; i < ctrip.size(); ++i)
        EXPECT_EQ(again[i].Cheapest().m_nPrice, ctrip[i].Cheapest().m_nPrice);
    EXPECT_GT(MedianPercent(near), MedianPercent(ctrip) * 12 / 10);
}

// A month scanned from tomorrow no longer finds the same lowest agent fare
// on most days, whatever day the scan is made: every ninth day of a year, so
// that each weekday and each holiday is among the todays.
TEST(FareModelScan, ThirtyDaysFromTomorrowRarelyShareTheLowest)
{
    COfferGenerator generator;
    for (long today = Day("2026-11-03"); today < Day("2027-11-03"); today += 9) {
        generator.SetToday(today);
        std::vector<int> lowest;
        for (long day = today + 1; day <= today + 30; ++day)
            lowest.push_back(AgentLowest(generator, day));
        const int month = *std::min_element(lowest.begin(), lowest.end());
        const long atLowest = std::count(lowest.begin(), lowest.end(), month);
        int y = 0, m = 0, d = 0;
        CivilDate(today, &y, &m, &d);
        EXPECT_LE(atLowest, 5) << "today " << y << "-" << m << "-" << d << ": " << month;
        // And the month is not flat: its dearest day is well above its cheapest.
        EXPECT_GT(*std::max_element(lowest.begin(), lowest.end()), month * 13 / 10);
    }
}

} // namespace
