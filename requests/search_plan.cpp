// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_plan.h"

#include "platform/gbk.h"
#include "platform/program_paths.h"
#include "platform/settings.h"
#include "site_requests.h"

namespace {

using SiteRequestBuilder = void (*)(CUrlInfo& r, const CFarewiseInfo& search, const std::string& host);

// The registry's request column, row by row.
#define SITE(key, slug, request, ...) request,
const SiteRequestBuilder kRequestBuilders[kSiteCount] = {
#include "platform/site_registry.def"
};
#undef SITE

} // namespace

const std::array<std::string, kSiteCount>& SitePlanOrder()
{
    static const std::array<std::string, kSiteCount> order = [] {
        std::array<std::string, kSiteCount> keys;
        for (size_t n = 0; n < keys.size(); ++n)
            keys[n] = SiteRegistry()[n].m_szKey;
        return keys;
    }();
    return order;
}

std::string SiteHostSettingKey(const std::string& site)
{
    const SiteInfo* row = FindSite(site);
    return row ? row->HostSettingKey() : "";
}

std::string ResultFileStem(const std::string& depCode, const std::string& arrCode, const std::string& date)
{
    return ResultDir() + "/" + Utf8FromGbk(depCode + "_" + arrCode + "_" + date);
}

int BuildSearchPlan(CFarewiseInfo& search)
{
    search.m_listUrls.RemoveAll();
    const std::string stem = ResultFileStem(search.m_strDepCode, search.m_strArrCode, search.m_strDate);
    search.m_strResultFile = stem + ".html";
    search.m_strAgentFile = stem + "_AGENTS.html";
    const bool all = search.m_strSites.find("ALL") != std::string::npos;
    for (size_t n = 0; n < SiteRegistry().size(); ++n) {
        const SiteInfo& site = SiteRegistry()[n];
        if (!all && search.m_strSites.find(site.m_szKey) == std::string::npos)
            continue;
        CUrlInfo request;
        request.m_strSite = site.m_szKey;
        request.SetRoute(search.GetRoute());
        request.m_nPages = site.m_nPages;
        kRequestBuilders[n](request, search, Setting(site.HostSettingKey()));
        search.m_listUrls.AddTail(request);
    }
    search.m_nRequests = static_cast<int>(search.m_listUrls.GetCount());
    return search.m_nRequests;
}
