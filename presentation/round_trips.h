// SPDX-License-Identifier: GPL-3.0-or-later
// Round trips as a traveller prices them: an outbound offer and a return
// offer, the cheapest totals first. The command line and the window pair the
// two legs of a search with the same rule.
#pragma once
#include "records/city_table.h"
#include "records/records.h"

#include <string>
#include <vector>

// One pair. The offers point into the two legs' records, which must outlive it.
struct CRoundTrip {
    const CTicketInfo* m_pOutbound = nullptr;
    const CTicketInfo* m_pReturn = nullptr;
    // Where each offer stands in its record's list: the last word on the order.
    long m_nOutboundIndex = 0;
    long m_nReturnIndex = 0;
    long m_nTotal = 0; // yuan: the two sound prices added

    // The total as the offers' prices are written: plain digits.
    std::string Total() const { return std::to_string(m_nTotal); }
};

// What both flights of a pair must share.
enum class PairRule {
    kAny,
    kSameAirline, // flown by one airline (by the flight numbers, whichever site sold them)
    kSameAirport, // the return leaves from the airport the outbound lands at, and lands where it left
    kSameAirlineAndAirport,
};

// The site that sold an offer: its agent, else the airline's own site.
std::string SellerOf(const CTicketInfo& offer);

// Whether `a` comes before `b` in the order pairs are listed: total, then the
// outbound price, the outbound and return flight numbers, the sites that sold
// them, and where the offers stand in their records.
bool RoundTripBefore(const CRoundTrip& a, const CRoundTrip& b);

// The cheapest `limit` pairs of an outbound offer and a return offer that keep
// `rule`, in RoundTripBefore order. An offer without a sound price
// (price_rule.h: "0", nothing, out of range) is never paired. `cities` tells
// airports apart for the airport rules (null: the offers' own codes).
// Never builds every pair: each leg is sorted once and the pairs are drawn
// from the two sorted lists cheapest first.
std::vector<CRoundTrip> CheapestRoundTrips(const CRecordList<CTicketInfo>& outbound,
    const CRecordList<CTicketInfo>& back, size_t limit, PairRule rule = PairRule::kAny,
    const CityList* cities = nullptr);

// Whether a pair keeps a rule (the same test CheapestRoundTrips pairs by).
bool KeepsRule(const CRoundTrip& pair, PairRule rule, const CityList* cities);
