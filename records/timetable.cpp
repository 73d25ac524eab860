// SPDX-License-Identifier: GPL-3.0-or-later
#include "timetable.h"

#include "platform/text_ops.h"

#include <cstdio>

extern const unsigned char* const farewise_timetable_data;
extern const std::size_t farewise_timetable_size;
extern const unsigned char* const farewise_fullprice_data;
extern const std::size_t farewise_fullprice_size;

std::string_view TimetableBytes()
{
    return {reinterpret_cast<const char*>(farewise_timetable_data), farewise_timetable_size};
}

std::string_view FullPriceBytes()
{
    return {reinterpret_cast<const char*>(farewise_fullprice_data), farewise_fullprice_size};
}

std::vector<std::vector<std::string>> SplitTableLines(std::string_view bytes, size_t fieldsNeeded)
{
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    std::vector<std::string> fields;
    for (size_t lf = bytes.find('\n', start); lf != std::string_view::npos; lf = bytes.find('\n', start)) {
        std::string_view line = bytes.substr(start, lf - start);
        start = lf + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        fields.clear();
        size_t from = 0;
        for (;;) {
            size_t comma = line.find(',', from);
            fields.emplace_back(line.substr(from, comma == std::string_view::npos ? std::string_view::npos : comma - from));
            if (comma == std::string_view::npos)
                break;
            from = comma + 1;
        }
        if (!fields.empty() && fields.front().empty())
            fields.erase(fields.begin());
        if (!fields.empty() && fields.back().empty())
            fields.pop_back();
        if (fields.size() < fieldsNeeded)
            continue;
        fields.resize(fieldsNeeded);
        lines.push_back(fields);
    }
    return lines;
}

void LoadTimetableFrom(std::string_view bytes, TimetableList& list)
{
    for (auto& f : SplitTableLines(bytes, 8)) {
        CAirlineStaticInfo row;
        row.m_strFlightNo = std::move(f[0]);
        row.m_strCompany = std::move(f[1]);
        row.m_strDepAirport = std::move(f[2]);
        row.m_strDepTime = std::move(f[3]);
        row.m_strArrAirport = std::move(f[4]);
        row.m_strArrTime = std::move(f[5]);
        row.m_strDays = std::move(f[6]);
        row.m_strPlaneType = std::move(f[7]);
        list.AddTail(row);
    }
}

void LoadTimetable(TimetableList& list)
{
    LoadTimetableFrom(TimetableBytes(), list);
}

void LoadFullPricesFrom(std::string_view bytes, TimetableList& list)
{
    for (auto& f : SplitTableLines(bytes, 3)) {
        CAirlineStaticInfo row;
        row.m_strDepAirport = std::move(f[0]);
        row.m_strArrAirport = std::move(f[1]);
        row.m_strFullPrice = std::move(f[2]);
        list.AddTail(row);
    }
}

void LoadFullPrices(TimetableList& list)
{
    LoadFullPricesFrom(FullPriceBytes(), list);
}

std::string FindPlaneType(const TimetableList& timetable, std::string_view flightNo)
{
    if (flightNo.empty())
        return "";
    for (const auto& row : timetable)
        if (row.m_strFlightNo == flightNo)
            return row.m_strPlaneType;
    return "";
}

static bool BeginsWith(const std::string& text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string FindRouteCompanies(const TimetableList& timetable, std::string_view depCity, std::string_view arrCity)
{
    std::string companies;
    for (const auto& row : timetable) {
        if (!BeginsWith(row.m_strArrAirport, arrCity) || !BeginsWith(row.m_strDepAirport, depCity))
            continue;
        if (txt::Find(companies, row.m_strCompany) < 0)
            companies += row.m_strCompany + "&";
    }
    return companies;
}

std::string FindFullPrice(const TimetableList& fares, std::string_view depCode, std::string_view arrCode)
{
    for (const auto& row : fares) {
        if ((row.m_strDepAirport == depCode && row.m_strArrAirport == arrCode) ||
            (row.m_strDepAirport == arrCode && row.m_strArrAirport == depCode))
            return row.m_strFullPrice;
    }
    return "0";
}

std::string FormatDiscount(std::string_view price, std::string_view fullPrice)
{
    if (fullPrice == "0")
        return "-";
    double d = txt::Atof(price) / txt::Atof(fullPrice) * 10.0;
    if (d > 10.0)
        return "10.0";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", d);
    return buffer;
}
