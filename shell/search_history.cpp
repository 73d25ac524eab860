// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_history.h"

#include "history/history_path.h"
#include "platform/gbk.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>

void CSearchHistory::OnSearchStarted(const std::vector<const CFarewiseInfo*>& records)
{
    m_searches.clear();
    m_bNotStored = false;
    CPriceHistory* history = Writable();
    if (!history)
        return;
    const int64_t now = m_pClock->Now();
    try {
        for (const CFarewiseInfo* r : records) {
            const int64_t id = history->AddSearch(*r, now);
            m_searches[r] = { id, std::vector<bool>(static_cast<size_t>(r->m_listTickets.GetCount()), true) };
            // A record with nothing to ask is over as it starts.
            NoteRecordEnd(*r, id);
        }
    } catch (const CSqliteError& e) {
        Drop(e);
    }
}

void CSearchHistory::NoteRecordEnd(const CFarewiseInfo& record, int64_t searchId)
{
    if (!RecordFinished(record))
        return;
    m_history.MarkComplete(searchId);
    // The WAL is folded back once a record is done, so a window kept open
    // never holds the disk's space in it.
    m_history.Checkpoint();
}

void CSearchHistory::OnSiteFinished(const CFarewiseInfo& record, const std::string& site, const CSiteOutcome& outcome)
{
    auto it = m_searches.find(&record);
    if (it == m_searches.end() || !m_history.CanWrite())
        return;
    std::vector<bool>& taken = it->second.taken;
    taken.resize(static_cast<size_t>(record.m_listTickets.GetCount()), false);
    const auto& keys = SiteTableOrder();
    std::vector<CTicketInfo> offers;
    size_t i = 0;
    for (const CTicketInfo& o : record.m_listTickets) {
        const std::string finder = SiteOfOffer(o);
        // An offer that names no site goes with the next site that ends.
        if (!taken[i] && (finder == site || std::find(keys.begin(), keys.end(), finder) == keys.end())) {
            offers.push_back(o);
            taken[i] = true;
        }
        ++i;
    }
    try {
        m_history.AddAnswer(it->second.nSearchId, site, outcome, offers, m_pClock->Now());
        NoteRecordEnd(record, it->second.nSearchId);
    } catch (const CSqliteError& e) {
        Drop(e);
    }
}

void CSearchHistory::Drop(const CSqliteError& e)
{
    // Said once; the next search opens the file again, and a damaged one is
    // moved aside then. What was stored stays.
    const HistoryFault fault = ClassifyHistoryError(e);
    m_strNotice = fault == HistoryFault::kDamaged ? "价格历史无法写入，本次搜索不再记录：" + GbkFromUtf8(e.what())
                                                  : HistoryFaultNotice(fault, HistoryDatabasePath(), e.what());
    m_bNotStored = true;
    m_searches.clear();
    m_history.Close();
    m_bTried = false;
}

std::string CSearchHistory::TakeNotice()
{
    std::string notice;
    notice.swap(m_strNotice);
    return notice;
}

CPriceHistory* CSearchHistory::Writable()
{
    if (!m_history.CanWrite()) {
        m_history.Close();
        m_bTried = false;
    }
    CPriceHistory* history = History();
    if (!history || !history->CanWrite()) {
        m_bNotStored = HistoryEnabled();
        return nullptr;
    }
    return history;
}

CPriceHistory* CSearchHistory::History()
{
    if (!HistoryEnabled())
        return nullptr;
    if (!m_bTried) {
        m_bTried = true;
        std::string notice;
        m_history.Open(HistoryDatabasePath(), m_pClock->Now(), &notice);
        // A read-only history stays so: said once, not at every search.
        const bool readOnly = m_history.OpenFault() == HistoryFault::kReadOnly;
        if (!notice.empty() && !(readOnly && notice == m_strReadOnlySaid))
            m_strNotice = notice;
        if (readOnly)
            m_strReadOnlySaid = notice;
    }
    return m_history.IsOpen() ? &m_history : nullptr;
}

bool RecordFinished(const CFarewiseInfo& record)
{
    for (const CSiteOutcome& outcome : record.m_siteOutcome)
        if (outcome.m_nState == SiteState::Pending || outcome.m_nState == SiteState::Stopped)
            return false;
    return true;
}

CHistoryClock::CHistoryClock()
{
    const char* start = std::getenv("FAREWISE_HISTORY_NOW");
    if (!start || !*start)
        return;
    std::tm tm {};
    if (!strptime(start, "%Y-%m-%dT%H:%M:%S", &tm))
        return;
    m_nOffset = static_cast<int64_t>(timegm(&tm)) - m_system.Now();
}

int64_t CHistoryClock::Now() const { return m_system.Now() + m_nOffset; }
