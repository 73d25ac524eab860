// SPDX-License-Identifier: GPL-3.0-or-later
// The per-flight comparison page of a search: one row per flight with the
// airline's own price beside every agent's, built from the same offers as the
// airline and agent pages and rewritten with them after every site's answer.
#pragma once
#include "records/city_table.h"
#include "records/records.h"

#include <string>
#include <string_view>
#include <vector>

// The source of an offer on the comparison page: "" for the airline's own
// site, otherwise the agent's name.
using SourceKey = std::string;

// The flight number an offer stands for, so that the spellings sites use for
// one flight meet: "MU5101", "mu 5101", "*MU5101" and "MU5101\r\n代码共享"
// all give "MU5101". Text without a designator and number is kept, trimmed.
std::string FlightKey(std::string_view flightNo);

// One flight on the comparison page.
struct CFlightRow {
    std::string m_strFlightNo; // FlightKey of its offers
    std::string m_strDate;
    std::string m_strAirline; // the airline's full name where it is known
    std::string m_strDepTime;
    std::string m_strArrTime;
    std::string m_strDepPlace; // as the agents' places are cleaned ("国际", "机场" removed)
    std::string m_strArrPlace;
    // The cheapest offer of each source, in the page's column order; null where
    // that source does not sell the flight. Points into the search's offers.
    std::vector<const CTicketInfo*> m_sources;
    std::string m_strMinPrice; // the lowest price over all sources
    std::vector<bool> m_cheapest; // per source: asks exactly the lowest price
    long m_nOffers = 0; // offers folded into the row
};

struct CComparison {
    std::vector<SourceKey> m_sources; // "", then 携程 and 艺龙, then other agents as they appear
    std::vector<CFlightRow> m_rows; // cheapest first; equal prices by departure time
};

// Folds the shown offers (a price other than "0") of a search by flight number
// and date. The rows point into `search`, which must outlive the result.
CComparison CompareFlights(const CFarewiseInfo& search);

// The comparison page beside the airline page: "X.html" gives "X_COMPARE.html".
std::string ComparePagePath(std::string_view resultFile);

// Writes the comparison page of the search to ComparePagePath(m_strResultFile).
// False when the city table is missing or the page could not be written.
bool RenderComparePage(const CityList* cities, const CFarewiseInfo& search);
