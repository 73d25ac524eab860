// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer_generator.h"

#include "fare_model.h"
#include "platform/text_ops.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <set>
#include <tuple>

namespace {

// The economy booking classes as Chinese airlines sold them, by share of Y.
struct Bucket {
    const char* cabin;
    int percent;
};
const Bucket kEconomyBuckets[] = {
    { "Y", 100 },
    { "B", 90 },
    { "H", 85 },
    { "K", 80 },
    { "L", 75 },
    { "M", 70 },
    { "N", 65 },
    { "Q", 60 },
    { "T", 55 },
    { "X", 50 },
    { "U", 45 },
    { "E", 40 },
    { "W", 35 },
    { "R", 30 },
};
constexpr int kBucketCount = sizeof(kEconomyBuckets) / sizeof(kEconomyBuckets[0]);
constexpr int kFirstClassPercent = 150;

// The booking class whose share is nearest a discount; between two, the dearer.
const char* CabinOf(int percent)
{
    const Bucket* best = &kEconomyBuckets[0];
    for (const Bucket& b : kEconomyBuckets)
        if (std::abs(b.percent - percent) < std::abs(best->percent - percent))
            best = &b;
    return best->cabin;
}

// What a route's cheapest class usually sells at, before the day and the
// flight move it. Both directions and both airports of a city share it.
int RouteBasePercent(const std::string& depFareCode, const std::string& arrFareCode)
{
    const auto [a, b] = std::minmax(depFareCode, arrFareCode);
    return 40 + static_cast<int>(StableHash({ "route", a, b }) % 9);
}

int RoundToTen(long yuanTimesHundred)
{
    long price = (yuanTimesHundred + 500) / 1000 * 10;
    return static_cast<int>(std::max(10L, price));
}

int Minutes(std::string_view hhmm)
{
    if (hhmm.size() != 5 || hhmm[2] != ':')
        return -1;
    return static_cast<int>(txt::Atol(hhmm.substr(0, 2)) * 60 + txt::Atol(hhmm.substr(3, 2)));
}

// The fare table has no Pudong or Nanyuan lines: those airports sell at the
// fare of their city's main airport, as a second airport without a line does.
std::string FareCode(const std::string& code)
{
    if (code == "NAY")
        return "PEK";
    for (const CCityAirports& city : CitiesWithTwoAirports())
        if (code == city.m_szSecondCode)
            return city.m_szMainCode;
    return code;
}

bool CodeMatches(const COfferQuery& query, const std::string& asked, const std::string& airport)
{
    if (asked == airport)
        return true;
    if (asked == "BJS")
        return FareCode(airport) == "PEK";
    if (query.m_bMergeShanghai && (asked == "SHA" || asked == "PVG"))
        return airport == "SHA" || airport == "PVG";
    if (query.m_bWholeCity)
        if (const CCityAirports* city = FindCityAirports(asked))
            return airport == city->m_szSecondCode;
    return false;
}

bool IsDayMask(std::string_view days)
{
    if (days.size() != 7)
        return false;
    for (size_t i = 0; i < 7; ++i)
        if (days[i] != '.' && days[i] != static_cast<char>('1' + i))
            return false;
    return true;
}

} // namespace

COfferGenerator::COfferGenerator()
{
    LoadTimetable(m_listTimetable);
    LoadFullPrices(m_listFares);
    BuildCityTable(m_listCities);
    Index();
}

COfferGenerator::COfferGenerator(const TimetableList& timetable, const TimetableList& fares)
    : m_listTimetable(timetable)
    , m_listFares(fares)
{
    BuildCityTable(m_listCities);
    Index();
}

std::string COfferGenerator::AirportCode(std::string_view airportName) const
{
    // The timetable writes some airports differently from the city table
    // (长沙黄花机场 against 长沙黃花机场), so an exact name wins, then the
    // longest city name the airport name starts with, then one it contains.
    const CCityInfo* best = nullptr;
    for (const CCityInfo& city : m_listCities)
        if (city.m_strAirport == airportName)
            return city.m_strCode;
    for (const CCityInfo& city : m_listCities)
        if (txt::Find(airportName, city.m_strCity) == 0 && (!best || city.m_strCity.size() > best->m_strCity.size()))
            best = &city;
    if (!best)
        for (const CCityInfo& city : m_listCities)
            if (txt::Find(airportName, city.m_strCity) >= 0
                && (!best || city.m_strCity.size() > best->m_strCity.size()))
                best = &city;
    return best ? best->m_strCode : std::string();
}

void COfferGenerator::Index()
{
    auto cityOf = [this](const std::string& code) {
        std::string city;
        for (const CCityInfo& c : m_listCities)
            if (c.m_strCode == code) {
                city = c.m_strCity;
                break;
            }
        // 北京南苑 is an airport of 北京: a site names the city, not the airport.
        for (const CCityInfo& c : m_listCities)
            if (c.m_strCity.size() < city.size() && txt::Find(city, c.m_strCity) == 0)
                return c.m_strCity;
        return city;
    };
    std::map<std::string, std::string> codes;
    for (const CAirlineStaticInfo& info : m_listTimetable) {
        for (const std::string* name : { &info.m_strDepAirport, &info.m_strArrAirport })
            if (!codes.count(*name))
                codes[*name] = AirportCode(*name);
        Row row { &info, codes[info.m_strDepAirport], codes[info.m_strArrAirport], {}, {} };
        if (row.strDepCode.empty() || row.strArrCode.empty())
            continue;
        row.strDepCity = cityOf(row.strDepCode);
        row.strArrCity = cityOf(row.strArrCode);
        m_listRows.push_back(std::move(row));
    }
}

bool COfferGenerator::ParseDate(std::string_view date, long* dayNumber)
{
    int part[3] = { 0, 0, 0 };
    int digits[3] = { 0, 0, 0 };
    int field = 0;
    for (char c : date) {
        if (c == '-') {
            if (++field > 2)
                return false;
        } else if (c >= '0' && c <= '9') {
            if (++digits[field] > 4)
                return false;
            part[field] = part[field] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    if (field != 2 || digits[0] != 4 || digits[1] == 0 || digits[1] > 2 || digits[2] == 0 || digits[2] > 2)
        return false;
    int y = part[0], m = part[1], d = part[2];
    static const int kMonthDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m < 1 || m > 12 || d < 1 || d > kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return false;
    *dayNumber = CivilDayNumber(y, m, d);
    return true;
}

int COfferGenerator::Weekday(long dayNumber)
{
    // 1970-01-01 was a Thursday (4).
    long w = ((dayNumber + 3) % 7 + 7) % 7;
    return static_cast<int>(w) + 1;
}

bool COfferGenerator::OperatesOn(std::string_view days, std::string_view flightNo, long dayNumber)
{
    if (IsDayMask(days)) {
        int wd = Weekday(dayNumber);
        return days[static_cast<size_t>(wd - 1)] == static_cast<char>('0' + wd);
    }
    // "隔天班" flies every other day, "隔3日班" every fourth (three days
    // between flights); the flight number fixes which days, so not every
    // such flight flies on the same ones.
    int at = txt::Find(days, "隔");
    if (at >= 0) {
        long gap = 1;
        std::string_view rest = days.substr(static_cast<size_t>(at) + std::string_view("隔").size());
        if (!rest.empty() && rest[0] >= '0' && rest[0] <= '9')
            gap = std::max(1L, txt::Atol(rest));
        long period = gap + 1;
        long phase = static_cast<long>(StableHash({ flightNo }) % static_cast<uint64_t>(period));
        return ((dayNumber % period) + period) % period == phase;
    }
    // Any other free text: the timetable gives no days, so the flight is shown every day.
    return true;
}

int COfferGenerator::FullFare(const Row& row) const
{
    std::string fare = FindFullPrice(m_listFares, row.strDepCode, row.strArrCode);
    if (fare == "0" || fare.empty())
        fare = FindFullPrice(m_listFares, FareCode(row.strDepCode), FareCode(row.strArrCode));
    long yuan = txt::Atol(fare);
    if (yuan > 0)
        return static_cast<int>(yuan);
    // No published fare: price by block time, which follows distance
    // (北京-上海, 2 h 10 min, comes out near its real 1130).
    int dep = Minutes(row.pInfo->m_strDepTime), arr = Minutes(row.pInfo->m_strArrTime);
    int block = (dep < 0 || arr < 0) ? 150 : (arr - dep + 24 * 60) % (24 * 60);
    if (block == 0)
        block = 150;
    return std::clamp(RoundToTen((200L + 7L * block) * 100L), 150, 4140);
}

std::vector<CGeneratedFlight> COfferGenerator::FindFlights(const COfferQuery& query) const
{
    std::vector<CGeneratedFlight> flights;
    long day = 0;
    if (!ParseDate(query.m_strDate, &day))
        return flights;
    const long demand = DemandPerMille(day, Today());
    std::set<std::tuple<std::string, std::string, std::string>> seen;
    for (const Row& row : m_listRows) {
        const CAirlineStaticInfo& info = *row.pInfo;
        if (!query.m_strCompany.empty() && info.m_strCompany != query.m_strCompany)
            continue;
        if (!CodeMatches(query, query.m_strDepCode, row.strDepCode)
            || !CodeMatches(query, query.m_strArrCode, row.strArrCode))
            continue;
        if (!OperatesOn(info.m_strDays, info.m_strFlightNo, day))
            continue;
        // A flight listed twice (another aircraft on other days) is sold once.
        if (!seen.insert({ info.m_strFlightNo, row.strDepCode, row.strArrCode }).second)
            continue;

        CGeneratedFlight f;
        f.m_strFlightNo = info.m_strFlightNo;
        f.m_strAirlineCode = txt::Left(info.m_strFlightNo, 2);
        f.m_strNumber = txt::Mid(info.m_strFlightNo, 2);
        f.m_strCompany = info.m_strCompany;
        f.m_strDepAirport = info.m_strDepAirport;
        f.m_strArrAirport = info.m_strArrAirport;
        f.m_strDepCity = row.strDepCity;
        f.m_strArrCity = row.strArrCity;
        f.m_strDepCode = row.strDepCode;
        f.m_strArrCode = row.strArrCode;
        f.m_strDepTime = info.m_strDepTime;
        f.m_strArrTime = info.m_strArrTime;
        f.m_strPlaneType = info.m_strPlaneType;
        f.m_strDate = query.m_strDate;
        f.m_nFullPrice = FullFare(row);
        const int base = RouteBasePercent(FareCode(row.strDepCode), FareCode(row.strArrCode));

        const uint64_t h = StableHash({ info.m_strFlightNo, std::to_string(day), row.strDepCode, row.strArrCode });
        auto fare = [&](const char* cabin, int percent, int seats, bool first) {
            CGeneratedFare c;
            c.m_strCabin = cabin;
            c.m_nPercent = percent;
            c.m_nPrice = RoundToTen(static_cast<long>(f.m_nFullPrice) * percent);
            c.m_nSeats = seats;
            c.m_bFirst = first;
            f.m_listFares.push_back(c);
        };
        if ((h >> 8) % 3 == 0)
            fare("F", kFirstClassPercent, 1 + static_cast<int>((h >> 12) % 8), true);
        fare("Y", 100, 9, false);
        // About one flight-day in twelve sells no discount at all.
        if (h % 12 != 0) {
            // Most flights of a day sell above the route's cheapest, a few
            // near it: the flight's premium is the square of an even draw.
            const long draw = static_cast<long>((h >> 48) % 1000);
            const long premium = 1000 + 600 * draw * draw / 1000000;
            const long perMille = demand * premium / 1000 * SitePerMille(info.m_strCompany) / 1000;
            const int lowest = ScalePercent(base, perMille);
            // A day dear enough leaves the flight at its full fare.
            if (lowest < kFullPercent) {
                // Up to two classes between Y and the lowest open one.
                int between = 0;
                for (int i = 1; i < kBucketCount && between < 2; ++i)
                    if (kEconomyBuckets[i].percent >= lowest + 5 && (h >> (20 + i)) % 5 == 0) {
                        fare(kEconomyBuckets[i].cabin, kEconomyBuckets[i].percent, 9, false);
                        ++between;
                    }
                fare(CabinOf(lowest), lowest, 1 + static_cast<int>((h >> 40) % 9), false);
            }
        }
        flights.push_back(std::move(f));
    }
    std::stable_sort(flights.begin(), flights.end(), [](const CGeneratedFlight& a, const CGeneratedFlight& b) {
        return std::tie(a.m_strDepTime, a.m_strFlightNo) < std::tie(b.m_strDepTime, b.m_strFlightNo);
    });
    return flights;
}

std::vector<CGeneratedFlight> COfferGenerator::FindAgentFlights(const COfferQuery& query, std::string_view agent) const
{
    const long level = SitePerMille(agent);
    std::vector<CGeneratedFlight> flights = FindFlights(query);
    for (CGeneratedFlight& f : flights) {
        CGeneratedFare& cheapest = f.m_listFares.back();
        if (cheapest.m_bFirst || cheapest.m_nPercent >= kFullPercent)
            continue;
        const uint64_t h = StableHash({ agent, f.m_strFlightNo, f.m_strDate });
        const long jitter = 960 + static_cast<long>(h % 81);
        // Still a discount: an agent's cheapest class never becomes the full fare.
        const int percent = ScalePercent(cheapest.m_nPercent, level * jitter / 1000, kFullPercent - 1);
        cheapest.m_nPercent = percent;
        cheapest.m_strCabin = CabinOf(percent);
        cheapest.m_nPrice = RoundToTen(static_cast<long>(f.m_nFullPrice) * percent);
        // A class in between that is no longer dearer than the cheapest is not shown.
        f.m_listFares.erase(std::remove_if(f.m_listFares.begin(), f.m_listFares.end() - 1,
                                [percent](const CGeneratedFare& c) { return !c.m_bFirst && c.m_nPercent <= percent; }),
            f.m_listFares.end() - 1);
    }
    return flights;
}

long COfferGenerator::Today() const
{
    if (m_nToday != kClockToday)
        return m_nToday;
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return CivilDayNumber(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}
