// SPDX-License-Identifier: GPL-3.0-or-later
// The price history as the window's page draws it: the calendar strip around
// the searched dates and the graph of the open tab's route and date. UTF-8
// JSON; a missing history gives empty lists.
#pragma once
#include "history/price_history.h"

#include <string>

// {"now": SECONDS, "days": [{"date", "minPrice": N|null, "agentMinPrice": N|null, "searchedAt": SECONDS,
//   "complete", "allAnswered", "agentOnly"}, ...]}
// for the days from `from` to `to` (GBK arguments); `now` by the history's clock,
// for the age of each day's prices.
std::string PriceCalendarJson(CPriceHistory* history, const std::string& depCode, const std::string& arrCode,
    const std::string& from, const std::string& to, int64_t now);
// {"points": [{"searchedAt", "minPrice", "agentMinPrice"}, ...],
//  "verdict": {"today", "lowestBefore", "medianBefore", "earlierSearches", "lowestSeen"}}
std::string PriceGraphJson(
    CPriceHistory* history, const std::string& depCode, const std::string& arrCode, const std::string& date);
