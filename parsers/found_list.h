// SPDX-License-Identifier: GPL-3.0-or-later
// The found list of the sites that list every fare of a flight: offers are
// gathered first, one per flight number, and published to the search at the end.
#pragma once
#include "records/records.h"

#include <string_view>
#include <vector>

class CParserWorker;

using CFoundList = std::vector<CTicketInfo>;

// Whether a fare class priced `candidate` takes the place of the one priced
// `current` in a choice of the cheapest class. The sites' own order (a
// strictly lower fare wins, so among equal fares the first stays) holds
// between sound prices (price_rule.h); a sound price always replaces an
// unsound one ("售完", or "0" for none), and an unsound one never replaces
// anything: a sold-out class must not hide the fare of the flight.
bool IsCheaperClass(std::string_view candidate, std::string_view current);

// Keeps the cheapest fare per flight number. The first entry with the same
// flight number decides: one the new offer is a cheaper class than
// (IsCheaperClass) is removed and the new offer goes to the end of the list (so
// a flight moves back when a cheaper fare turns up later); otherwise, an equal
// price included, the new offer is dropped.
void MergeCheapestPerFlight(CFoundList& found, const CTicketInfo& offer);

// Appends every entry, in list order, to the worker's search record.
void PublishFoundList(CParserWorker& worker, const CFoundList& found);
