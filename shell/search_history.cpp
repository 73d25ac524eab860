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
    CPriceHistory* history = History();
    if (!history)
        return;
    const int64_t now = m_pClock->Now();
    try {
        for (const CFarewiseInfo* r : records)
            m_searches[r] = { history->AddSearch(*r, now),
                std::vector<bool>(static_cast<size_t>(r->m_listTickets.GetCount()), true) };
    } catch (const CSqliteError& e) {
        Drop(e);
    }
}

void CSearchHistory::OnSiteFinished(const CFarewiseInfo& record, const std::string& site, const CSiteOutcome& outcome)
{
    auto it = m_searches.find(&record);
    if (it == m_searches.end() || !m_history.IsOpen())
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
