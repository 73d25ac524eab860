// SPDX-License-Identifier: GPL-3.0-or-later
#include "round_trips.h"

#include "compare_page.h"
#include "offer_cells.h"

#include "records/offer_airline.h"
#include "records/price_rule.h"

#include <algorithm>
#include <map>
#include <optional>
#include <queue>
#include <tuple>

namespace {

// One priced offer of a leg, with what the order compares taken once.
struct Leg {
    const CTicketInfo* pOffer;
    long nIndex;
    long nPrice;
    std::string strFlight; // FlightKey: the order must not hang on how a site spells it
    std::string strSeller;
};

bool LegBefore(const Leg& a, const Leg& b)
{
    return std::tie(a.nPrice, a.strFlight, a.strSeller, a.nIndex)
        < std::tie(b.nPrice, b.strFlight, b.strSeller, b.nIndex);
}

// RoundTripBefore over legs already read. Its ties are broken so that a pair
// never comes before the pair of the same outbound and the return listed
// before it: the pairs can then be drawn in order from the sorted legs.
bool PairBefore(const Leg& ao, const Leg& ar, const Leg& bo, const Leg& br)
{
    const long ta = ao.nPrice + ar.nPrice, tb = bo.nPrice + br.nPrice;
    return std::tie(ta, ao.nPrice, ao.strFlight, ar.strFlight, ao.strSeller, ar.strSeller, ao.nIndex, ar.nIndex)
        < std::tie(tb, bo.nPrice, bo.strFlight, br.strFlight, bo.strSeller, br.strSeller, bo.nIndex, br.nIndex);
}

std::optional<Leg> LegOf(const CTicketInfo& offer, long index)
{
    const std::optional<long> price = PriceValue(offer.m_strPrice);
    if (!price)
        return std::nullopt;
    return Leg { &offer, index, *price, FlightKey(offer.m_strFlightNo), SellerOf(offer) };
}

std::string AirlineKey(const CTicketInfo& offer) { return AirlineOfOffer(offer).m_strName; }

std::string AirportOf(const CityList* cities, const std::string& place, const std::string& code)
{
    return cities ? AirportCodeOf(*cities, place, code) : code;
}

// "DEP>ARR" as the outbound flies it; a return is read backwards so that
// the two keys meet when it flies the same airports the other way.
std::string AirportsKey(const CTicketInfo& offer, bool outbound, const CityList* cities)
{
    const std::string dep = AirportOf(cities, offer.m_strDepPlace, offer.m_strDepCode);
    const std::string arr = AirportOf(cities, offer.m_strArrPlace, offer.m_strArrCode);
    if (dep.empty() || arr.empty())
        return {};
    return outbound ? dep + ">" + arr : arr + ">" + dep;
}

// What an offer must share with its partner under a rule; "" shares nothing
// (an offer whose airline or airports are unknown is in no group), except
// under kAny, where every offer is in the one group.
std::optional<std::string> GroupOf(const CTicketInfo& offer, bool outbound, PairRule rule, const CityList* cities)
{
    std::string key;
    if (rule == PairRule::kSameAirline || rule == PairRule::kSameAirlineAndAirport) {
        const std::string airline = AirlineKey(offer);
        if (airline.empty())
            return std::nullopt;
        key += airline;
    }
    if (rule == PairRule::kSameAirport || rule == PairRule::kSameAirlineAndAirport) {
        const std::string airports = AirportsKey(offer, outbound, cities);
        if (airports.empty())
            return std::nullopt;
        key += "|" + airports;
    }
    return key;
}

std::vector<Leg> SortedLegs(const std::vector<Leg>& legs)
{
    std::vector<Leg> sorted = legs;
    std::sort(sorted.begin(), sorted.end(), LegBefore);
    return sorted;
}

// The cheapest `limit` pairs of two sorted lists: each outbound starts on the
// cheapest return, and a pair drawn brings in its outbound's next return.
void DrawPairs(const std::vector<Leg>& out, const std::vector<Leg>& back, size_t limit, std::vector<CRoundTrip>& pairs)
{
    if (out.empty() || back.empty() || limit == 0)
        return;
    using Cell = std::pair<size_t, size_t>;
    auto later = [&](const Cell& a, const Cell& b) {
        return PairBefore(out[b.first], back[b.second], out[a.first], back[a.second]);
    };
    std::priority_queue<Cell, std::vector<Cell>, decltype(later)> heap(later);
    for (size_t i = 0; i < out.size() && i < limit; ++i)
        heap.push({ i, 0 });
    for (size_t drawn = 0; drawn < limit && !heap.empty(); ++drawn) {
        const auto [i, j] = heap.top();
        heap.pop();
        const Leg& o = out[i];
        const Leg& r = back[j];
        pairs.push_back({ o.pOffer, r.pOffer, o.nIndex, r.nIndex, o.nPrice + r.nPrice });
        if (j + 1 < back.size())
            heap.push({ i, j + 1 });
    }
}

} // namespace

std::string SellerOf(const CTicketInfo& offer)
{
    return offer.m_strAgent.empty() ? offer.m_strCompany : offer.m_strAgent;
}

bool RoundTripBefore(const CRoundTrip& a, const CRoundTrip& b)
{
    auto legOf = [](const CTicketInfo* offer, long index, long price) {
        return Leg { offer, index, price, FlightKey(offer->m_strFlightNo), SellerOf(*offer) };
    };
    const long aOut = PriceValue(a.m_pOutbound->m_strPrice).value_or(0);
    const long bOut = PriceValue(b.m_pOutbound->m_strPrice).value_or(0);
    return PairBefore(legOf(a.m_pOutbound, a.m_nOutboundIndex, aOut),
        legOf(a.m_pReturn, a.m_nReturnIndex, a.m_nTotal - aOut), legOf(b.m_pOutbound, b.m_nOutboundIndex, bOut),
        legOf(b.m_pReturn, b.m_nReturnIndex, b.m_nTotal - bOut));
}

bool KeepsRule(const CRoundTrip& pair, PairRule rule, const CityList* cities)
{
    const std::optional<std::string> out = GroupOf(*pair.m_pOutbound, true, rule, cities);
    const std::optional<std::string> back = GroupOf(*pair.m_pReturn, false, rule, cities);
    return out && back && *out == *back;
}

std::vector<CRoundTrip> CheapestRoundTrips(const CRecordList<CTicketInfo>& outbound,
    const CRecordList<CTicketInfo>& back, size_t limit, PairRule rule, const CityList* cities)
{
    // Each group pairs within itself; the groups' cheapest are merged after.
    std::map<std::string, std::pair<std::vector<Leg>, std::vector<Leg>>> groups;
    long index = 0;
    for (const CTicketInfo& offer : outbound) {
        if (auto leg = LegOf(offer, index))
            if (auto group = GroupOf(offer, true, rule, cities))
                groups[*group].first.push_back(std::move(*leg));
        ++index;
    }
    index = 0;
    for (const CTicketInfo& offer : back) {
        if (auto leg = LegOf(offer, index))
            if (auto group = GroupOf(offer, false, rule, cities); group && groups.count(*group))
                groups[*group].second.push_back(std::move(*leg));
        ++index;
    }
    std::vector<CRoundTrip> pairs;
    for (const auto& [key, legs] : groups)
        DrawPairs(SortedLegs(legs.first), SortedLegs(legs.second), limit, pairs);
    std::sort(pairs.begin(), pairs.end(), RoundTripBefore);
    if (pairs.size() > limit)
        pairs.resize(limit);
    return pairs;
}
