// SPDX-License-Identifier: GPL-3.0-or-later
// Writes data/js/sites.js for the window page from the program's site
// registry, so the page offers exactly the sites a search can ask, in the
// program's search order, and draws each agent's letter badge in its colour.
//   make_sites OUTPUT
#include "js_string.h"
#include "platform/gbk.h"
#include "platform/site_registry.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sites OUTPUT\n");
        return 2;
    }
    std::string sites, agents;
    for (const SiteInfo& site : SiteRegistry()) {
        const std::string key = JsString(Utf8FromGbk(site.m_szKey));
        sites += (sites.empty() ? "" : ", ") + key;
        if (site.IsAgent())
            agents += (agents.empty() ? "" : ", ") + key + ": " + JsString(site.m_szBadge);
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Generated from the program's site registry at build time.\n"
           "// Every site key in search order; each agent with the colour of its letter badge.\n"
           "window.FAREWISE_SITES = ["
        << sites << "];\nwindow.FAREWISE_AGENTS = {" << agents << "};\n";
    out.close();
    return out ? 0 : 1;
}
