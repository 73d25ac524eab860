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
// The discount cell: "-" without a full fare, else price / full fare in tenths,
// one decimal, at most "10.0".
std::string FormatDiscount(std::string_view price, std::string_view fullPrice);
