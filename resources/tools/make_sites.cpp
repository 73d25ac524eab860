// SPDX-License-Identifier: GPL-3.0-or-later
// Writes data/js/sites.js for the window page from the program's site
// registry, so the page offers exactly the sites a search can ask, in the
// program's search order, and draws each agent's letter badge in its colour.
//   make_sites OUTPUT
#include "platform/gbk.h"
#include "platform/site_registry.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {
// A JSON string of UTF-8 text; registry texts hold no control characters, but
// a quote or backslash must never end the literal early.
std::string Quote(const std::string& utf8)
{
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sites OUTPUT\n");
        return 2;
    }
    std::string sites, agents;
    for (const SiteInfo& site : SiteRegistry()) {
        const std::string key = Quote(Utf8FromGbk(site.m_szKey));
        sites += (sites.empty() ? "" : ", ") + key;
        if (site.IsAgent())
            agents += (agents.empty() ? "" : ", ") + key + ": " + Quote(site.m_szBadge);
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Generated from the program's site registry at build time.\n"
           "// Every site key in search order; each agent with the colour of its letter badge.\n"
           "window.FAREWISE_SITES = ["
        << sites << "];\nwindow.FAREWISE_AGENTS = {" << agents << "};\n";
    out.close();
    return out ? 0 : 1;
}
