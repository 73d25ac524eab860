// SPDX-License-Identifier: GPL-3.0-or-later
// The local price history: every site answer of every search, stored as it
// arrives, and the questions the window and the command line ask of it (the
// lowest price of each day around a date, the lowest of each earlier search).
// Text in and out is GBK like the rest of the program; the file holds UTF-8.
#pragma once
#include "records/records.h"
#include "sqlite_db.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The lowest prices known for one departure date; none is "no price", never 0.
struct CCalendarDay {
    std::string strDate;
    std::optional<int64_t> nMinPrice;
    std::optional<int64_t> nAgentMinPrice;
    // When the search that gave these prices ran.
    int64_t tSearchedAt = 0;
    // Every site of that search answered (with offers or none): without a
    // price, the day truly has none.
    bool bAllAnswered = false;
};

// One earlier search of a route and date: its lowest prices.
struct CGraphPoint {
    int64_t tSearchedAt = 0;
    std::optional<int64_t> nMinPrice;
    std::optional<int64_t> nAgentMinPrice;
};

struct CHistorySearch {
    int64_t nId = 0;
    int64_t tSearchedAt = 0;
    std::string strDepCity, strArrCity, strDepCode, strArrCode, strDate;
    std::optional<int64_t> nMinPrice;
    std::optional<int64_t> nAgentMinPrice;
    // Site key -> state, in the order the sites first answered.
    std::vector<std::pair<std::string, std::string>> siteStates;
};

struct CHistoryOffer {
    std::string strSite;
    CTicketInfo offer;
};

struct CHistoryFilter {
    std::string strDepCode, strArrCode, strDate; // empty: any
};

class CPriceHistory {
public:
    // Opens the file (creating it and its folder), switches it to WAL and
    // brings its schema up to date. A file that is damaged or cannot be
    // opened is moved aside (never deleted) and a new one started; `notice`
    // then says what happened. False when no history can be kept at all
    // (notice says why); the search goes on without it.
    bool Open(const std::string& path, int64_t now, std::string* notice);
    bool IsOpen() const { return m_db.IsOpen(); }
    void Close() { m_db.Close(); }

    // A search record as the search starts; returns its id.
    int64_t AddSearch(const CFarewiseInfo& record, int64_t searchedAt);
    // One site's answer and the offers it added, in one transaction.
    void AddAnswer(int64_t searchId, const std::string& site, const CSiteOutcome& outcome,
        const std::vector<CTicketInfo>& offers, int64_t answeredAt);

    // Every date from `from` to `to` (inclusive, "%Y-%m-%d") that some search
    // of the route covered, with the prices of its newest search that found any.
    std::vector<CCalendarDay> Calendar(
        const std::string& depCode, const std::string& arrCode, const std::string& from, const std::string& to);
    // Each search of the route and date, oldest first.
    std::vector<CGraphPoint> Graph(const std::string& depCode, const std::string& arrCode, const std::string& date);
    // Searches matching the filter, newest first.
    std::vector<CHistorySearch> Searches(const CHistoryFilter& filter);
    std::vector<CHistoryOffer> OffersOf(int64_t searchId);

    CSqliteDb& Db() { return m_db; }

private:
    // The lowest prices of each search of the route from `from` to `to`, by date, then oldest first.
    std::vector<CCalendarDay> SearchLows(
        const std::string& depCode, const std::string& arrCode, const std::string& from, const std::string& to);

    CSqliteDb m_db;
};

// The site key that found an offer: the agent for an agent offer, the airline otherwise.
std::string SiteOfOffer(const CTicketInfo& offer);
// The whole-yuan price of an offer; none for "0", empty or unreadable text.
std::optional<int64_t> PriceOfOffer(const CTicketInfo& offer);

// Whether the newest search's lowest price is the lowest seen, and how it
// stands against the median of the earlier searches' lowest prices.
struct CPriceVerdict {
    std::optional<int64_t> nToday;
    std::optional<int64_t> nLowestBefore;
    std::optional<double> dMedianBefore;
    int nEarlierSearches = 0;
    bool bLowestSeen = false;
};
CPriceVerdict JudgePrices(const std::vector<CGraphPoint>& points);

// "2026-12-14T08:00:00Z".
std::string IsoUtc(int64_t seconds);
