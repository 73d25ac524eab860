// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer_airline.h"

namespace {

COfferAirline Named(const SiteInfo* site) { return { site, site->m_szKey }; }

} // namespace

COfferAirline AirlineOf(std::string_view flightNo, std::string_view company)
{
    if (const SiteInfo* site = FindAirlineByFlightNo(flightNo))
        return Named(site);
    // A full name is taken whole before short names are looked for in it.
    if (const SiteInfo* site = FindSite(company); site != nullptr && !site->IsAgent())
        return Named(site);
    if (const SiteInfo* site = FindAirlineByShortName(company))
        return Named(site);
    return { nullptr, std::string(company) };
}

COfferAirline AirlineOfOffer(const CTicketInfo& offer) { return AirlineOf(offer.m_strFlightNo, offer.m_strCompany); }
