// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/timetable.h"

#include <gtest/gtest.h>

namespace {

// Each line tests a loading rule: a repeat of MU5431 with another type, a line missing a comma,
// one with a ninth field, one wrapped in empty leading and trailing fields, and a closing piece
// with no LF.
const char kTimetable[] = "MU5431,东方航空,上海虹桥机场,15:20,贵阳龙洞堡机场,17:50,12...67,M90\r\n"
                          "CZ3300,南方航空,邯郸机场 19:10,广州白云机场,21:25,1.3.5..,319\r\n"
                          "MU5431,东方航空,上海虹桥机场,15:20,贵阳龙洞堡机场,17:50,..3....,320\r\n"
                          "MU5433,东方航空,上海浦东机场,08:00,贵阳龙洞堡机场,10:30,1234567,738,extra\r\n"
                          "FM9301,上海航空,上海虹桥机场,09:00,北京首都机场,11:10,1234567,757\r\n"
                          ",HO1251,吉祥航空,上海虹桥机场,10:00,北京南苑机场,12:15,隔天班,320,\r\n"
                          "9C8890,春秋航空,南宁吴圩机场,08:55,三亚凤凰机场,10:10,隔3日班,320\r\n"
                          "ZH9999,深圳航空,深圳宝安机场,08:00,北京首都机场,11:00,1234567,738"; // no LF: not a line

// DNH and PEK appear in both directions with different fares, and CSX to HJJ has an empty fare.
const char kFares[] = "PEK,SHA,1130\r\n"
                      "PEK,DNH,1880\r\n"
                      "CSX,HJJ,\r\n"
                      "DNH,PEK,2820\r\n"
                      "HJJ,CSX,550\r\n";

} // namespace

TEST(Tables, LineRules)
{
    // Only two lines come out. Leading and trailing empty fields are dropped while inner ones
    // stay, so ",a,,c," gives a, "", c. "x,y" has too few fields, ",," leaves none, and the last
    // piece has no LF.
    auto lines = SplitTableLines("a,b,c\r\n,a,,c,\r\nx,y\r\n,,\r\nlast,no,lf", 3);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ(lines[1], (std::vector<std::string> { "a", "", "c" }));
}

TEST(Tables, TimetableLoading)
{
    TimetableList timetable;
    LoadTimetableFrom(kTimetable, timetable);
    ASSERT_EQ(timetable.GetCount(), 6); // the seven-field line and the piece without LF are skipped
    const CAirlineStaticInfo& first = *timetable.GetAt(0);
    EXPECT_EQ(first.m_strDepAirport, "上海虹桥机场");
    EXPECT_EQ(first.m_strDepTime, "15:20");
    EXPECT_EQ(first.m_strArrAirport, "贵阳龙洞堡机场");
    EXPECT_EQ(first.m_strArrTime, "17:50");
    EXPECT_EQ(first.m_strDays, "12...67");
    EXPECT_EQ(first.m_strPlaneType, "M90"); // no trailing CR
    // The sixth text line is the fifth row, at index 4, because the CZ3300 line was skipped.
    EXPECT_EQ(timetable.GetAt(4)->m_strFlightNo, "HO1251"); // leading comma dropped

    EXPECT_EQ(FindPlaneType(timetable, "MU5431"), "M90"); // the first line wins
    // The ninth field does not stop MU5433 from loading.
    EXPECT_EQ(FindPlaneType(timetable, "MU5433"), "738");
    EXPECT_EQ(FindPlaneType(timetable, "CZ3300"), "");
    EXPECT_EQ(FindPlaneType(timetable, ""), "");
    EXPECT_EQ(FindPlaneType(timetable, "ZH9999"), "");
}

TEST(Tables, RouteCompanies)
{
    TimetableList timetable;
    LoadTimetableFrom(kTimetable, timetable);
    // A company matches when the departure airport begins with the first city and the arrival
    // airport with the second. Each company is followed by '&' and listed once, so the three rows
    // of one company give one entry.
    EXPECT_EQ(FindRouteCompanies(timetable, "上海", "贵阳"), "东方航空&");
    EXPECT_EQ(FindRouteCompanies(timetable, "上海", "北京"), "上海航空&吉祥航空&");
    EXPECT_EQ(FindRouteCompanies(timetable, "上海", "首都"), ""); // begins-with, not contains
    EXPECT_EQ(FindRouteCompanies(timetable, "上海", "香港"), "");
}

TEST(Tables, FullPrices)
{
    TimetableList fares;
    LoadFullPricesFrom(kFares, fares);
    // Five lines load four rows, because the line with an empty fare is lost. CSX to HJJ therefore
    // resolves through the reverse line's 550, and a route found in neither direction gives "0".
    EXPECT_EQ(fares.GetCount(), 4);
    EXPECT_EQ(FindFullPrice(fares, "PEK", "SHA"), "1130");
    EXPECT_EQ(FindFullPrice(fares, "SHA", "PEK"), "1130");
    EXPECT_EQ(FindFullPrice(fares, "DNH", "PEK"), "1880"); // the earlier line matches both directions
    EXPECT_EQ(FindFullPrice(fares, "CSX", "HJJ"), "550");
    EXPECT_EQ(FindFullPrice(fares, "PVG", "PEK"), "0");
}

TEST(Tables, Discount)
{
    struct Case {
        const char* price;
        const char* full;
        const char* expected;
    };
    // The discount is the price over the full fare in tenths, with one decimal, capped at 10.0
    // once the price reaches the fare: 680 over 1130 gives 6.0. "-" stands for a full fare that is
    // 0, empty or not a number, and for a price that is no price.
    const Case cases[] = {
        { "680", "1130", "6.0" },
        { "1130", "1130", "10.0" },
        { "1500", "1130", "10.0" },
        { "680", "0", "-" },
        { "565", "1130", "5.0" },
        // Prices are read by the price rule, as every page reads them.
        { "1,130", "1130", "10.0" },
        { "0565", "1130", "5.0" },
        { "0", "1130", "-" },
        { "售完", "1130", "-" },
        { "680", "", "-" },
        { "680", "abc", "-" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDiscount(c.price, c.full), c.expected) << c.price << "/" << c.full;
}
