// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "records/records.h"

#include <array>
#include <string>
#include <vector>

// The sixteen site keys in the order a search asks them.
const std::array<std::string, kSiteCount>& SitePlanOrder();

// The setting that holds the site's booking host ("spring.search_host" for
// 春秋航空 ...); "" for a text that is no site key.
std::string SiteHostSettingKey(const std::string& site);

// The path of a search's result pages without ".html": ResultDir()/DEP_ARR_DATE.
// The codes and the date are GBK text; the path is a file system path (UTF-8).
std::string ResultFileStem(const std::string& depCode, const std::string& arrCode, const std::string& date);
// Fills the record's plan: result file paths, one request per selected site in
// plan order. Returns the number of requests (0 when no site is selected).
int BuildSearchPlan(CFarewiseInfo& search);

// The requests that ask `request`'s site for the second airport of a city at
// either end of the search as well (city_table.h): one for each other pair of
// the route's airports (北京-上海 at 东方航空: PKX-SHA, PEK-PVG, PKX-PVG), in
// that order; none when neither end is such a city's main airport, the site
// does not serve the second one, or `request` already is such a repeat. Each
// names its own airports, in its address, body and record alike, so its
// offers carry them.
std::vector<CUrlInfo> SecondAirportRequests(const CFarewiseInfo& search, const CUrlInfo& request);

// The page state the 四川航空 search form posts back, percent-encoded as sent.
const std::string& SichuanViewStateEncoded();
