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

    bool operator==(const CWatchLowest& o) const
    {
        return m_nPrice == o.m_nPrice && m_strFlightNo == o.m_strFlightNo && m_strSite == o.m_strSite
            && m_tSeenAt == o.m_tSeenAt;
    }
};

struct CWatchInfo {
    int64_t m_nId = 0;
    std::string m_strDepCity;
    std::string m_strArrCity;
    std::string m_strDepCode;
    std::string m_strArrCode;
    std::string m_strDate; // departure, "%Y-%m-%d"
    std::string m_strReturnDate; // "" for a one-way trip
    std::string m_strSites; // as the search form holds them: "SITE&SITE&" or "ALL"
    std::optional<long> m_nBelow; // tell the traveller once the price falls below this
    int64_t m_tCreated = 0;
    std::optional<int64_t> m_tLastRun;
    // Retired once its departure date has passed: kept, never run again.
    bool m_bExpired = false;
    std::optional<CWatchLowest> m_lowest;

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
