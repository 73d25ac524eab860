// SPDX-License-Identifier: GPL-3.0-or-later
#include "watch_json.h"

#include "history/price_history.h"
#include "platform/gbk.h"

namespace {

// A missing time becomes JSON null; a present one becomes IsoUtc's text.
nlohmann::json OptionalTime(const std::optional<int64_t>& seconds)
{
    return seconds ? nlohmann::json(IsoUtc(*seconds)) : nlohmann::json();
}

} // namespace

nlohmann::json WatchJson(const CWatchInfo& w, const CWatchRunner& runner, const IClock& clock)
{
    // Stays a null json when the watch has no recorded low, so "lowest" is still present, as null.
    nlohmann::json lowest;
    if (w.m_lowest)
        lowest = { { "price", w.m_lowest->m_nPrice }, { "flightNo", Utf8FromGbk(w.m_lowest->m_strFlightNo) },
            { "site", Utf8FromGbk(w.m_lowest->m_strSite) }, { "seenAt", IsoUtc(w.m_lowest->m_tSeenAt) },
            { "date", Utf8FromGbk(w.m_lowest->m_strDate) } };
    // Every GBK field is turned into UTF-8. "below" is null when no threshold is set. "expired"
    // and "nextRun" are worked out from the clock at call time, so the same watch can give
    // different JSON on different days.
    return { { "id", w.m_nId }, { "depCity", Utf8FromGbk(w.m_strDepCity) }, { "arrCity", Utf8FromGbk(w.m_strArrCity) },
        { "depCode", Utf8FromGbk(w.m_strDepCode) }, { "arrCode", Utf8FromGbk(w.m_strArrCode) },
        { "date", Utf8FromGbk(w.m_strDate) }, { "returnDate", Utf8FromGbk(w.m_strReturnDate) },
        { "sites", Utf8FromGbk(w.m_strSites) },
        { "below", w.m_nBelow ? nlohmann::json(*w.m_nBelow) : nlohmann::json() }, { "createdAt", IsoUtc(w.m_tCreated) },
        { "lastRun", OptionalTime(w.m_tLastRun) }, { "expired", IsWatchExpired(w, clock.Today()) },
        { "nextRun", OptionalTime(runner.NextRun(w)) }, { "lowest", lowest },
        // A watch of one date has no range: both ends are empty.
        { "dateFrom", w.IsFlexible() ? Utf8FromGbk(w.m_strDate) : std::string() },
        { "dateTo", Utf8FromGbk(w.m_strDateTo) }, { "flight", Utf8FromGbk(w.m_strFlight) },
        { "departAfter", Utf8FromGbk(w.m_strDepartAfter) }, { "departBefore", Utf8FromGbk(w.m_strDepartBefore) } };
}
