// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gbk.h"
#include "sites/offer_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// A small timetable that shows each rule on its own row.
const char kTimetable[] = u8"MU5102,东方航空,北京首都机场,08:00,上海虹桥机场,10:05,1234567,333\r\n"
                          u8"MU5102,东方航空,北京首都机场,08:00,上海虹桥机场,10:05,1234567,763\r\n"
                          u8"CA1519,中国国航,北京首都机场,17:30,上海浦东机场,19:40,1.3.5.7,738\r\n"
                          u8"CZ3907,南方航空,北京南苑机场,07:50,上海虹桥机场,10:00,.....6.,320\r\n"
                          u8"HU7609,海南航空,北京首都机场,19:40,上海虹桥机场,21:55,隔天班,738\r\n"
                          u8"CZ3599,南方航空,长沙黄花机场,09:00,北京首都机场,11:20,1234567,320\r\n";

// Every test of this fixture shares one COfferGenerator built from kTimetable and a one-row fare
// table, so no test may change it. The pointer is owned here and deleted after the suite's last
// test.
class FixtureGenerator : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        TimetableList timetable, fares;
        // The timetable literal is UTF-8 and goes through GbkFromUtf8 before LoadTimetableFrom
        // reads it. Results are later compared with plain literals such as the company name.
        LoadTimetableFrom(GbkFromUtf8(kTimetable), timetable);
        // Only the PEK-SHA fare is given. The tests below expect the NAY-SHA flight to sell at
        // this 1130 too, while CSX-PEK, which has no row, gets a derived fare.
        LoadFullPricesFrom("PEK,SHA,1130\r\n", fares);
        // The timetable and fare lists are locals that end with this function, so whatever the
        // generator uses later must be held by the generator itself.
        s_generator = new COfferGenerator(timetable, fares);
    }
    static void TearDownTestSuite() { delete s_generator; }

    // Returns just the flight numbers, in the order FindFlights gives them, so a caller's
    // EXPECT_EQ checks order as well as content. Here merge comes before company, but in
    // COfferQuery's braces it comes after it.
    static std::vector<std::string> FlightNumbers(
        const char* dep, const char* arr, const char* date, bool merge = false, const std::string& company = "")
    {
        // COfferQuery's aggregate order is departure, arrival, date, company, merge. An empty
        // company filters no airline, as AirlineFilterAndAgentPrices shows by comparing against a
        // named one.
        COfferQuery q { dep, arr, date, company, merge };
        std::vector<std::string> numbers;
        for (const CGeneratedFlight& f : s_generator->FindFlights(q))
            numbers.push_back(f.m_strFlightNo);
        return numbers;
    }

    static COfferGenerator* s_generator;
};
COfferGenerator* FixtureGenerator::s_generator = nullptr;

using Numbers = std::vector<std::string>;

TEST_F(FixtureGenerator, SelectsByAirportWeekdayAndCityCode)
{
    struct Case {
        const char* dep;
        const char* arr;
        const char* date;
        bool merge;
        Numbers expected;
    };
    // 2009-06-27 is a Saturday, 06-28 a Sunday, 06-29 a Monday. HU7609 flies
    // every other day and is left out here (its own test below).
    const Case cases[] = {
        { "PEK", "SHA", "2009-06-27", false, { "MU5102" } },
        { "BJS", "SHA", "2009-06-27", false, { "CZ3907", "MU5102" } },
        { "NAY", "SHA", "2009-06-28", false, {} },
        { "PEK", "PVG", "2009-06-28", false, { "CA1519" } },
        { "PEK", "SHA", "2009-06-28", true, { "MU5102", "CA1519" } },
        { "BJS", "SHA", "2009-06-29", true, { "MU5102", "CA1519" } },
        { "PEK", "PVG", "2009-06-30", false, {} },
        { "SHA", "PEK", "2009-06-27", false, {} },
        { "CSX", "PEK", "2009-6-27", false, { "CZ3599" } },
        { "PEK", "SHA", "2009-02-29", false, {} },
        { "PEK", "SHA", "27/06/2009", false, {} },
    };
    // More traces: Sunday 06-28 matches CA1519 at place seven, and merge lets SHA take in its PVG
    // arrival. Tuesday 06-30 finds a dot at place two. The reversed route, 02-29 of a non-leap
    // year and a day-first date all give nothing.
    for (const Case& c : cases) {
        Numbers got = FlightNumbers(c.dep, c.arr, c.date, c.merge);
        // HU7609 is removed from every result before comparing, so the expected lists hold only
        // flights that fly by the weekday string.
        got.erase(std::remove(got.begin(), got.end(), "HU7609"), got.end());
        // The message names route, date and merge flag, so a failing case among the eleven can be
        // told apart.
        EXPECT_EQ(got, c.expected) << c.dep << "-" << c.arr << " " << c.date << (c.merge ? " merged" : "");
    }
}

// CSX-BJS on a Saturday finds only CZ3599. BJS as an arrival city matches its PEK row, and the
// timetable's departure name still resolves to CSX.
TEST_F(FixtureGenerator, FillsFlightFieldsFromTimetableAndCityTable)
{
    auto flights = s_generator->FindFlights({ "CSX", "BJS", "2009-06-27", "", false });
    ASSERT_EQ(flights.size(), 1u);
    const CGeneratedFlight& f = flights[0];
    EXPECT_EQ(f.m_strAirlineCode, "CZ");
    EXPECT_EQ(f.m_strNumber, "3599");
    EXPECT_EQ(f.m_strCompany, "南方航空");
    EXPECT_EQ(f.m_strDepCode, "CSX"); // 长沙黄花 against the city table's 长沙黃花
    EXPECT_EQ(f.m_strArrCode, "PEK");
    EXPECT_EQ(f.m_strDepCity, "长沙");
    EXPECT_EQ(f.m_strPlaneType, "320");
    EXPECT_EQ(f.m_strDepTime, "09:00");
    EXPECT_EQ(f.m_strArrTime, "11:20");
    // No fare in the table: derived from block time, a plausible domestic fare.
    EXPECT_GE(f.m_nFullPrice, 500);
    EXPECT_LE(f.m_nFullPrice, 2000);
    // Together with the bounds above, the derived fare must be a whole multiple of ten within a
    // domestic range.
    EXPECT_EQ(f.m_nFullPrice % 10, 0);

    // NAY-SHA on Saturday is the single CZ3907 row. It checks that a second Beijing airport takes
    // its city and its fare from Beijing.
    auto nanyuan = s_generator->FindFlights({ "NAY", "SHA", "2009-06-27", "", false });
    ASSERT_EQ(nanyuan.size(), 1u);
    EXPECT_EQ(nanyuan[0].m_strDepCity, "北京"); // the airport of 北京南苑 is in 北京
    EXPECT_EQ(nanyuan[0].m_nFullPrice, 1130); // Nanyuan sells at the Beijing fare
}

// ParseDate turns a date into a day count that the loop steps one at a time. Over twenty days
// "隔天班" must fly exactly ten times, each two days after the last, whichever day the phase starts
// on.
TEST_F(FixtureGenerator, AlternateDayFlightFliesEveryOtherDay)
{
    long first = 0;
    ASSERT_TRUE(COfferGenerator::ParseDate("2009-06-01", &first));
    std::vector<long> days;
    for (long d = first; d < first + 20; ++d)
        if (COfferGenerator::OperatesOn("隔天班", "HU7609", d))
            days.push_back(d);
    ASSERT_EQ(days.size(), 10u);
    for (size_t i = 1; i < days.size(); ++i)
        EXPECT_EQ(days[i] - days[i - 1], 2);

    // Three days between flights: every fourth day.
    int count = 0;
    // With three days between flights, twenty days give five flights, whatever the starting phase.
    for (long d = first; d < first + 20; ++d)
        count += COfferGenerator::OperatesOn("隔3日班", "9C8890", d);
    EXPECT_EQ(count, 5);
}

// Checks the calendar rules. 2000-02-29 is valid because 2000 is a leap century year. 2009-02-29,
// month 13 and June 31 are invalid, and so are an empty string, trailing characters and a
// two-digit year. Weekday numbers Monday as 1, so the Thursday 1970-01-01 is 4.
TEST(OfferGeneratorDates, ReadsDatesAndWeekdays)
{
    struct Case {
        const char* date;
        bool valid;
        int weekday;
    };
    const Case cases[] = {
        { "1970-01-01", true, 4 },
        { "2009-06-27", true, 6 },
        { "2009-6-29", true, 1 },
        { "2000-02-29", true, 2 },
        { "2009-02-29", false, 0 },
        { "2009-13-01", false, 0 },
        { "2009-06-31", false, 0 },
        { "", false, 0 },
        { "2009-06-27x", false, 0 },
        { "09-06-27", false, 0 },
    };
    for (const Case& c : cases) {
        long day = 0;
        EXPECT_EQ(COfferGenerator::ParseDate(c.date, &day), c.valid) << c.date;
        // Weekday is only asked for dates ParseDate accepted, since the day of a rejected date is
        // never used.
        if (c.valid) {
            EXPECT_EQ(COfferGenerator::Weekday(day), c.weekday) << c.date;
        }
    }
}

// The built-in data sets, whatever their exact rows.
class BuiltInGenerator : public ::testing::Test {
protected:
    // The default constructor loads the built-in timetable and fares, so these tests assert
    // properties that hold for whatever rows those sets contain, not for exact flights.
    static void SetUpTestSuite() { s_generator = new COfferGenerator(); }
    static void TearDownTestSuite() { delete s_generator; }
    static COfferGenerator* s_generator;
};
COfferGenerator* BuiltInGenerator::s_generator = nullptr;

TEST_F(BuiltInGenerator, EveryTimetableAirportHasACode)
{
    TimetableList timetable;
    LoadTimetable(timetable);
    ASSERT_GT(timetable.GetCount(), 0);
    std::set<std::string> missing;
    for (const CAirlineStaticInfo& row : timetable)
        for (const std::string& name : { row.m_strDepAirport, row.m_strArrAirport })
            if (s_generator->AirportCode(name).empty())
                missing.insert(Utf8FromGbk(name));
    // gtest builds the message after << only when the check fails, so *missing.begin() is read
    // only when the set has an element.
    EXPECT_TRUE(missing.empty()) << "first without a code: " << *missing.begin();
}

// For a Saturday and a Monday, each PEK-SHA result must match a timetable row with the same flight
// number and airport names. That row's seven-character day string must hold the weekday's digit at
// place weekday-1; for example, Saturday 6 needs days[5] == '6'. A row whose day string has
// another length counts as listed on any day.
TEST_F(BuiltInGenerator, BeijingShanghaiListsTimetableFlightsOfThatWeekday)
{
    TimetableList timetable;
    LoadTimetable(timetable);
    for (const char* date : { "2009-06-27", "2009-06-29" }) {
        long day = 0;
        ASSERT_TRUE(COfferGenerator::ParseDate(date, &day));
        const int weekday = COfferGenerator::Weekday(day);
        auto flights = s_generator->FindFlights({ "PEK", "SHA", date, "", false });
        std::set<std::string> airlines;
        for (const CGeneratedFlight& f : flights) {
            airlines.insert(f.m_strCompany);
            EXPECT_EQ(f.m_strDepCode, "PEK");
            EXPECT_EQ(f.m_strArrCode, "SHA");
            // The flight has a timetable row on this route that flies today.
            bool listed = false;
            for (const CAirlineStaticInfo& row : timetable) {
                if (row.m_strFlightNo != f.m_strFlightNo || row.m_strDepAirport != f.m_strDepAirport
                    || row.m_strArrAirport != f.m_strArrAirport)
                    continue;
                const std::string& days = row.m_strDays;
                listed = listed || days.size() != 7 || days[static_cast<size_t>(weekday - 1)] == '0' + weekday;
            }
            EXPECT_TRUE(listed) << f.m_strFlightNo << " on " << date;
        }
        // These lower bounds keep the test from passing on a near-empty result.
        EXPECT_GE(flights.size(), 5u) << date;
        EXPECT_GE(airlines.size(), 3u) << date;
    }
}

// Flights are keyed by number plus departure code in multisets. BJS must therefore return exactly
// the PEK and PKX results together, duplicates included, and nothing that leaves from another
// code.
TEST_F(BuiltInGenerator, CityCodeBjsIsEveryBeijingAirport)
{
    auto numbers = [](const std::vector<CGeneratedFlight>& flights) {
        std::multiset<std::string> out;
        for (const auto& f : flights)
            out.insert(f.m_strFlightNo + f.m_strDepCode);
        return out;
    };
    for (const char* arr : { "SHA", "CAN", "CTU" }) {
        auto city = numbers(s_generator->FindFlights({ "BJS", arr, "2009-06-27", "", false }));
        auto expected = numbers(s_generator->FindFlights({ "PEK", arr, "2009-06-27", "", false }));
        auto daxing = numbers(s_generator->FindFlights({ "PKX", arr, "2009-06-27", "", false }));
        // PKX must contribute flights, or the union would only be checked against PEK.
        EXPECT_FALSE(daxing.empty()) << arr;
        expected.insert(daxing.begin(), daxing.end());
        EXPECT_EQ(city, expected) << arr;
        // 南苑 closed: its flights left with it.
        EXPECT_TRUE(s_generator->FindFlights({ "NAY", arr, "2009-06-27", "", false }).empty()) << arr;
    }
}

// The agents sell a city of two airports as one: its main code is both.
TEST_F(BuiltInGenerator, AgentsSellEveryAirportOfACity)
{
    // Both the city code and PEK, with m_bWholeCity set, must give every pairing of PEK and PKX
    // with CTU and TFU, and no other pair.
    for (const char* beijing : { "BJS", "PEK" }) {
        COfferQuery agents { beijing, "CTU", "2009-06-27", "", true };
        agents.m_bWholeCity = true;
        std::set<std::string> pairs;
        for (const auto& f : s_generator->FindFlights(agents))
            pairs.insert(f.m_strDepCode + "-" + f.m_strArrCode);
        EXPECT_EQ(pairs, (std::set<std::string> { "PEK-CTU", "PEK-TFU", "PKX-CTU", "PKX-TFU" })) << beijing;
    }
    // An airline site asked for one airport lists that airport only.
    for (const auto& f : s_generator->FindFlights({ "PKX", "TFU", "2009-06-27", "", false }))
        EXPECT_EQ(f.m_strDepCode + "-" + f.m_strArrCode, "PKX-TFU");
}

// The same query is run twice and compared flight by flight and fare by fare, so generated offers
// must come out identical for identical queries.
TEST_F(BuiltInGenerator, SameQueryGivesSameOffersAndPricesFollowTheRules)
{
    const COfferQuery q { "BJS", "SHA", "2009-06-27", "", true };
    auto a = s_generator->FindFlights(q);
    auto b = s_generator->FindFlights(q);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    static const std::set<int> kLadder = { 100, 90, 85, 80, 75, 70, 65, 60, 55, 50, 45, 40, 35, 30 };
    std::set<int> cheapestPercents;
    size_t withChoice = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].m_strFlightNo, b[i].m_strFlightNo);
        ASSERT_EQ(a[i].m_listFares.size(), b[i].m_listFares.size());
        for (size_t k = 0; k < a[i].m_listFares.size(); ++k)
            EXPECT_EQ(a[i].m_listFares[k].m_nPrice, b[i].m_listFares[k].m_nPrice);

        const CGeneratedFlight& f = a[i];
        ASSERT_FALSE(f.m_listFares.empty());
        // The start lies far above any fare, so the first comparison against previous always
        // passes.
        int previous = 1 << 30;
        bool hasY = false;
        for (const CGeneratedFare& fare : f.m_listFares) {
            EXPECT_EQ(fare.m_nPrice % 10, 0);
            EXPECT_LE(fare.m_nPrice, previous) << f.m_strFlightNo << ": dearest first";
            previous = fare.m_nPrice;
            // Each price is the full fare times its percent, to within 5. With a full fare of 1130
            // at 85 percent, the exact 960.5 allows 955.5 to 965.5, and the multiple-of-ten rule
            // leaves 960.
            EXPECT_NEAR(fare.m_nPrice, f.m_nFullPrice * fare.m_nPercent / 100.0, 5.0) << f.m_strFlightNo;
            // The classes between Y and the cheapest are the published ones;
            // the cheapest is whatever the day's demand makes it.
            if (!fare.m_bFirst && &fare != &f.Cheapest()) {
                EXPECT_TRUE(kLadder.count(fare.m_nPercent)) << fare.m_nPercent;
            }
            hasY = hasY || (fare.m_strCabin == "Y" && fare.m_nPercent == 100);
        }
        EXPECT_TRUE(hasY) << f.m_strFlightNo;
        // After the loop, previous holds the last fare's price, so Cheapest must be the last fare
        // or one of equal price.
        EXPECT_EQ(f.Cheapest().m_nPrice, previous);
        cheapestPercents.insert(f.Cheapest().m_nPercent);
        // Counts the flights that offer at least two fares; below, these must be more than half of
        // all flights.
        withChoice += f.m_listFares.size() >= 2;
    }
    // Discounts vary by flight, and most flights offer a choice of cabins.
    EXPECT_GE(cheapestPercents.size(), 3u);
    EXPECT_GT(withChoice * 2, a.size());
}

// Collects, in result order, the cheapest price of each 东方航空 PEK-SHA flight on a date. Two Mondays
// share a weekday and so the same flights, yet must differ in price, so the date itself, not only
// its weekday, feeds the discounts.
TEST_F(BuiltInGenerator, DiscountsVaryByDay)
{
    auto lowest = [](const char* date) {
        std::vector<int> prices;
        for (const auto& f : s_generator->FindFlights({ "PEK", "SHA", date, "东方航空", false }))
            prices.push_back(f.Cheapest().m_nPrice);
        return prices;
    };
    // Mondays a week apart fly the same flights at different prices.
    auto first = lowest("2009-06-22");
    auto second = lowest("2009-06-29");
    ASSERT_EQ(first.size(), second.size());
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
}

// The company filter must return exactly the 东方航空 flights of the unfiltered search, all with
// airline code MU.
TEST_F(BuiltInGenerator, AirlineFilterAndAgentPrices)
{
    const COfferQuery all { "PEK", "SHA", "2009-06-27", "", false };
    COfferQuery eastern = all;
    eastern.m_strCompany = "东方航空";
    auto own = s_generator->FindFlights(eastern);
    ASSERT_FALSE(own.empty());
    size_t easternInAll = 0;
    for (const auto& f : s_generator->FindFlights(all))
        easternInAll += f.m_strCompany == "东方航空";
    EXPECT_EQ(own.size(), easternInAll);
    for (const auto& f : own) {
        EXPECT_EQ(f.m_strCompany, "东方航空");
        EXPECT_EQ(f.m_strAirlineCode, "MU");
    }

    auto airline = s_generator->FindFlights(all);
    auto agent = s_generator->FindAgentFlights(all, "携程");
    // Agent results must list the same flights in the same order as the airline's, so index i
    // pairs one flight in both lists.
    ASSERT_EQ(agent.size(), airline.size());
    std::set<int> deltas;
    for (size_t i = 0; i < agent.size(); ++i) {
        ASSERT_EQ(agent[i].m_strFlightNo, airline[i].m_strFlightNo);
        const CGeneratedFare& cheapest = agent[i].Cheapest();
        // The agent's cheapest fare may differ from the airline's by at most a twelfth of it plus
        // 10; for example, 60 either way on a 600 fare. Its shown percent must match its own
        // price.
        int delta = cheapest.m_nPrice - airline[i].Cheapest().m_nPrice;
        // A few percent of the airline's price, and the discount it shows is its price's.
        EXPECT_LE(std::abs(delta), airline[i].Cheapest().m_nPrice / 12 + 10) << agent[i].m_strFlightNo;
        EXPECT_NEAR(cheapest.m_nPrice, agent[i].m_nFullPrice * cheapest.m_nPercent / 100.0, 5.0);
        EXPECT_EQ(agent[i].m_listFares.front().m_nPrice, airline[i].m_listFares.front().m_nPrice)
            << "the full fare and first class stay the airline's";
        deltas.insert(delta);
    }
    // At least two distinct differences are needed, so the agent neither copies the airline nor
    // shifts every flight alike.
    EXPECT_GE(deltas.size(), 2u) << "an agent sells some flights cheaper or dearer";
    // A second call must give the same agent prices, just as airline prices repeat.
    auto again = s_generator->FindAgentFlights(all, "携程");
    for (size_t i = 0; i < agent.size(); ++i)
        EXPECT_EQ(agent[i].Cheapest().m_nPrice, again[i].Cheapest().m_nPrice);
}

} // namespace
