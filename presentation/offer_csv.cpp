// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer_csv.h"

#include "platform/gbk.h"
#include "records/timetable.h"

#include <iterator>
#include <string_view>

namespace {

constexpr char kSiteColumn[] = "site";
constexpr char kDiscountColumn[] = "discount";

// The columns in the order of the command line's contract: the offer's own
// fields by their names in the field table, and two of the CSV's own.
constexpr const char* kColumns[] = { "date", "depCode", "arrCode", kSiteColumn, "agent", "flightNo", "company",
    "depTime", "arrTime", "depPlace", "arrPlace", "planeType", "price", kDiscountColumn };

// Per column, its offer field; null for the site and the discount.
const std::vector<const COfferField*>& ColumnFields()
{
    static const std::vector<const COfferField*> fields = [] {
        std::vector<const COfferField*> list;
        for (const char* column : kColumns)
            list.push_back(FindOfferField(column));
        return list;
    }();
    return fields;
}

} // namespace

const std::vector<std::string>& OfferCsvColumns()
{
    static const std::vector<std::string> columns(std::begin(kColumns), std::end(kColumns));
    return columns;
}

std::vector<std::string> OfferCsvCells(const CTicketInfo& o, const std::string& site, const std::string& fullPrice)
{
    std::vector<std::string> cells;
    cells.reserve(std::size(kColumns));
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        if (const COfferField* field = ColumnFields()[i])
            cells.push_back(Utf8FromGbk(o.*field->m_pMember));
        else if (kColumns[i] == std::string_view(kSiteColumn))
            cells.push_back(Utf8FromGbk(site));
        else // Without a price there is nothing to compare with the full fare.
            cells.push_back(o.m_strPrice == kNoPrice ? "-" : Utf8FromGbk(FormatDiscount(o.m_strPrice, fullPrice)));
    }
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
