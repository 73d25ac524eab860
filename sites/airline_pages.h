// SPDX-License-Identifier: GPL-3.0-or-later
// Pieces the simulated airline pages share: reading the route from a request,
// HTML escaping, fare texts, the page frame with the site furniture around the
// results, and the style sheets, scripts and pictures that furniture loads.
#pragma once
#include "site_context.h"

#include <httplib.h>

#include <string>
#include <string_view>

// The route of a search request: the two airport codes and the date under the
// given parameter names. False when a code is not three letters or the date
// is no date: the site answers with its error page then. Shanghai is never
// merged: SHA asks for Hongqiao, PVG for Pudong.
bool ReadRouteQuery(const httplib::Request& req, const char* depKey, const char* arrKey, const char* dateKey,
    const std::string& company, COfferQuery* query);

std::string HtmlEscaped(std::string_view text);

// "7.5折" for 75, "7折" for 70 (GBK).
std::string DiscountText(int percent);
// "07:30" -> "0730".
std::string CompactTime(std::string_view hhmm);
// "2009-06-27" -> "20090627".
std::string CompactDate(std::string_view date);

struct CSitePageStyle {
    const char* m_szTitle; // GBK
    const char* m_szAssetRoot; // "/ceair/": style sheet, script and pictures below it
    const char* m_szSiteName; // GBK, in the header and footer
};

// A whole page (GBK): head with the site's style sheet and scripts, a header
// with logo and navigation, `body`, and a footer with pictures. `headExtra`
// goes into the head (a refresh, a page script).
std::string SitePage(const CSitePageStyle& style, const std::string& body, const std::string& headExtra = "");

// The flights of a route and day as a traveller sees them on the sites whose
// search answers with data that a script draws (南方航空, the shared platform
// of 天津航空, 金鹿航空, 西部航空): one row per flight with its times, airports,
// aircraft and lowest fare. The row of `flightNo` is marked and has the id
// FlightAnchor(flightNo), so "#" + that id is the flight's own address on the
// page. An empty list says so.
std::string FlightListTable(
    const COfferQuery& query, const std::vector<CGeneratedFlight>& flights, std::string_view flightNo);
std::string FlightAnchor(std::string_view flightNo);

// Where the booking redirect sends a traveller at those sites: the path of
// the page that lists `route` with `flightNo` marked and in view. The route
// is a checked one (codes of three letters, a date) and the flight letters
// and digits, for they go into the path as they are.
std::string SouthernFlightListPath(const COfferQuery& route, std::string_view flightNo);
std::string PlatformFlightListPath(const COfferQuery& route, std::string_view flightNo);

// Serves the site's style sheet, scripts and pictures below `assetRoot`, so a
// browser loading a page finds everything the page refers to.
void InstallSiteAssets(httplib::Server& server, const SiteContext& context, const std::string& assetRoot);
