// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_form.h"

namespace {

bool IsSiteForm(const httplib::Request& req, const CSearchForm& form)
{
    // The content type is checked only for POST forms; a GET form passes this test on its present
    // fields alone.
    if (form.m_bPost && !IsFormPost(req))
        return false;
    for (const std::string& key : form.m_listPresent)
        if (!req.has_param(key))
            return false;
    return true;
}

// Fixed fields are checked before the route, so a wrong fixed value gets m_badQuery even when the
// route would read.
bool ReadSearch(const httplib::Request& req, const CSearchForm& form, COfferQuery* query)
{
    for (const auto& [key, value] : form.m_listFixed)
        if (SiteContext::Param(req, key) != value)
            return false;
    return ReadRouteQuery(req, form.m_szDepKey, form.m_szArrKey, form.m_szDateKey, form.m_szCompany, query);
}

} // namespace

void InstallSearchForm(
    httplib::Server& server, const SiteContext& context, const CSearchForm& form, SearchPageBuilder page)
{
    const SiteContext* c = &context;
    // The form is copied into the handler, so the CSearchForm passed in need not outlive the call;
    // the context, held by pointer, must. The steps run in order: the challenge check, then the
    // form's shape, then its values, then the page.
    auto handler = [c, form, page = std::move(page)](const httplib::Request& req, httplib::Response& res) {
        if (c->Challenged(req, res))
            return;
        if (!IsSiteForm(req, form)) {
            c->SendUtf8Page(res, form.m_badForm.m_strPage, form.m_badForm.m_nStatus);
            return;
        }
        COfferQuery query;
        if (!ReadSearch(req, form, &query)) {
            c->SendUtf8Page(res, form.m_badQuery.m_strPage, form.m_badQuery.m_nStatus);
            return;
        }
        c->SendUtf8Page(res, page(*c, req, query));
    };
    if (form.m_bPost)
        server.Post(form.m_szPath, std::move(handler));
    else
        server.Get(form.m_szPath, std::move(handler));
}

SearchPageBuilder FlightsPage(
    std::string (*page)(const COfferQuery& query, const std::vector<CGeneratedFlight>& flights))
{
    // Each search asks the site's offers again, so the list reflects the price shift in force at
    // that moment.
    return [page](const SiteContext& site, const httplib::Request&, const COfferQuery& query) {
        return page(query, site.Offers().FindFlights(query));
    };
}
