// SPDX-License-Identifier: GPL-3.0-or-later
#include "price_view.h"

#include "platform/gbk.h"

#include <nlohmann/json.hpp>

namespace {

template <typename T> nlohmann::json OrNull(const std::optional<T>& value)
{
    // A missing value becomes JSON null instead of leaving the key out, so the page always finds
    // every key.
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

} // namespace

std::string PriceCalendarJson(CPriceHistory* history, const std::string& depCode, const std::string& arrCode,
    const std::string& from, const std::string& to, int64_t now)
{
    nlohmann::json days = nlohmann::json::array();
    // With no history, "days" is an empty array but "now" is still written.
    if (history) {
        for (const CCalendarDay& d : history->Calendar(depCode, arrCode, from, to))
            days.push_back({ { "date", Utf8FromGbk(d.strDate) }, { "minPrice", OrNull(d.nMinPrice) },
                { "agentMinPrice", OrNull(d.nAgentMinPrice) }, { "searchedAt", d.tSearchedAt },
                { "complete", d.bComplete }, { "allAnswered", d.bAllAnswered }, { "agentOnly", d.bAgentOnly } });
    }
    return nlohmann::json { { "now", now }, { "days", days } }.dump();
}

std::string PriceGraphJson(
    CPriceHistory* history, const std::string& depCode, const std::string& arrCode, const std::string& date)
{
    std::vector<CGraphPoint> points;
    // With no history, the point list stays empty, and the verdict is still computed from it by
    // JudgePrices.
    if (history)
        points = history->Graph(depCode, arrCode, date);
    nlohmann::json list = nlohmann::json::array();
    for (const CGraphPoint& p : points)
        list.push_back({ { "searchedAt", p.tSearchedAt }, { "minPrice", OrNull(p.nMinPrice) },
            { "agentMinPrice", OrNull(p.nAgentMinPrice) }, { "complete", p.bComplete } });
    const CPriceVerdict v = JudgePrices(points);
    // Verdict values that JudgePrices leaves unset become null; earlierSearches and lowestSeen are
    // always present.
    return nlohmann::json {
        { "points", list },
        { "verdict",
            { { "today", OrNull(v.nToday) }, { "lowestBefore", OrNull(v.nLowestBefore) },
                { "medianBefore", OrNull(v.dMedianBefore) }, { "earlierSearches", v.nEarlierSearches },
                { "lowestSeen", v.bLowestSeen } } }
    }.dump();
}
