// SPDX-License-Identifier: GPL-3.0-or-later
// The data sets compiled into the program: their counts and telling rows.
#include "records/city_table.h"
#include "records/timetable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

size_t CountLines(std::string_view bytes)
{
    size_t n = 0;
    for (char c : bytes)
        n += c == '\n' ? 1 : 0;
    return n;
}

std::string FirstLine(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find("\r\n"))); }

std::string LastLine(std::string_view bytes)
{
    bytes.remove_suffix(2); // the final CR LF
    return std::string(bytes.substr(bytes.rfind("\r\n") + 2));
}

std::string LineAt(std::string_view bytes, size_t number)
{
    size_t start = 0;
    for (size_t i = 1; i < number; ++i)
        start = bytes.find('\n', start) + 1;
    return std::string(bytes.substr(start, bytes.find("\r\n", start) - start));
}

} // namespace

TEST(ShippedData, TimetableProperties)
{
    std::string_view bytes = TimetableBytes();
    TimetableList timetable;
    LoadTimetable(timetable);

    std::set<std::string> flights, airports, airlines, aircraft;
    std::map<std::string, std::set<std::string>> typesOfFlight;
    size_t everyOtherDay = 0, everyFourthDay = 0;
    for (const auto& row : timetable) {
        flights.insert(row.m_strFlightNo);
        airports.insert(row.m_strDepAirport);
        airports.insert(row.m_strArrAirport);
        airlines.insert(row.m_strCompany);
        aircraft.insert(row.m_strPlaneType);
        typesOfFlight[row.m_strFlightNo].insert(row.m_strPlaneType);
        everyOtherDay += row.m_strDays == "隔天班";
        everyFourthDay += row.m_strDays == "隔3日班";
    }
    size_t severalTypes = 0;
    for (const auto& [flight, types] : typesOfFlight)
        severalTypes += types.size() > 1;

    const std::set<std::string> expectedAircraft
        = { "738", "320", "JET", "733", "319", "737", "73G", "321", "ERJ", "CR2", "EMB", "M90", "190", "757", "CRJ",
              "D38", "333", "734", "E90", "340", "330", "AB6", "763", "736", "AT7", "767", "73A", "739", "CR7", "332",
              "772", "77A", "MA6", "LCH", "777", "73W", "73C", "735", "744", "300", "32M", "77B", "74E", "346" };
    struct Figure {
        const char* what;
        size_t actual;
        size_t expected;
    };
    const Figure figures[] = {
        { "lines", CountLines(bytes), 10999 },
        { "loaded rows", static_cast<size_t>(timetable.GetCount()), 10997 },
        { "flight numbers", flights.size(), 5859 },
        { "flights with several aircraft", severalTypes, 706 },
        { "airport names", airports.size(), 131 },
        { "airlines", airlines.size(), 19 },
        { "隔天班 lines", everyOtherDay, 2 },
        { "隔3日班 lines", everyFourthDay, 18 },
    };
    for (const Figure& f : figures)
        EXPECT_EQ(f.actual, f.expected) << f.what;
    EXPECT_EQ(aircraft, expectedAircraft);
    EXPECT_TRUE(airports.count("长沙黄花机场"));
    for (const char* airline : { "祥鹏航空", "奥凯航空", "鲲鹏航空", "鹰联航空", "华夏航空", "春秋航空", "西部航空" })
        EXPECT_TRUE(airlines.count(airline)) << airline;

    EXPECT_EQ(FirstLine(bytes), "MU5431,东方航空,上海虹桥机场,15:20,贵阳龙洞堡机场,17:50,12...67,M90");
    EXPECT_EQ(LastLine(bytes), "9C8890,春秋航空,南宁吴圩机场,08:55,三亚凤凰机场,10:10,隔3日班,320");
    EXPECT_NE(bytes.find("CZ3300,南方航空,邯郸机场 19:10,广州白云机场,21:25,1.3.5..,319\r\n"), std::string_view::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    EXPECT_EQ(FindPlaneType(timetable, "MU5431"), "M90");
    EXPECT_EQ(FindPlaneType(timetable, "CZ3300"), "");
    std::string companies = FindRouteCompanies(timetable, "北京", "上海");
    EXPECT_GE(std::count(companies.begin(), companies.end(), '&'), 3) << companies;
}

TEST(ShippedData, FullFareProperties)
{
    std::string_view bytes = FullPriceBytes();
    TimetableList fares;
    LoadFullPrices(fares);
    CityList cities;
    BuildCityTable(cities);
    std::set<std::string> cityCodes;
    for (const auto& c : cities)
        cityCodes.insert(c.m_strCode);

    std::map<std::pair<std::string, std::string>, std::string> fareOf;
    std::set<std::string> codes;
    for (const auto& line : SplitTableLines(bytes, 3)) {
        fareOf[{ line[0], line[1] }] = line[2];
        codes.insert(line[0]);
        codes.insert(line[1]);
    }
    // Empty fares lose their last field to the line rules: count them from the bytes.
    std::set<std::pair<std::string, std::string>> emptyFare;
    size_t start = 0;
    for (size_t lf = bytes.find('\n'); lf != std::string_view::npos; lf = bytes.find('\n', start)) {
        std::string_view line = bytes.substr(start, lf - start - 1);
        start = lf + 1;
        if (!line.empty() && line.back() == ',') {
            size_t comma = line.find(',');
            emptyFare.insert(
                { std::string(line.substr(0, comma)), std::string(line.substr(comma + 1, line.size() - comma - 2)) });
        }
    }
    for (const auto& route : emptyFare) {
        fareOf[route] = "";
        codes.insert(route.first);
        codes.insert(route.second);
    }
    size_t withoutReverse = 0, differing = 0;
    long lowest = 1 << 30, highest = 0;
    for (const auto& [route, fare] : fareOf) {
        auto reverse = fareOf.find({ route.second, route.first });
        if (reverse == fareOf.end())
            ++withoutReverse;
        else if (route.first < route.second && !fare.empty() && !reverse->second.empty() && fare != reverse->second)
            ++differing;
        if (!fare.empty()) {
            lowest = std::min(lowest, std::stol(fare));
            highest = std::max(highest, std::stol(fare));
        }
    }
    struct Figure {
        const char* what;
        size_t actual;
        size_t expected;
    };
    const Figure figures[] = {
        { "lines", CountLines(bytes), 1610 },
        { "airport codes", codes.size(), 133 },
        { "lines without a reverse line", withoutReverse, 164 },
        { "routes whose directions differ", differing, 21 },
        { "empty fares", emptyFare.size(), 8 },
        { "lowest fare", static_cast<size_t>(lowest), 150 },
        { "highest fare", static_cast<size_t>(highest), 4140 },
    };
    for (const Figure& f : figures)
        EXPECT_EQ(f.actual, f.expected) << f.what;
    for (const auto& code : codes)
        EXPECT_TRUE(cityCodes.count(code)) << code;
    EXPECT_FALSE(codes.count("PVG"));

    EXPECT_EQ(LineAt(bytes, 1), "PEK,SHA,1130");
    EXPECT_EQ(LineAt(bytes, 17), "PEK,DNH,1880");
    EXPECT_EQ(LineAt(bytes, 218), "CSX,HJJ,");
    EXPECT_EQ(LineAt(bytes, 403), "DNH,PEK,2820");
    EXPECT_EQ(LineAt(bytes, 722), "HJJ,CSX,550");
    EXPECT_EQ((fareOf[{ "SHA", "PEK" }]), "1130");

    struct Lookup {
        const char* dep;
        const char* arr;
        const char* fare;
    };
    const Lookup lookups[] = { { "PEK", "SHA", "1130" }, { "SHA", "PEK", "1130" }, { "PEK", "DNH", "1880" },
        { "DNH", "PEK", "1880" }, { "CSX", "HJJ", "550" }, { "PVG", "PEK", "0" } };
    for (const Lookup& l : lookups)
        EXPECT_EQ(FindFullPrice(fares, l.dep, l.arr), l.fare) << l.dep << "-" << l.arr;
}
