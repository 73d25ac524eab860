// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_history.h"

#include "history/history_path.h"
#include "platform/gbk.h"

#include <cstdlib>
#include <ctime>

void CSearchHistory::OnSearchStarted(const std::vector<const CFarewiseInfo*>& records)
{
    m_searches.clear();
    CPriceHistory* history = History();
    if (!history)
        return;
    const int64_t now = m_pClock->Now();
    try {
        for (const CFarewiseInfo* r : records)
            m_searches[r] = { history->AddSearch(*r, now), r->m_listTickets.GetCount() };
    } catch (const CSqliteError& e) {
        Drop(e);
    }
}

void CSearchHistory::OnSiteFinished(const CFarewiseInfo& record, const CSiteAnswer& answer)
{
    auto it = m_searches.find(&record);
    if (it == m_searches.end() || !m_history.IsOpen())
        return;
    std::vector<CTicketInfo> offers;
    for (long i = it->second.nOffers; i < record.m_listTickets.GetCount(); ++i)
        offers.push_back(*record.m_listTickets.GetAt(i));
    it->second.nOffers = record.m_listTickets.GetCount();
    try {
        m_history.AddAnswer(it->second.nSearchId, answer, offers, m_pClock->Now());
    } catch (const CSqliteError& e) {
        Drop(e);
    }
}

void CSearchHistory::Drop(const CSqliteError& e)
{
    // Said once; the next search opens the file again, and a damaged one is
    // moved aside then.
    m_strNotice = "价格历史无法写入，本次搜索不再记录：" + GbkFromUtf8(e.what());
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

CPriceHistory* CSearchHistory::History()
{
    if (!HistoryEnabled())
        return nullptr;
    if (!m_bTried) {
        m_bTried = true;
        std::string notice;
        m_history.Open(HistoryDatabasePath(), m_pClock->Now(), &notice);
        if (!notice.empty())
            m_strNotice = notice;
    }
    return m_history.IsOpen() ? &m_history : nullptr;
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
