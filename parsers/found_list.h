// SPDX-License-Identifier: GPL-3.0-or-later
// The found list of the sites that list every fare of a flight: offers are
// gathered first, one per flight number, and published to the search at the end.
#pragma once
#include "records/records.h"

#include <vector>

class CParserWorker;

using CFoundList = std::vector<CTicketInfo>;

// Keeps the cheapest fare per flight number. The first entry with the same
// flight number decides: a dearer one is removed and the new offer goes to the
// end of the list (so a flight moves back when a cheaper fare turns up later);
// otherwise, an equal price included, the new offer is dropped.
void MergeCheapestPerFlight(CFoundList& found, const CTicketInfo& offer);

// Appends every entry, in list order, to the worker's search record.
void PublishFoundList(CParserWorker& worker, const CFoundList& found);
