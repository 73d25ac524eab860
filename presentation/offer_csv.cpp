// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer_csv.h"

#include "platform/gbk.h"
#include "records/timetable.h"

const std::vector<std::string>& OfferCsvColumns()
{
    static const std::vector<std::string> columns = { "date", "depCode", "arrCode", "site", "agent", "flightNo",
        "company", "depTime", "arrTime", "depPlace", "arrPlace", "planeType", "price", "discount" };
    return columns;
}

std::vector<std::string> OfferCsvCells(const CTicketInfo& o, const std::string& site, const std::string& fullPrice)
{
    std::vector<std::string> cells;
    for (const std::string* gbk :
        { &o.m_strDate, &o.m_strDepCode, &o.m_strArrCode, &site, &o.m_strAgent, &o.m_strFlightNo, &o.m_strCompany,
            &o.m_strDepTime, &o.m_strArrTime, &o.m_strDepPlace, &o.m_strArrPlace, &o.m_strPlaneType, &o.m_strPrice })
        cells.push_back(Utf8FromGbk(*gbk));
    // Without a price there is nothing to compare with the full fare.
    cells.push_back(o.m_strPrice == kNoPrice ? "-" : Utf8FromGbk(FormatDiscount(o.m_strPrice, fullPrice)));
    return cells;
}

std::string CsvField(const std::string& utf8)
{
    if (utf8.find_first_of(",\"\r\n") == std::string::npos)
        return utf8;
    std::string quoted = "\"";
    for (char c : utf8) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + CsvField(fields[i]);
    return line + "\r\n";
}
