// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_plan.h"

#include "platform/gbk.h"
#include "platform/program_paths.h"
#include "platform/settings.h"
#include "platform/text_ops.h"
#include "records/city_table.h"
#include "site_requests.h"

namespace {

using SiteRequestBuilder = void (*)(CUrlInfo& r, const CFarewiseInfo& search, const std::string& host);

// The registry's request column, row by row.
#define SITE(key, slug, request, ...) request,
// The builders are generated from the registry rows in registry order, so index n matches
// SiteRegistry()[n], which BuildSearchPlan relies on.
const SiteRequestBuilder kRequestBuilders[kSiteCount] = {
#include "platform/site_registry.def"
};
#undef SITE

} // namespace

const std::array<std::string, kSiteCount>& SitePlanOrder()
{
    // The keys are copied from the registry once, on the first call, and the same array is
    // returned afterwards.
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
    // A name that is not a site key gives an empty setting key.
    return row ? row->HostSettingKey() : "";
}

std::string ResultFileStem(const std::string& depCode, const std::string& arrCode, const std::string& date)
{
    // The codes and date are GBK and are converted to UTF-8 for the path: codes A, B and date D
    // give ResultDir()/A_B_D, to which the caller adds a suffix.
    return ResultDir() + "/" + Utf8FromGbk(depCode + "_" + arrCode + "_" + date);
}

int BuildSearchPlan(CFarewiseInfo& search)
{
    // The plan is rebuilt from scratch, so planning a record twice does not duplicate its
    // requests.
    search.m_listUrls.RemoveAll();
    const std::string stem = ResultFileStem(search.m_strDepCode, search.m_strArrCode, search.m_strDate);
    search.m_strResultFile = stem + ".html";
    search.m_strAgentFile = stem + "_AGENTS.html";
    // "ALL" anywhere selects every site; otherwise a site is kept when its key appears anywhere in
    // m_strSites, so a key contained in another selected key also matches.
    const bool all = search.m_strSites.find("ALL") != std::string::npos;
    for (size_t n = 0; n < SiteRegistry().size(); ++n) {
        const SiteInfo& site = SiteRegistry()[n];
        if (!all && search.m_strSites.find(site.m_szKey) == std::string::npos)
            continue;
        CUrlInfo request;
        request.m_strSite = site.m_szKey;
        // The leg is set before the builder runs, so the builder sees the record's codes and date;
        // the site's host comes from its setting.
        request.SetRoute(search.GetRoute());
        // The site's page count from the registry replaces the request's default of one.
        request.m_nPages = site.m_nPages;
        kRequestBuilders[n](request, search, Setting(site.HostSettingKey()));
        search.m_listUrls.AddTail(request);
    }
    // Only first requests are counted here; repeats from SecondAirportRequests are not added to
    // m_nRequests.
    search.m_nRequests = static_cast<int>(search.m_listUrls.GetCount());
    return search.m_nRequests;
}

namespace {

// The city at one end whose second airport this site is asked for, or null.
const CCityAirports* SecondAirportCity(const std::string& code, const CUrlInfo& request)
{
    const CCityAirports* city = FindCityAirports(code);
    // A city with no second airport, or one whose second airport this site is not asked for, gives
    // no repeat.
    if (city == nullptr || !city->AsksSite(request.m_strSite))
        return nullptr;
    // A site that asks for the city under another code (川航: PVG) already
    // asks where it should.
    const bool named = txt::Find(request.m_strUrl, city->m_szMainCode) >= 0
        || txt::Find(request.m_strPostData, city->m_szMainCode) >= 0;
    // MoveEnd works by replacing the main code in the request text, so a request that does not
    // contain that code is not repeated.
    return named ? city : nullptr;
}

void MoveEnd(const CCityAirports& city, std::string& code, std::string& place, CUrlInfo& request)
{
    txt::Replace(request.m_strUrl, city.m_szMainCode, city.m_szSecondCode);
    txt::Replace(request.m_strPostData, city.m_szMainCode, city.m_szSecondCode);
    code = city.m_szSecondCode;
    // The place is renamed only while it still holds the city's name or its main airport's place;
    // any other place stays as it is.
    if (place == city.m_szCity || place == city.m_szMainPlace)
        place = city.m_szSecondPlace;
}

} // namespace

std::vector<CUrlInfo> SecondAirportRequests(const CFarewiseInfo& search, const CUrlInfo& request)
{
    std::vector<CUrlInfo> repeats;
    // A repeat never produces repeats of its own.
    if (request.m_bPudongRepeat)
        return repeats;
    const CCityAirports* dep = SecondAirportCity(search.m_strDepCode, request);
    const CCityAirports* arr = SecondAirportCity(search.m_strArrCode, request);
    if (dep == nullptr && arr == nullptr)
        return repeats;
    const SiteInfo* site = FindSite(request.m_strSite);
    CUrlInfo base = request;
    // The repeat waits through as many pages as the site's first request.
    base.m_nPages = site ? site->m_nPages : request.m_nPages;
    // Every repeat starts with two retries, whatever the original request had left.
    base.m_nRetries = 2;
    base.m_bPudongRepeat = true;
    // n is a bit mask: 1 moves the departure end, 2 the arrival end, 3 both. With both ends
    // eligible this gives three repeats; with only the arrival end eligible, only n = 2 is kept.
    for (int n = 1; n < 4; ++n) {
        const bool moveDep = (n & 1) != 0, moveArr = (n & 2) != 0;
        if ((moveDep && dep == nullptr) || (moveArr && arr == nullptr))
            continue;
        CUrlInfo repeat = base;
        if (moveDep)
            MoveEnd(*dep, repeat.m_strDepCode, repeat.m_strDepCity, repeat);
        if (moveArr)
            MoveEnd(*arr, repeat.m_strArrCode, repeat.m_strArrCity, repeat);
        repeats.push_back(std::move(repeat));
    }
    return repeats;
}
