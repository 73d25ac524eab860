// SPDX-License-Identifier: GPL-3.0-or-later
// A trip as the traveller names it: the two cities, their airport codes, the
// departure date and, for a round trip, the return date. The search form, the
// search records, their site requests and the watched trips all carry one.
#pragma once
#include <string>
#include <utility>

struct Route {
    std::string m_strDepCity;
    std::string m_strArrCity;
    std::string m_strDepCode;
    std::string m_strArrCode;
    std::string m_strDate; // "%Y-%m-%d"
    std::string m_strReturnDate; // "" for a one-way trip

    // The outward journey alone, leaving on `date`.
    Route OneWayOn(std::string date) const
    {
        return { m_strDepCity, m_strArrCity, m_strDepCode, m_strArrCode, std::move(date), "" };
    }
    // The journey back, one way, on the return date.
    Route Return() const { return { m_strArrCity, m_strDepCity, m_strArrCode, m_strDepCode, m_strReturnDate, "" }; }

    bool operator==(const Route& o) const
    {
        return m_strDepCity == o.m_strDepCity && m_strArrCity == o.m_strArrCity && m_strDepCode == o.m_strDepCode
            && m_strArrCode == o.m_strArrCode && m_strDate == o.m_strDate && m_strReturnDate == o.m_strReturnDate;
    }
    bool operator!=(const Route& o) const { return !(*this == o); }
};
