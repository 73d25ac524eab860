// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_settings.h"

#include "platform/gbk.h"
#include "platform/settings.h"
#include "search_form.h"

#include <cctype>

namespace {

// The default of month.per_site, which DescribeProblemGbk also names as the value used instead.
constexpr int kDefaultPerSite = 3;
// More than this at one site would look like an attack whatever the pool.
constexpr int kMostPerSite = kMaxWorkers;

// A whole number written plainly (no sign, no spaces), or -1.
int WholeNumber(const std::string& text)
{
    // Empty text is refused, and at most four digits keep std::stoi below 10000, so it cannot
    // overflow.
    if (text.empty() || text.size() > 4)
        return -1;
    // Only digits pass, so "+3", " 3" and "-1" all give -1.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return -1;
    return std::stoi(text);
}

// A missing or malformed setting, or one outside low..high, gives the fallback: search.workers=20
// with 1..16 gives 7.
int NumberIn(const std::string& key, int low, int high, int fallback)
{
    const int n = WholeNumber(Setting(key));
    return n >= low && n <= high ? n : fallback;
}

// The site text of the setting, each key followed by "&".
std::string MonthSitesText()
{
    // The setting is written as UTF-8 but used as GBK form text, and the trailing "&" lets sites
    // be appended or matched uniformly.
    std::string text = GbkFromUtf8(Setting("month.sites"));
    if (!text.empty() && text.back() != '&')
        text += '&';
    return text;
}

bool UsableMonthSites(const std::string& text)
{
    // Text made only of "&", or empty, names no site and is refused, as is text naming anything
    // UnknownSiteIn rejects.
    return text.find_first_not_of('&') != std::string::npos && UnknownSiteIn(text).empty();
}

} // namespace

// The settings are checked in a fixed order (workers, per-site, sites), and only the first problem
// is returned.
std::optional<SearchSettingProblem> CheckSearchSettings()
{
    auto outside = [](const char* key, int low, int high) -> std::optional<SearchSettingProblem> {
        const int n = WholeNumber(Setting(key));
        if (n >= low && n <= high)
            return std::nullopt;
        const std::string range = std::to_string(low) + " to " + std::to_string(high);
        return SearchSettingProblem { key, Setting(key), "a whole number from " + range,
            "应为 " + std::to_string(low) + " 到 " + std::to_string(high) + " 之间的整数" };
    };
    if (auto problem = outside("search.workers", kMinWorkers, kMaxWorkers))
        return problem;
    if (auto problem = outside("month.per_site", 1, kMostPerSite))
        return problem;
    if (!UsableMonthSites(MonthSitesText()))
        return SearchSettingProblem { "month.sites", Setting("month.sites"),
            "site names joined by \"&\", such as \"" + Utf8FromGbk("携程&艺龙") + "\"",
            "应为以 \"&\" 连接的网站名，例如 \"携程&艺龙\"" };
    return std::nullopt;
}

std::string DescribeProblem(const SearchSettingProblem& problem)
{
    return "the setting " + problem.strKey + "=" + problem.strValue + " is refused: it must be " + problem.strExpected;
}

std::string DescribeProblemGbk(const SearchSettingProblem& problem)
{
    // These fallbacks must match the defaults used by SearchWorkerCount, MonthPerSite and
    // MonthSites; any other key falls to the sites default.
    const std::string fallback = problem.strKey == "search.workers" ? std::to_string(kDefaultWorkers)
        : problem.strKey == "month.per_site"                        ? std::to_string(kDefaultPerSite)
                                                                    : std::string("携程&艺龙");
    return "设置 " + problem.strKey + "=" + GbkFromUtf8(problem.strValue) + " 无效：" + problem.strExpectedGbk
        + "。本次使用默认值 " + fallback + "。";
}

int SearchWorkerCount() { return NumberIn("search.workers", kMinWorkers, kMaxWorkers, kDefaultWorkers); }

int MonthPerSite() { return NumberIn("month.per_site", 1, kMostPerSite, kDefaultPerSite); }

std::string MonthSites()
{
    const std::string text = MonthSitesText();
    // An unusable setting falls back to the same default that DescribeProblemGbk announces.
    return UsableMonthSites(text) ? text : std::string("携程&艺龙&");
}
