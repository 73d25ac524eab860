// SPDX-License-Identifier: GPL-3.0-or-later
// A watched trip: what the traveller asked to follow, and what its runs have
// found so far. Text is GBK; times are seconds since 1970 (UTC).
#pragma once
#include "route.h"

#include <cstdint>
#include <optional>
#include <string>

// The lowest price a watch has seen, and where and when it was first seen.
struct CWatchLowest {
    long m_nPrice = 0;
    std::string m_strFlightNo;
    std::string m_strSite;
    int64_t m_tSeenAt = 0;
    // The departure day that had it: a watch over several days names it.
    std::string m_strDate;

    bool operator==(const CWatchLowest& o) const
    {
        return m_nPrice == o.m_nPrice && m_strFlightNo == o.m_strFlightNo && m_strSite == o.m_strSite
            && m_tSeenAt == o.m_tSeenAt && m_strDate == o.m_strDate;
    }
};

struct CWatchInfo {
    int64_t m_nId = 0;
    std::string m_strDepCity;
    std::string m_strArrCity;
    std::string m_strDepCode;
    std::string m_strArrCode;
    std::string m_strDate; // departure, "%Y-%m-%d"; the first day of a range
    std::string m_strDateTo; // the last day of a range; "" for a watch of one date
    std::string m_strReturnDate; // "" for a one-way trip
    std::string m_strSites; // as the search form holds them: "SITE&SITE&" or "ALL"
    std::optional<long> m_nBelow; // tell the traveller once the price falls below this
    // Only the offers of this flight ("MU5101") count; "" for every flight.
    std::string m_strFlight;
    // Only the offers leaving in this window count, both ends included
    // ("HH:MM"; "" leaves that end open).
    std::string m_strDepartAfter;
    std::string m_strDepartBefore;
    int64_t m_tCreated = 0;
    std::optional<int64_t> m_tLastRun;
    // Retired once its departure date has passed: kept, never run again.
    bool m_bExpired = false;
    std::optional<CWatchLowest> m_lowest;

    // A flexible watch follows every day from m_strDate to m_strDateTo.
    bool IsFlexible() const { return !m_strDateTo.empty(); }
    const std::string& LastDate() const { return IsFlexible() ? m_strDateTo : m_strDate; }

    Route GetRoute() const
    {
        return { m_strDepCity, m_strArrCity, m_strDepCode, m_strArrCode, m_strDate, m_strReturnDate };
    }
    void SetRoute(const Route& route)
    {
        m_strDepCity = route.m_strDepCity;
        m_strArrCity = route.m_strArrCity;
        m_strDepCode = route.m_strDepCode;
        m_strArrCode = route.m_strArrCode;
        m_strDate = route.m_strDate;
        m_strReturnDate = route.m_strReturnDate;
    }
};
