// SPDX-License-Identifier: GPL-3.0-or-later
// The data sets compiled into the program: their counts and telling rows.
#include "platform/site_registry.h"
#include "records/city_table.h"
#include "records/timetable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

size_t CountLines(std::string_view bytes)
{
    // Only LF bytes are counted, so a closing piece with no LF is not a line, which matches how
    // the loaders treat it.
    size_t n = 0;
    for (char c : bytes)
        n += c == '\n' ? 1 : 0;
    return n;
}

// Returns the text up to the first CR LF, or the whole text when there is none.
std::string FirstLine(std::string_view bytes) { return std::string(bytes.substr(0, bytes.find("\r\n"))); }

std::string LastLine(std::string_view bytes)
{
    // This relies on the data ending in CR LF, which the timetable test checks. With the last CR
    // LF cut off, the one before it marks the start of the last line.
    bytes.remove_suffix(2); // the final CR LF
    return std::string(bytes.substr(bytes.rfind("\r\n") + 2));
}

std::string LineAt(std::string_view bytes, size_t number)
{
    // The number counts from 1: the loop steps past number - 1 LFs, and the line stops before its
    // CR.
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
    // The raw bytes and the loaded list come from the same data, so line counts and row counts can
    // be compared. Two lines load no row, one of them the CZ3300 line checked below, whose missing
    // comma leaves seven fields.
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
        // A bool adds as 0 or 1, counting the rows with each day text.
        everyOtherDay += row.m_strDays == "隔天班";
        everyFourthDay += row.m_strDays == "隔3日班";
    }
    size_t severalTypes = 0;
    // A flight number whose rows carry more than one aircraft type counts once.
    for (const auto& [flight, types] : typesOfFlight)
        severalTypes += types.size() > 1;

    // The set is compared whole, so adding or losing any aircraft type in the data fails the test.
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
        { "lines", CountLines(bytes), 11133 }, // the first table's 10,999 and 134 at 大兴 and 天府
        { "loaded rows", static_cast<size_t>(timetable.GetCount()), 11131 },
        { "flight numbers", flights.size(), 5993 },
        { "flights with several aircraft", severalTypes, 706 },
        { "airport names", airports.size(), 132 }, // 南苑 gone, 大兴 and 天府 new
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
    // The missing comma after the first airport is in the shipped data, which is why FindPlaneType
    // finds no type for CZ3300 below.
    EXPECT_NE(bytes.find("CZ3300,南方航空,邯郸机场 19:10,广州白云机场,21:25,1.3.5..,319\r\n"), std::string_view::npos);
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

    EXPECT_EQ(FindPlaneType(timetable, "MU5431"), "M90");
    EXPECT_EQ(FindPlaneType(timetable, "CZ3300"), "");
    std::string companies = FindRouteCompanies(timetable, "北京", "上海");
    // FindRouteCompanies ends each company with '&', so the number of '&' characters is the number
    // of companies on the route.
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
    // With three fields, each line maps one ordered pair of codes to its fare, and a later line
    // for the same pair would overwrite an earlier one.
    for (const auto& line : SplitTableLines(bytes, 3)) {
        fareOf[{ line[0], line[1] }] = line[2];
        codes.insert(line[0]);
        codes.insert(line[1]);
    }
    // Empty fares lose their last field to the line rules: count them from the bytes.
    std::set<std::pair<std::string, std::string>> emptyFare;
    size_t start = 0;
    // This scans the bytes line by line itself, and lf - start - 1 drops the CR before each LF.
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
        // Adding the empty fares back makes those routes count in the reverse checks and puts
        // their codes in the code set.
        fareOf[route] = "";
        codes.insert(route.first);
        codes.insert(route.second);
    }
    size_t withoutReverse = 0, differing = 0;
    long lowest = 1 << 30, highest = 0;
    // A route with no reverse line counts once for each direction it occurs in. A pair whose two
    // fares differ counts once, by its alphabetically first direction, and empty fares never count
    // as differing. The lowest fare starts at 1 << 30 so any real fare replaces it.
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
        { "lines", CountLines(bytes), 1888 }, // 1,610 published, then the derived ones
        { "airport codes", codes.size(), 135 },
        { "lines without a reverse line", withoutReverse, 174 },
        { "routes whose directions differ", differing, 25 },
        { "empty fares", emptyFare.size(), 8 },
        { "lowest fare", static_cast<size_t>(lowest), 150 },
        { "highest fare", static_cast<size_t>(highest), 4140 },
    };
    for (const Figure& f : figures)
        EXPECT_EQ(f.actual, f.expected) << f.what;
    // Every code in the fare table must also be a code in the city table.
    for (const auto& code : codes)
        EXPECT_TRUE(cityCodes.count(code)) << code;
    EXPECT_FALSE(codes.count("PVG"));

    EXPECT_EQ(LineAt(bytes, 1), "PEK,SHA,1130");
    // The file holds 1880 one way and 2820 the other, yet the lookups below give 1880 both ways,
    // because the earlier line matches either direction. Likewise, the pair with an empty fare
    // resolves to the reverse line's 550.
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
        { "DNH", "PEK", "1880" }, { "CSX", "HJJ", "550" }, { "PVG", "PEK", "0" },
        // The new airports sell at their city's fare, both ends new alike.
        { "PKX", "SHA", "1130" }, { "SHA", "PKX", "1130" }, { "PKX", "DNH", "1880" }, { "DNH", "PKX", "1880" } };
    for (const Lookup& l : lookups)
        EXPECT_EQ(FindFullPrice(fares, l.dep, l.arr), l.fare) << l.dep << "-" << l.arr;
    // Checking for "0" first keeps two missing fares from passing as equal.
    for (const char* other : { "CAN", "SZX", "KMG", "HGH", "XIY" }) {
        const std::string chengdu = FindFullPrice(fares, "CTU", other);
        ASSERT_NE(chengdu, "0") << other;
        EXPECT_EQ(FindFullPrice(fares, "TFU", other), chengdu) << other;
    }
    // A route with both ends new sells at the fare between the older airports of the same cities.
    EXPECT_EQ(FindFullPrice(fares, "PKX", "TFU"), FindFullPrice(fares, "PEK", "CTU"));

    // Every line after the published ones is marked derived and names a new
    // airport; no published line does.
    size_t line = 0;
    for (size_t at = 0, lf = bytes.find('\n'); lf != std::string_view::npos; at = lf + 1, lf = bytes.find('\n', at)) {
        const std::string text(bytes.substr(at, lf - at - 1));
        // The size guard keeps compare inside the text. The line count starts at 1 because it is
        // raised inside the check, so the first 1610 lines must lack the ",derived" mark and every
        // later one must carry it.
        const bool derived = text.size() > 8 && text.compare(text.size() - 8, 8, ",derived") == 0;
        const bool newAirport = text.find("PKX") != std::string::npos || text.find("TFU") != std::string::npos;
        EXPECT_EQ(derived, ++line > 1610) << "line " << line << ": " << text;
        EXPECT_EQ(newAirport, derived) << "line " << line << ": " << text;
    }
}

// The airports of today: 南苑 closed and its flights moved to 大兴, and every
// airline site that flies from a second airport is asked for it.
TEST(ShippedData, TodaysAirports)
{
    TimetableList timetable;
    LoadTimetable(timetable);
    std::map<std::string, std::set<std::string>> airlinesAt;
    // Each airport name maps to the companies flying from it or to it.
    for (const auto& row : timetable)
        for (const std::string* airport : { &row.m_strDepAirport, &row.m_strArrAirport })
            airlinesAt[*airport].insert(row.m_strCompany);
    // Using count rather than operator[] means the check itself adds no entry.
    EXPECT_FALSE(airlinesAt.count("北京南苑机场"));
    CityList cities;
    BuildCityTable(cities);
    for (const CCityAirports& city : CitiesWithTwoAirports()) {
        const CCityInfo* second = nullptr;
        // Finds the second airport's city entry by code; if several match, the last one wins.
        for (const CCityInfo& c : cities)
            if (c.m_strCode == city.m_szSecondCode)
                second = &c;
        ASSERT_NE(second, nullptr) << city.m_szSecondCode;
        EXPECT_TRUE(second->IsOpen());
        EXPECT_EQ(second->m_strCity, city.m_szCity);
        const auto& airlines = airlinesAt[second->m_strAirport];
        // The second airport must be served by at least five airlines.
        EXPECT_GE(airlines.size(), 5u) << second->m_strAirport;
        // 上海 keeps the sites it always asked for Pudong; the others sell
        // Shanghai as one city or ask Pudong from the start.
        if (std::string_view(city.m_szSecondCode) == "PVG")
            continue;
        for (const std::string& airline : airlines) {
            const SiteInfo* site = FindSite(airline);
            // Each of those airlines must be no registered site, an agent, or a site the city asks
            // for its second airport.
            EXPECT_TRUE(site == nullptr || site->IsAgent() || city.AsksSite(airline))
                << airline << " at " << second->m_strAirport;
        }
    }
}
