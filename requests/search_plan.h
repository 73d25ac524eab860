// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "records/records.h"

#include <array>
#include <string>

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

// The page state the 四川航空 search form posts back, percent-encoded as sent.
const std::string& SichuanViewStateEncoded();
