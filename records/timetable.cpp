// SPDX-License-Identifier: GPL-3.0-or-later
#include "timetable.h"

#include "platform/text_ops.h"
#include "price_rule.h"

#include <cstdio>
#include <optional>

extern const unsigned char* const farewise_timetable_data;
extern const std::size_t farewise_timetable_size;
extern const unsigned char* const farewise_fullprice_data;
extern const std::size_t farewise_fullprice_size;

std::string_view TimetableBytes()
{
    // The length comes from its own symbol, so the view does not rely on a terminating zero in the
    // data.
    return { reinterpret_cast<const char*>(farewise_timetable_data), farewise_timetable_size };
}

std::string_view FullPriceBytes()
{
    return { reinterpret_cast<const char*>(farewise_fullprice_data), farewise_fullprice_size };
}

std::vector<std::vector<std::string>> SplitTableLines(std::string_view bytes, size_t fieldsNeeded)
{
    std::vector<std::vector<std::string>> lines;
    // Each kept line is copied into owned strings because the views point into `bytes` and into a
    // field buffer that is reused for the next line.
    ForEachTableLine(bytes, fieldsNeeded, [&](const std::string_view* f) { lines.emplace_back(f, f + fieldsNeeded); });
    return lines;
}

void LoadTimetableFrom(std::string_view bytes, TimetableList& list)
{
    // A timetable line needs eight fields: flight number, company, departure airport, departure
    // time, arrival airport, arrival time, days, plane type; any further field is ignored.
    ForEachTableLine(bytes, 8, [&](const std::string_view* f) {
        CAirlineStaticInfo row;
        row.m_strFlightNo = f[0];
        row.m_strCompany = f[1];
        row.m_strDepAirport = f[2];
        row.m_strDepTime = f[3];
        row.m_strArrAirport = f[4];
        row.m_strArrTime = f[5];
        row.m_strDays = f[6];
        row.m_strPlaneType = f[7];
        list.AddTail(std::move(row));
    });
}

void LoadTimetable(TimetableList& list) { LoadTimetableFrom(TimetableBytes(), list); }

void LoadFullPricesFrom(std::string_view bytes, TimetableList& list)
{
    // A fare line needs three fields: departure airport, arrival airport and full fare; the row's
    // other members stay empty.
    ForEachTableLine(bytes, 3, [&](const std::string_view* f) {
        CAirlineStaticInfo row;
        row.m_strDepAirport = f[0];
        row.m_strArrAirport = f[1];
        row.m_strFullPrice = f[2];
        list.AddTail(std::move(row));
    });
}

void LoadFullPrices(TimetableList& list) { LoadFullPricesFrom(FullPriceBytes(), list); }

std::string FindPlaneType(const TimetableList& timetable, std::string_view flightNo)
{
    // The early return keeps an empty flight number from matching a row whose flight number is
    // also empty.
    if (flightNo.empty())
        return "";
    for (const auto& row : timetable)
        if (row.m_strFlightNo == flightNo)
            return row.m_strPlaneType;
    return "";
}

static bool BeginsWith(const std::string& text, std::string_view prefix)
{
    // A text shorter than the prefix never matches, while an empty prefix matches every text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string FindRouteCompanies(const TimetableList& timetable, std::string_view depCity, std::string_view arrCity)
{
    std::string companies;
    for (const auto& row : timetable) {
        // Airports match by prefix, so a city name matches every airport whose name starts with
        // it.
        if (!BeginsWith(row.m_strArrAirport, arrCity) || !BeginsWith(row.m_strDepAirport, depCity))
            continue;
        // A company already in the list is not added again; rows with companies A, B, A give
        // "A&B&".
        if (txt::Find(companies, row.m_strCompany) < 0)
            companies += row.m_strCompany + "&";
    }
    return companies;
}

std::string FindFullPrice(const TimetableList& fares, std::string_view depCode, std::string_view arrCode)
{
    for (const auto& row : fares) {
        // The first row for the pair in either direction wins: a row "X,Y,1130" answers both X to
        // Y and Y to X.
        if ((row.m_strDepAirport == depCode && row.m_strArrAirport == arrCode)
            || (row.m_strDepAirport == arrCode && row.m_strArrAirport == depCode))
            return row.m_strFullPrice;
    }
    return "0";
}

std::string FormatDiscount(std::string_view price, std::string_view fullPrice)
{
    // Both go through the price rule: "1,130" is 1130 yuan, and a price that
    // is none ("0") or no price at all has no discount, nor has a route
    // without a full fare.
    const std::optional<long> full = PriceValue(fullPrice);
    const std::optional<long> value = PriceValue(price);
    if (!full || !value)
        return "-";
    // The discount is in tenths of the full fare: a price of 565 over a full fare of 1130 gives
    // 0.5 × 10 = 5.0, written "5.0".
    const double d = static_cast<double>(*value) / static_cast<double>(*full) * 10.0;
    // A price above the full fare is capped: 1200 over 1000 would be 12.0 and is written "10.0".
    if (d > 10.0)
        return "10.0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", d);
    return buffer;
}
