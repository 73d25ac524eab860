// SPDX-License-Identifier: GPL-3.0-or-later
// What the window remembers of the traveller between runs: the form of the
// last search and the routes searched lately, the starred ones kept for good.
// The rules live here, without the window; the window only carries the texts.
// Text is GBK inside, UTF-8 JSON in the file and towards the page.
#pragma once
#include "platform/status.h"

#include <optional>
#include <string>
#include <vector>

struct RememberedRoute {
    std::string strDepCity;
    std::string strArrCity;
    std::string strDepCode;
    std::string strArrCode;
    bool bStarred = false;

    // The same cities and codes, starred or not.
    bool SameRoute(const RememberedRoute& other) const;
};

// The search form as the window's page shows it.
struct RememberedForm {
    RememberedRoute route;
    std::string strDate;
    // "" for a one-way search.
    std::string strReturnDate;
    // 0, 2 or 4: "仅当天", "+2 天", "+4 天".
    int nExtraDays = 0;
    // "auto" (智能选择), "all" (全部 16 家) or "pick" (自选, the sites in listSites).
    std::string strSiteMode = "auto";
    std::vector<std::string> listSites;
};

class CSearchMemory {
public:
    // How many of the latest routes are kept besides the starred ones.
    static constexpr size_t kRecentRoutes = 5;
    // A file holding more routes than this was not written by the program.
    static constexpr size_t kMostRoutes = 100;

    // A search with this form passed its checks: the form is the one to come
    // back to, and its route the newest.
    void Remember(const RememberedForm& form);
    // Stars or unstars a kept route; false when there is no such route. An
    // unstarred route stays in the list until a search makes room.
    bool Star(const RememberedRoute& route, bool starred);
    // The routes to offer: the starred ones first, then the others, each
    // group newest first.
    std::vector<RememberedRoute> Routes() const;
    const std::optional<RememberedForm>& Form() const { return m_form; }

    // Every kept route, newest first (the file's order).
    std::vector<RememberedRoute> m_listRoutes;
    std::optional<RememberedForm> m_form;

    // Keeps every starred route and the latest kRecentRoutes, newest first,
    // each route once.
    void Prune();
};

// The form as the window should show it on `today` ("%Y-%m-%d"): a date
// before today becomes tomorrow, the window's own first date, and a return
// date keeps its distance from the outbound one; an unknown site is dropped,
// and a pick of sites with none left is the program's choice again.
RememberedForm FormForToday(RememberedForm form, const std::string& today);

// The page's form ({"depCity", "depCode", "arrCity", "arrCode", "date",
// "returnDate", "extraDays", "siteMode", "sites": [...]}); nullopt for one
// that breaks these rules.
std::optional<RememberedForm> FormFromJson(const std::string& utf8);
// A route ({"depCity", "depCode", "arrCity", "arrCode", "starred"}).
std::optional<RememberedRoute> RouteFromJson(const std::string& utf8);
// What the page is given: {"form": FORM for today or null, "routes": [ROUTE...]}
// in the order Routes() gives.
std::string PageMemoryJson(const CSearchMemory& memory, const std::string& today);
std::string RoutesJson(const CSearchMemory& memory);

// The file: {"version": 1, "form": ..., "routes": [...]}.
std::string SearchMemoryFileText(const CSearchMemory& memory);
// Reads the file's text into `memory`. What cannot be read is left out and
// said in the failure's message; whatever could be read (the starred routes
// above all) is kept even then.
Status ReadSearchMemory(const std::string& utf8, CSearchMemory* memory);

// The file itself. A missing file is an empty memory, not a failure. A file
// that is no memory at all is moved aside as PATH.damaged, so that starred
// routes a person may want back are never overwritten.
Status LoadSearchMemory(const std::string& path, CSearchMemory* memory);
// Written whole or not at all, its folder made when missing.
Status SaveSearchMemory(const std::string& path, const CSearchMemory& memory);
