// SPDX-License-Identifier: GPL-3.0-or-later
// A result tab's offers written to a file the user chose, as CSV or JSON: every
// offer the search kept, those the site gave no price for with the price "0",
// as the search record and `farewise-cli search` give them.
#pragma once
#include "records/records.h"

#include <string>

// UTF-8 with a byte-order mark, so that spreadsheet programs read the Chinese.
std::string OffersCsvFile(const CFarewiseInfo& record);
// {"date", "depCity", "arrCity", "depCode", "arrCode", "offers": [{COLUMN: TEXT, ...}, ...]}
// with the CSV columns as keys.
std::string OffersJsonFile(const CFarewiseInfo& record);
