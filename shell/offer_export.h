// SPDX-License-Identifier: GPL-3.0-or-later
// A result tab's offers written to a file the user chose, as CSV or JSON: every
// offer the search kept, those the site gave no price for with the price "0",
// as the search record and `farewise-cli search` give them.
#pragma once
#include "records/records.h"

#include <string>
#include <vector>

// UTF-8 with a byte-order mark, so that spreadsheet programs read the Chinese.
std::string OffersCsvFile(const CFarewiseInfo& record);
// {"date", "depCity", "arrCity", "depCode", "arrCode", "offers": [{COLUMN: TEXT, ...}, ...]}
// with the CSV columns as keys.
std::string OffersJsonFile(const CFarewiseInfo& record);

// One offer as a result page shows it (GBK): its flight as printed, who sells
// it ("" for the airline's own site) and its price as printed.
struct ShownOffer {
    std::string strFlightNo;
    std::string strAgent;
    std::string strPrice;
};
// The record with only the offers among `shown`, in the record's order: what
// the filters of a page leave. An offer matches whatever spelling of its
// flight number the page printed ("MU5101 代码共享" is MU5101) and whatever
// form of its price.
CFarewiseInfo WithOffersShown(const CFarewiseInfo& record, const std::vector<ShownOffer>& shown);
