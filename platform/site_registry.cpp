// SPDX-License-Identifier: GPL-3.0-or-later
#include "site_registry.h"

#include "text_ops.h"

#include <algorithm>
#include <vector>

namespace {

// The words the rows are written in.
namespace columns {
// Words the row file uses for the enum and bool columns, brought into SiteRegistry by its using
// directive.
constexpr SiteKind Airline = SiteKind::Airline;
constexpr SiteKind Agent = SiteKind::Agent;
constexpr SiteFetch Browser = SiteFetch::Browser;
constexpr SiteFetch Direct = SiteFetch::Direct;
constexpr bool Repeat = true;
constexpr bool NoRepeat = false;
constexpr bool Extra = true;
constexpr bool Shared = false;
} // namespace columns

// A text to look for and its row; the pointer refers into the static array of SiteRegistry and
// stays valid for the whole run.
struct ShortName {
    const char* text;
    const SiteInfo* site;
};

// Every short name in rank order; a site's own name before its other one.
std::vector<ShortName> ShortNamesInRankOrder()
{
    std::vector<const SiteInfo*> ranked;
    // A rank of -1 keeps a row out of short-name matching.
    for (const SiteInfo& site : SiteRegistry())
        if (site.m_nShortNameRank >= 0)
            ranked.push_back(&site);
    // Stable, so equal ranks keep registry order.
    std::stable_sort(ranked.begin(), ranked.end(),
        [](const SiteInfo* a, const SiteInfo* b) { return a->m_nShortNameRank < b->m_nShortNameRank; });
    std::vector<ShortName> names;
    for (const SiteInfo* site : ranked) {
        names.push_back({ site->m_szShortName, site });
        if (site->m_szOtherShortName != nullptr)
            names.push_back({ site->m_szOtherShortName, site });
    }
    return names;
}

} // namespace

const std::array<SiteInfo, kSiteCount>& SiteRegistry()
{
    using namespace columns;
// Each row drops its request, parser and simulator columns; the rest fill SiteInfo in member order
// from m_szDesignator on. The header counts the same rows into kSiteCount.
#define SITE(key, slug, request, parser, simulator, ...) SiteInfo { key, slug, __VA_ARGS__ },
    static const std::array<SiteInfo, kSiteCount> rows = { {
#include "platform/site_registry.def"
    } };
#undef SITE
    return rows;
}

const SiteInfo* FindSite(std::string_view key)
{
    for (const SiteInfo& site : SiteRegistry())
        if (key == site.m_szKey)
            return &site;
    return nullptr;
}

bool IsAgentSite(std::string_view key)
{
    const SiteInfo* site = FindSite(key);
    return site != nullptr && site->IsAgent();
}

const SiteInfo* FindAirlineByShortName(std::string_view company)
{
    // Built on first call; the first name in rank order found anywhere in the text wins, so the
    // ranks decide when one airline's full name holds another's short name.
    static const std::vector<ShortName> names = ShortNamesInRankOrder();
    for (const ShortName& name : names)
        if (txt::Find(company, name.text) >= 0)
            return name.site;
    return nullptr;
}

std::string FlightDesignator(std::string_view flightNo)
{
    size_t at = 0;
    if (at < flightNo.size() && flightNo[at] == '*')
        ++at;
    while (at < flightNo.size() && flightNo[at] == ' ')
        ++at;
    // at never passes the size, so this cannot wrap; "* M" leaves one character and gives "".
    if (flightNo.size() - at < 2)
        return {};
    std::string code;
    bool letter = false;
    for (char c : flightNo.substr(at, 2)) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z')
            letter = true;
        else if (c < '0' || c > '9')
            return {};
        code += c;
    }
    // Two digits carry no letter: "5101" gives "".
    return letter ? code : std::string();
}

const SiteInfo* FindAirlineByFlightNo(std::string_view flightNo)
{
    const std::string code = FlightDesignator(flightNo);
    if (code.empty())
        return nullptr;
    // Rows without a designator are skipped; the first exact match wins.
    for (const SiteInfo& site : SiteRegistry())
        if (site.m_szDesignator != nullptr && code == site.m_szDesignator)
            return &site;
    return nullptr;
}
