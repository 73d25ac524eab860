// SPDX-License-Identifier: GPL-3.0-or-later
// Yuan that a running simulator adds to the fares of a site, so a test can
// make one site cheaper or dearer between two searches of the same trip.
#pragma once
#include "offer_generator.h"

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class SiteContext;

// The control address of the home site that sets a shift while the simulator runs.
inline constexpr const char kPriceShiftControlPath[] = "/control/price-shift";
// No site sells a ticket for nothing; a shift never takes a fare below this.
inline constexpr int kLowestShiftedFare = 10;
inline constexpr int kMaxPriceShift = 100000;

// Shifts by site key (GBK), read by the sites' server threads and set by the
// home site's: every access is locked.
class CPriceShifts {
public:
    void Set(const std::string& site, int delta);
    int Get(const std::string& site) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, int> m_mapDelta;
};

// "-200", "+50" or "30", within kMaxPriceShift either way.
bool ParsePriceShift(std::string_view text, int* delta);

// The offers of one site as it sells them: the generator's, shifted.
class CSiteOffers {
public:
    CSiteOffers(const COfferGenerator& offers, int delta)
        : m_offers(offers)
        , m_nDelta(delta)
    {
    }
    std::vector<CGeneratedFlight> FindFlights(const COfferQuery& query) const;
    std::vector<CGeneratedFlight> FindAgentFlights(const COfferQuery& query, std::string_view agent) const;

private:
    std::vector<CGeneratedFlight> Shifted(std::vector<CGeneratedFlight> flights) const;
    const COfferGenerator& m_offers;
    int m_nDelta;
};

// POST kPriceShiftControlPath?site=SITE&delta=N on the home site; SITE is a
// site key in UTF-8 or "all".
void InstallPriceShiftControl(httplib::Server& server, const SiteContext& context);
// The same answer for a request the server library would refuse before
// routing: a POST without a body (no Content-Length), as `curl -X POST` sends.
void AnswerPriceShiftControl(const SiteContext& context, const httplib::Request& req, httplib::Response& res);
