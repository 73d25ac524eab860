// SPDX-License-Identifier: GPL-3.0-or-later
#include "price_shift.h"

#include "platform/gbk.h"
#include "requests/search_plan.h"
#include "site_context.h"

#include <nlohmann/json.hpp>

#include <algorithm>

// Replaces any earlier shift for the site, so the last call wins; a delta of 0 stores an entry
// that reads the same as no entry.
void CPriceShifts::Set(const std::string& site, int delta)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_mapDelta[site] = delta;
}

// A site never set reads 0, so its fares stay the generator's.
int CPriceShifts::Get(const std::string& site) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_mapDelta.find(site);
    return it == m_mapDelta.end() ? 0 : it->second;
}

// A sign is optional and only one is taken: "-200" gives -200, "+50" gives 50, while "+", "" or
// "--5" give false; on false *delta is left as it was.
bool ParsePriceShift(std::string_view text, int* delta)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // At most six digits, so the value cannot overflow an int before the range check below.
    if (text.empty() || text.size() > 6)
        return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    if (value > kMaxPriceShift)
        return false;
    *delta = negative ? -value : value;
    return true;
}

std::vector<CGeneratedFlight> CSiteOffers::FindFlights(const COfferQuery& query) const
{
    return Shifted(m_offers.FindFlights(query));
}

std::vector<CGeneratedFlight> CSiteOffers::FindAgentFlights(const COfferQuery& query, std::string_view agent) const
{
    return Shifted(m_offers.FindAgentFlights(query, agent));
}

// Each price is clamped from below, not shifted blindly: a 300-yuan fare with delta -500 becomes
// max(10, -200), which is 10.
std::vector<CGeneratedFlight> CSiteOffers::Shifted(std::vector<CGeneratedFlight> flights) const
{
    if (m_nDelta == 0)
        return flights;
    // Every cabin moves by the same amount, so the order of a flight's fares
    // (dearest first) and its cheapest cabin stay what they were.
    for (CGeneratedFlight& flight : flights)
        for (CGeneratedFare& fare : flight.m_listFares)
            fare.m_nPrice = std::max(kLowestShiftedFare, fare.m_nPrice + m_nDelta);
    return flights;
}

void AnswerPriceShiftControl(const SiteContext& context, const httplib::Request& req, httplib::Response& res)
{
    const std::string site = SiteContext::Param(req, "site");
    int delta = 0;
    std::vector<std::string> keys;
    // "all" names every key of the plan order; anything else must match one key exactly once it is
    // converted from UTF-8 to GBK.
    if (site == "all") {
        keys.assign(SitePlanOrder().begin(), SitePlanOrder().end());
    } else {
        const std::string gbk = GbkFromUtf8(site);
        for (const std::string& key : SitePlanOrder())
            if (key == gbk)
                keys.push_back(key);
    }
    nlohmann::json answer;
    if (keys.empty() || !context.m_pPriceShifts) {
        res.status = 400;
        answer = { { "error", "site wants a site key or all" } };
    } else if (!ParsePriceShift(SiteContext::Param(req, "delta"), &delta)) {
        res.status = 400;
        answer = { { "error", "delta wants a whole number of yuan up to " + std::to_string(kMaxPriceShift) } };
    } else {
        for (const std::string& key : keys)
            context.m_pPriceShifts->Set(key, delta);
        // The answer echoes the site in UTF-8, read back from the matched GBK key.
        answer = { { "site", site == "all" ? site : Utf8FromGbk(keys.front()) }, { "delta", delta } };
    }
    res.set_content(answer.dump(), "application/json");
}

void InstallPriceShiftControl(httplib::Server& server, const SiteContext& context)
{
    // The handler keeps a reference to the context, so the context must outlive the server.
    server.Post(kPriceShiftControlPath, [&context](const httplib::Request& req, httplib::Response& res) {
        AnswerPriceShiftControl(context, req, res);
    });
}
