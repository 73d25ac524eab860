// SPDX-License-Identifier: GPL-3.0-or-later
// A result tab's offers written to a file the user chose: the offers the tab
// shows (those with a price), as CSV or JSON.
#pragma once
#include "records/records.h"

#include <string>

// UTF-8 with a byte-order mark, so that spreadsheet programs read the Chinese.
std::string OffersCsvFile(const CFarewiseInfo& record);
// {"date", "depCity", "arrCity", "depCode", "arrCode", "offers": [{COLUMN: TEXT, ...}, ...]}
// with the CSV columns as keys.
std::string OffersJsonFile(const CFarewiseInfo& record);
