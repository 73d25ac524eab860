// SPDX-License-Identifier: GPL-3.0-or-later
// The search handler the simulated airlines with a plain search form share:
// the verification check, the form's own checks, the route, then a page. What
// sets one site apart (its address, method, field names, fixed fields and
// error pages) is data, so a site's file is left with the pages only it draws.
#pragma once
#include "airline_pages.h"

#include <httplib.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// A page (GBK) for the route a search asks for; `req` for the sites whose
// pages echo the form back.
using SearchPageBuilder
    = std::function<std::string(const SiteContext& site, const httplib::Request& req, const COfferQuery& query)>;

// A page the site answers a request it will not search with (GBK, sent as UTF-8).
struct CSearchFormError {
    CSearchFormError() = default;
    CSearchFormError(std::string page, int status = 200)
        : m_strPage(std::move(page))
        , m_nStatus(status)
    {
    }
    std::string m_strPage;
    int m_nStatus = 200;
};

struct CSearchForm {
    CSearchForm(const char* path, const char* company, const char* depKey, const char* arrKey, const char* dateKey)
        : m_szPath(path)
        , m_szCompany(company)
        , m_szDepKey(depKey)
        , m_szArrKey(arrKey)
        , m_szDateKey(dateKey)
    {
    }
    const char* m_szPath;
    // The airline (GBK) whose flights the route is searched for.
    const char* m_szCompany;
    const char* m_szDepKey;
    const char* m_szArrKey;
    const char* m_szDateKey;
    // A POST form: a request without the form's content type gets m_badForm.
    bool m_bPost = false;
    // Fields that must come with the request whatever their value (a post-back's
    // page state); a miss gets m_badForm.
    std::vector<std::string> m_listPresent;
    // Fields the site's own form always sends with this value; another value
    // gets m_badQuery, as a route that is not understood does.
    std::vector<std::pair<std::string, std::string>> m_listFixed;
    CSearchFormError m_badForm;
    CSearchFormError m_badQuery;
};

void InstallSearchForm(
    httplib::Server& server, const SiteContext& context, const CSearchForm& form, SearchPageBuilder page);

// The builder of a page that lists the route's flights as the site sells them.
SearchPageBuilder FlightsPage(
    std::string (*page)(const COfferQuery& query, const std::vector<CGeneratedFlight>& flights));
