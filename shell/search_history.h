// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps every search in the price history as it runs: a row per search record
// when the search starts, then each site's outcome with the offers it found,
// one transaction per site, so a stop or a crash keeps what had arrived.
// A history that cannot be kept never stops a search: it is said once.
#pragma once
#include "history/price_history.h"
#include "shell_interfaces.h"

#include <map>
#include <string>
#include <vector>

class CSearchHistory {
public:
    explicit CSearchHistory(const IClock* clock)
        : m_pClock(clock)
    {
    }

    // The records of a search that has just started, in order.
    void OnSearchStarted(const std::vector<const CFarewiseInfo*>& records);
    // A site of a record has finished (both requests of a site also asked
    // for Pudong). Its offers are the record's offers it found that are not
    // stored yet: the sites' answers arrive interleaved.
    void OnSiteFinished(const CFarewiseInfo& record, const std::string& site, const CSiteOutcome& outcome);

    // What went wrong with the history file, once; "" when there is nothing new to say (GBK).
    std::string TakeNotice();
    // True when the history is on but the last search (or part of it) could
    // not be stored: a full disk, another program holding the file, ...
    bool NotStored() const { return m_bNotStored; }
    // The opened history, or none when it is switched off or unusable. It
    // may be open for reading only (CanWrite): the calendar and the graph
    // still read a file that cannot be written now.
    CPriceHistory* History();

private:
    void Drop(const CSqliteError& e);
    // Opens the history again when it could not be written: space may be back.
    CPriceHistory* Writable();
    // Marks the record's search finished once no site is pending and none was stopped.
    void NoteRecordEnd(const CFarewiseInfo& record, int64_t searchId);

    const IClock* m_pClock;
    CPriceHistory m_history;
    bool m_bTried = false;
    bool m_bNotStored = false;
    std::string m_strNotice;
    // The read-only notice already given.
    std::string m_strReadOnlySaid;
    struct Stored {
        int64_t nSearchId;
        // Which of the record's offers are stored already.
        std::vector<bool> taken;
    };
    std::map<const CFarewiseInfo*, Stored> m_searches;
};

// Every site the record asked has ended, and none was stopped: its search
// finished (a stopped, cut short or killed one did not).
bool RecordFinished(const CFarewiseInfo& record);

// The clock the history stamps its rows with: the system's, unless
// FAREWISE_HISTORY_NOW (ISO-8601 UTC, "2026-12-14T08:00:00Z") sets where it
// starts, for demonstrations and tests of searches hours apart.
class CHistoryClock final : public IClock {
public:
    CHistoryClock();
    int64_t Now() const override;
    std::string Today() const override { return m_system.Today(); }

private:
    SystemClock m_system;
    int64_t m_nOffset = 0;
};
