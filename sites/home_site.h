// SPDX-License-Identifier: GPL-3.0-or-later
// The maker's home site: a landing page, the companion program's page, the
// two small neutral pages the worker browsers load before a direct download,
// and the booking redirect of the result pages.
#pragma once
#include "platform/settings.h"
#include "site_context.h"

#include <httplib.h>

#include <string>

// kNeutralPath, kNeutralRetryPath and kCompanionPath come with the settings that name them.
inline constexpr const char kBookingRedirectPath[] = "/goair/goair.php";

void InstallHomeSite(httplib::Server& server, const SiteContext& context);

// The booking redirect's answer for one query (company, from, to, fromcity,
// tocity, startdate and the optional flight), as the home site sends it:
// `*location` set for a redirect, or a GBK page that posts the site's search
// form. Either lands on the site's list of the route's flights that day: its
// search result page, or for the sites whose search answers with data, their
// flight list page with the flight in view. False when the company has no
// simulated site or the route is no route (codes of three capital letters
// and a date); a flight that is not letters and digits is left out.
bool BuildBookingRedirect(
    const SiteContext& context, const httplib::Request& req, std::string* location, std::string* page);
