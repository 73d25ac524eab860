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
    // False when that search did not finish (killed, stopped, cut short):
    // its lowest prices may miss the sites it never heard from.
    bool bComplete = true;
    // Every site of that search answered (with offers or none): without a
    // price, the day truly has none.
    bool bAllAnswered = false;
    // No search of the day asked an airline's own site (a scan of many dates
    // asks only the agents): no airline price says nothing of the airlines.
    bool bAgentOnly = false;
};

// One earlier search of a route and date: its lowest prices.
struct CGraphPoint {
    int64_t tSearchedAt = 0;
    std::optional<int64_t> nMinPrice;
    std::optional<int64_t> nAgentMinPrice;
    bool bComplete = true;
};

struct CHistorySearch {
    int64_t nId = 0;
    int64_t tSearchedAt = 0;
    std::string strDepCity, strArrCity, strDepCode, strArrCode, strDate;
    std::optional<int64_t> nMinPrice;
    std::optional<int64_t> nAgentMinPrice;
    // Site key -> state, in the order the sites first answered.
    std::vector<std::pair<std::string, std::string>> siteStates;
    // False for a search that did not finish (killed, stopped, cut short).
    bool bComplete = true;
};

struct CHistoryOffer {
    std::string strSite;
    CTicketInfo offer;
};

struct CHistoryFilter {
    std::string strDepCode, strArrCode, strDate; // empty: any
};

// Why the history could not be written: a damaged file is the only fault that
// moves it aside; the others pass (space freed, the other program done) and
// leave the file as it is.
enum class HistoryFault {
    kNone,
    kDamaged, // fails its integrity check, or is no database at all
    kDiskFull, // no space left on the disk (or over the user's quota)
    kBusy, // another program holds the file
    kReadOnly, // the file, its folder or its file system may not be written: read only, for good
    kCannotWrite, // any other failure: an I/O error, a file that cannot be opened or written
};
HistoryFault ClassifyHistoryError(const CSqliteError& error);
// What the user is told for a fault that keeps a search from being stored (GBK).
std::string HistoryFaultNotice(HistoryFault fault, const std::string& path, const std::string& detail);

class CPriceHistory {
public:
    CPriceHistory() = default;
    ~CPriceHistory() { Close(); }
    CPriceHistory(const CPriceHistory&) = delete;
    CPriceHistory& operator=(const CPriceHistory&) = delete;

    // Opens the file (creating it and its folder), switches it to WAL and
    // brings its schema up to date. Only a file that fails its integrity
    // check is moved aside (never deleted) and a new one started; `notice`
    // then says what happened. A file that cannot be written now (a full
    // disk, an I/O error, another program holding it) stays as it is and is
    // opened for reading where it can be: CanWrite() is then false and
    // `notice` says why. So is a file the user may not write (its folder
    // read-only, on a read-only file system): it is read without writing
    // anything beside it. False when the history cannot even be read.
    bool Open(const std::string& path, int64_t now, std::string* notice);
    bool IsOpen() const { return m_db.IsOpen(); }
    // Open for writing; false while only reading (see Open).
    bool CanWrite() const { return m_db.IsOpen() && m_bWritable; }
    // Why the last Open could not write; kNone after a clean open.
    HistoryFault OpenFault() const { return m_openFault; }
    // A writer's close folds the WAL back into the file and empties it.
    void Close();
    // Folds the WAL into the file and truncates it, when no reader holds it.
    void Checkpoint();

    // A search record as the search starts; returns its id. It counts as
    // unfinished until MarkComplete.
    int64_t AddSearch(const CFarewiseInfo& record, int64_t searchedAt);
    // The search of that id finished: every site it asked has ended.
    void MarkComplete(int64_t searchId);
    // One site's answer and the offers it added, in one transaction.
    void AddAnswer(int64_t searchId, const std::string& site, const CSiteOutcome& outcome,
        const std::vector<CTicketInfo>& offers, int64_t answeredAt);

    // Every date from `from` to `to` (inclusive, "%Y-%m-%d") that some search
    // of the route covered: the lowest airline price of the searches that
    // asked airline sites and the lowest agent price of all, finished
    // searches preferred; the age and state are those of the search that
    // gave the price shown first (airline, else agent, else the newest).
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

    // The read-only open of a file that cannot be written now.
    bool OpenForReading(const std::string& path);
    // The SQL of a search's completeness: files of an older schema read
    // only (a full disk keeps them from their schema step) have no column.
    const char* CompleteColumn() const { return m_bHasComplete ? "s.complete" : "1"; }

    CSqliteDb m_db;
    bool m_bWritable = false;
    bool m_bHasComplete = true;
    HistoryFault m_openFault = HistoryFault::kNone;
};

// The site key that found an offer: the agent for an agent offer, the airline otherwise.
std::string SiteOfOffer(const CTicketInfo& offer);
// The whole-yuan price of an offer through the one price rule (price_rule.h):
// none for "0" and for any text that is no sound price.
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
