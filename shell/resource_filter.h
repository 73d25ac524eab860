// SPDX-License-Identifier: GPL-3.0-or-later
// The workers' resource filter: pictures, films, style sheets and a few heavy
// scripts are answered at once with an empty result, so that booking pages
// load faster. The home site is never filtered.
#pragma once
#include <string_view>

// Formerly CAtlUrlFilter, a namespace handler of the system browser.
class ResourceFilter {
public:
    virtual ~ResourceFilter() = default;
    // True when the address (GBK or ASCII) is to get an empty answer.
    static bool IsBlocked(std::string_view address, std::string_view homeSiteName);
};
