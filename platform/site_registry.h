// SPDX-License-Identifier: GPL-3.0-or-later
// The facts of every booking site, one row each (site_registry.def). Every
// per-site table of the program is derived from these rows; the functions a
// row names (request builder, parser, simulated site) are expanded by the
// library that owns them.
#pragma once
#include <array>
#include <string>
#include <string_view>

#define SITE(...) +1
inline constexpr int kSiteCount = 0
#include "platform/site_registry.def"
    ;
#undef SITE

enum class SiteKind { Airline, Agent };
// Browser: the worker browser loads the request. Direct: the worker loads the
// neutral page and the parser downloads the reply itself.
enum class SiteFetch { Browser, Direct };

struct SiteInfo {
    const char* m_szKey; // GBK
    const char* m_szSlug; // ASCII: host setting "<slug>.search_host", fixture folder
    const char* m_szDesignator; // airlines: the two characters their flight numbers begin with; agents: nullptr
    SiteKind m_kind;
    int m_nRecordSlot; // index in the per-search record's site table
    int m_nPages; // page loads a request waits for
    const char* m_szFinalTitle; // with 2 pages: a title that ends the wait at once; nullptr
    SiteFetch m_fetch;
    bool m_bPudongRepeat; // a Hongqiao request is asked once more for Pudong
    bool m_bExtraWorker; // naming the site in a search starts the seventh worker
    const char* m_szPhone; // airlines: booking telephone; agents: nullptr
    const char* m_szShortName; // airlines: the name agents print; agents: nullptr
    const char* m_szOtherShortName; // one more name recognised in agent text; nullptr
    int m_nShortNameRank; // match order of agent text (first found wins); -1 for none
    const char* m_szBadge; // airlines: image under data/css/images; agents: letter-badge colour

    bool IsAgent() const { return m_kind == SiteKind::Agent; }
    bool IsDirect() const { return m_fetch == SiteFetch::Direct; }
    // "spring.search_host" for 春秋航空.
    std::string HostSettingKey() const { return std::string(m_szSlug) + ".search_host"; }
};

// Every site in search-plan order.
const std::array<SiteInfo, kSiteCount>& SiteRegistry();
// The row of a site key (whole, byte-wise), or null.
const SiteInfo* FindSite(std::string_view key);
// True for the key of a travel agent's site (携程, 艺龙).
bool IsAgentSite(std::string_view key);
// The designator a flight number begins with, as the sites print it: the two
// characters after a leading "*" (a shared flight) and blanks, upper case
// ("*mu5101" gives "MU"); "" when they are not two letters or digits with at
// least one letter among them.
std::string FlightDesignator(std::string_view flightNo);
// The airline site whose designator begins the flight number (FM5101 ->
// 上海航空), or null for a designator no site of the registry flies under.
const SiteInfo* FindAirlineByFlightNo(std::string_view flightNo);
// The airline whose short name the company text holds, matched in rank order
// as agents' text needs it ("国航" -> 中国国航); null when none does. A full
// name may hold another airline's short name: 海南航空 holds 南航.
const SiteInfo* FindAirlineByShortName(std::string_view company);
