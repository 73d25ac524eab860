// SPDX-License-Identifier: GPL-3.0-or-later
// The airline a flight belongs to, one rule for every table, page, file and
// notice that names it. Agents print airlines by short names that hide inside
// other airlines' full names (海南航空 holds 南航, 上海航空 holds 海航), so the
// company text alone cannot tell them apart; the flight number can.
#pragma once
#include "records.h"

#include <string>
#include <string_view>

struct COfferAirline {
    const SiteInfo* m_pSite = nullptr; // the registry's airline; null when none is known
    std::string m_strName; // GBK: that airline's full name, else the company text as it stands
};

// The flight number's designator decides (FM5101 is 上海航空's, whatever site
// sold it). For a designator no site of the registry flies under, the company
// text does: an airline's full name, else the short name an agent printed
// (国航 -> 中国国航), else the text itself.
COfferAirline AirlineOf(std::string_view flightNo, std::string_view company);
COfferAirline AirlineOfOffer(const CTicketInfo& offer);
