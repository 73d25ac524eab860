// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated booking sites, one row per site key in search-plan order.
// Each site's pages live in sites/site_<name>.cpp behind one install
// function, named in the registry's simulator column; a site whose row has
// none answers every path with "no such page".
#pragma once
#include "site_context.h"

#include <httplib.h>

#include <vector>

using SiteInstallFunction = void (*)(httplib::Server& server, const SiteContext& context);

struct SiteTableRow {
    const char* m_szSite; // site key (GBK)
    SiteInstallFunction m_pfnInstall; // nullptr while the site has no pages
};

// The sixteen rows in search-plan order.
const std::vector<SiteTableRow>& SiteTable();
