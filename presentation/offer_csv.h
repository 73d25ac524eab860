// SPDX-License-Identifier: GPL-3.0-or-later
// Offers as CSV (RFC 4180): the rows `search --format csv`, `history --format
// csv` and the window's export share. Input GBK, output UTF-8.
#pragma once
#include "records/records.h"

#include <string>
#include <vector>

// date,depCode,arrCode,site,agent,flightNo,company,depTime,arrTime,depPlace,arrPlace,planeType,price,discount
const std::vector<std::string>& OfferCsvColumns();
// One offer's cells in column order (UTF-8); `site` is the site key that found it,
// `fullPrice` the route's full fare for the discount ("0": unknown). An offer
// without a price keeps its price "0" and has the discount "-".
std::vector<std::string> OfferCsvCells(const CTicketInfo& offer, const std::string& site, const std::string& fullPrice);
// A field quoted when it holds a comma, a quotation mark or a line break.
std::string CsvField(const std::string& utf8);
// The fields joined by commas, ended by CR LF.
std::string CsvLine(const std::vector<std::string>& fields);
// The byte-order mark that tells spreadsheet programs the file is UTF-8.
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
