// SPDX-License-Identifier: GPL-3.0-or-later
#include "records.h"

#include "offer_shape.h"
#include "price_rule.h"

#include <cstdio>

const std::array<std::string, kSiteCount>& SiteTableOrder()
{
    // Puts each site's key at its record slot. `at` throws for a slot outside kSiteCount, and a
    // slot that no site takes stays "".
    static const std::array<std::string, kSiteCount> order = [] {
        std::array<std::string, kSiteCount> keys;
        for (const SiteInfo& site : SiteRegistry())
            keys.at(static_cast<size_t>(site.m_nRecordSlot)) = site.m_szKey;
        return keys;
    }();
    return order;
}

const COfferField* FindOfferField(std::string_view name)
{
    // Linear lookup by field name; an unknown name gives null.
    for (const COfferField& field : kOfferFields)
        if (name == field.m_szName)
            return &field;
    return nullptr;
}

CFarewiseInfo::CFarewiseInfo(const Route& leg, std::string sites)
    : CFarewiseInfo(
        leg.m_strDepCity, leg.m_strArrCity, leg.m_strDepCode, leg.m_strArrCode, leg.m_strDate, std::move(sites))
{
}

void CTicketInfo::SetRoute(const Route& leg)
{
    m_strDepCode = leg.m_strDepCode;
    m_strArrCode = leg.m_strArrCode;
    m_strDepPlace = leg.m_strDepCity;
    m_strArrPlace = leg.m_strArrCity;
    m_strDate = leg.m_strDate;
}

void CUrlInfo::SetRoute(const Route& leg)
{
    m_strDepCity = leg.m_strDepCity;
    m_strArrCity = leg.m_strArrCity;
    m_strDepCode = leg.m_strDepCode;
    m_strArrCode = leg.m_strArrCode;
    m_strDate = leg.m_strDate;
}

CFarewiseInfo::CFarewiseInfo(std::string depCity, std::string arrCity, std::string depCode, std::string arrCode,
    std::string date, std::string sites)
    : m_strDepCity(std::move(depCity))
    , m_strArrCity(std::move(arrCity))
    , m_strDepCode(std::move(depCode))
    , m_strArrCode(std::move(arrCode))
    , m_strDate(std::move(date))
    , m_strSites(std::move(sites))
    , m_strSiteName(SiteTableOrder())
{
    // -1 means the site has not reported; 0 means it reported and had no offers.
    m_nSiteCount.fill(-1);
}

CFarewiseInfo::~CFarewiseInfo()
{
    m_listTickets.RemoveAll();
    m_listUrls.RemoveAll();
}

// One "key,count;" per slot in table order, so a site never reported shows as ",-1;" after its
// key.
std::string CFarewiseInfo::FormatSiteStatus() const
{
    std::string status;
    for (int i = 0; i < kSiteCount; ++i)
        status
            += m_strSiteName[static_cast<size_t>(i)] + "," + std::to_string(m_nSiteCount[static_cast<size_t>(i)]) + ";";
    return status;
}

// Counting from -1: adding 1 gives 1, adding 1 again gives 2, and adding 0 leaves 2. Adding 0 to
// -1 gives 0. A site not in the table changes nothing.
void CFarewiseInfo::CountSiteOffers(std::string site, int n)
{
    for (size_t i = 0; i < m_strSiteName.size(); ++i) {
        if (m_strSiteName[i] != site)
            continue;
        int& count = m_nSiteCount[i];
        if (n != 0)
            count = count == -1 ? n : count + n;
        else if (count == -1)
            count = 0;
        return;
    }
}

int CFarewiseInfo::SiteCount(const std::string& site) const
{
    for (size_t i = 0; i < m_strSiteName.size(); ++i)
        if (m_strSiteName[i] == site)
            return m_nSiteCount[i];
    // An unknown site reads as -1, the same as a site that never reported.
    return -1;
}

void CFarewiseInfo::CountUnreadableOffer(const std::string& site)
{
    for (size_t i = 0; i < m_strSiteName.size(); ++i) {
        if (m_strSiteName[i] == site) {
            // A site not in the table is ignored.
            ++m_nSiteUnreadable[i];
            return;
        }
    }
}

int CFarewiseInfo::SiteUnreadable(const std::string& site) const
{
    for (size_t i = 0; i < m_strSiteName.size(); ++i)
        if (m_strSiteName[i] == site)
            return m_nSiteUnreadable[i];
    return 0;
}

CSiteOutcome* CFarewiseInfo::SiteOutcome(const std::string& site)
{
    for (size_t i = 0; i < m_strSiteName.size(); ++i)
        if (m_strSiteName[i] == site)
            return &m_siteOutcome[i];
    return nullptr;
}

const CSiteOutcome* CFarewiseInfo::SiteOutcome(const std::string& site) const
{
    // Shares the non-const lookup, so both overloads find the same slot.
    return const_cast<CFarewiseInfo*>(this)->SiteOutcome(site);
}

void AppendOffer(CFarewiseInfo& search, const CTicketInfo& offer)
{
    CTicketInfo clean;
    // Every field listed in kOfferFields is copied without control characters; a field not listed
    // keeps its default.
    for (const COfferField& field : kOfferFields)
        clean.*field.m_pMember = WithoutControlCharacters(offer.*field.m_pMember);
    // The count goes to the agent when one is named, else to the airline.
    const std::string& site = clean.m_strAgent.empty() ? clean.m_strCompany : clean.m_strAgent;
    // A price still at "0" means the parser found no fare for the flight: the
    // offer is kept and counted, and no page shows it or takes it as lowest.
    if (clean.m_strPrice != kNoPrice) {
        // Stores plain digits, so "1,130" is kept as "1130" and compares as a number.
        clean.m_strPrice = SoundPrice(clean.m_strPrice);
        if (clean.m_strPrice.empty() || !CouldBeFlightNumber(clean.m_strFlightNo) || !CouldBeTime(clean.m_strDepTime)
            || !CouldBeTime(clean.m_strArrTime)) {
            // A refused offer is neither kept nor counted as an offer, so a site with only refused
            // offers keeps the count -1.
            search.CountUnreadableOffer(site);
            return;
        }
    }
    search.m_listTickets.AddTail(clean);
    // Each kept offer, priced or at kNoPrice, adds one to its site's count.
    search.CountSiteOffers(site, 1);
}
