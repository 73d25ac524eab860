// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in timetable and full-fare tables, loaded once at start-up.
#pragma once
#include "record_list.h"

#include <string>
#include <string_view>
#include <vector>

// A timetable row; the full-fare table uses only the two airports and the fare.
struct CAirlineStaticInfo {
    std::string m_strFlightNo;
    std::string m_strCompany;
    std::string m_strDepAirport;
    std::string m_strArrAirport;
    std::string m_strDepTime;
    std::string m_strArrTime;
    std::string m_strDays;
    std::string m_strPlaneType;
    std::string m_strFullPrice;
};

using TimetableList = CRecordList<CAirlineStaticInfo>;

// The shared line rules of both tables: lines end at LF (a last piece without
// LF is no line), the CR before the LF belongs to no field, fields split at
// commas with an empty first and an empty last field dropped. Lines with fewer
// than `fieldsNeeded` fields are skipped; extra fields are ignored.
std::vector<std::vector<std::string>> SplitTableLines(std::string_view bytes, size_t fieldsNeeded);
// The same rules, handing each kept line's first `fieldsNeeded` fields to `take`
// without copying them first (the start-up path).
template <typename Take> void ForEachTableLine(std::string_view bytes, size_t fieldsNeeded, Take take)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t lf = bytes.find('\n', start); lf != std::string_view::npos; lf = bytes.find('\n', start)) {
        std::string_view line = bytes.substr(start, lf - start);
        start = lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        fields.clear();
        size_t from = 0;
        for (;;) {
            size_t comma = line.find(',', from);
            fields.push_back(
                line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
            if (comma == std::string_view::npos)
                break;
            from = comma + 1;
        }
        if (!fields.empty() && fields.front().empty())
            fields.erase(fields.begin());
        if (!fields.empty() && fields.back().empty())
            fields.pop_back();
        if (fields.size() >= fieldsNeeded)
            take(fields.data());
    }
}

// The compiled-in data sets, byte for byte.
std::string_view TimetableBytes();
std::string_view FullPriceBytes();

void LoadTimetable(TimetableList& list);
void LoadTimetableFrom(std::string_view bytes, TimetableList& list);
void LoadFullPrices(TimetableList& list);
void LoadFullPricesFrom(std::string_view bytes, TimetableList& list);

// Aircraft of the first row with exactly this flight number; "" when none or when empty.
std::string FindPlaneType(const TimetableList& timetable, std::string_view flightNo);
// The airlines of rows whose airports begin with the two city names, each followed
// by "&", in order of first appearance; "" when no row matches.
std::string FindRouteCompanies(const TimetableList& timetable, std::string_view depCity, std::string_view arrCity);
// The fare of the first row matching the pair in either direction; "0" when none.
std::string FindFullPrice(const TimetableList& fares, std::string_view depCode, std::string_view arrCode);
// The discount cell: price / full fare in tenths, one decimal, at most "10.0";
// "-" when either is no sound price (price_rule.h), "0" for none included.
std::string FormatDiscount(std::string_view price, std::string_view fullPrice);
