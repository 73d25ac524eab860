// SPDX-License-Identifier: GPL-3.0-or-later
#include "home_site.h"

#include "home_update.h"
#include "price_shift.h"

#include "platform/settings.h"
#include "platform/text_ops.h"
#include "requests/search_plan.h"

namespace {

std::string SimplePage(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\">"
           "<title>"
        + title + "</title></head><body>" + body + "</body></html>\n";
}

void InstallLandingPages(httplib::Server& server, const SiteContext& context)
{
    server.Get("/", [&context](const httplib::Request&, httplib::Response& res) {
        context.SendGbkPage(res,
            SimplePage("云翼宝 - 机票比价",
                "<h1>云翼宝</h1><p>同时查询十四家航空公司和两家旅行网站的国内机票。</p>"
                "<p><a href=\""
                    + std::string(kCompanionPath) + "\">铁旅宝火车时刻查询</a></p>"));
    });
    server.Get(kCompanionPath, [&context](const httplib::Request&, httplib::Response& res) {
        context.SendGbkPage(res, SimplePage("铁旅宝", "<h1>铁旅宝</h1><p>火车时刻查询软件下载。</p>"));
    });
}

// Two distinct small pages: the worker browsers load one before a direct
// download, and the other when they repeat a request, so the second load is
// never answered from the first one's cache.
void InstallNeutralPages(httplib::Server& server, const SiteContext& context)
{
    server.Get(kNeutralPath, [&context](const httplib::Request&, httplib::Response& res) {
        context.SendGbkPage(res, SimplePage("neutral", "<p>ok</p>"));
    });
    server.Get(kNeutralRetryPath, [&context](const httplib::Request&, httplib::Response& res) {
        context.SendGbkPage(res, SimplePage("neutral retry", "<p>ok again</p>"));
    });
}

void InstallBookingRedirect(httplib::Server& server, const SiteContext& context)
{
    server.Get(kBookingRedirectPath, [&context](const httplib::Request& req, httplib::Response& res) {
        std::string location, page;
        if (!BuildBookingRedirect(context, req, &location, &page)) {
            context.SendNotFound(res);
        } else if (!location.empty()) {
            res.set_redirect(location);
        } else {
            context.SendGbkPage(res, page);
        }
    });
}

// The parts of the home site, each serving its own paths.
using HomeSitePart = void (*)(httplib::Server&, const SiteContext&);
const HomeSitePart kHomeSiteParts[] = {
    InstallLandingPages,
    InstallNeutralPages,
    InstallBookingRedirect,
    InstallUpdateSite,
    InstallPriceShiftControl,
};

} // namespace

void InstallHomeSite(httplib::Server& server, const SiteContext& context)
{
    for (HomeSitePart install : kHomeSiteParts)
        install(server, context);
}

bool BuildBookingRedirect(
    const SiteContext& context, const httplib::Request& req, std::string* location, std::string* page)
{
    location->clear();
    page->clear();
    // An agent's offer books at the agent, an airline's at the airline: the
    // company is a site key either way.
    const std::string company = SiteContext::Param(req, "company");
    auto host = context.m_mapSiteHosts.find(company);
    if (company.empty() || host == context.m_mapSiteHosts.end())
        return false;

    CFarewiseInfo search(SiteContext::Param(req, "fromcity"), SiteContext::Param(req, "tocity"),
        SiteContext::Param(req, "from"), SiteContext::Param(req, "to"), SiteContext::Param(req, "startdate"),
        company + "&");
    if (BuildSearchPlan(search) != 1)
        return false;
    CUrlInfo request = *search.m_listUrls.GetAt(0);

    // The plan addresses the host of this process's settings; the booking
    // goes to the simulated site wherever it listens.
    const std::string planned = "http://" + Setting(SiteHostSettingKey(company));
    const std::string actual = "http://" + host->second;
    txt::Replace(request.m_strUrl, planned, actual);
    txt::Replace(request.m_strHeaders, planned, actual);

    if (request.m_strPostData.empty()) {
        *location = request.m_strUrl;
        return true;
    }
    // Sites whose parser fetches the reply itself answer with data, not a
    // page: the traveller goes to the search page the request names as Referer.
    const bool dataReply = request.m_strPostData == " " || txt::Find(request.m_strHeaders, "x-requested-with") >= 0;
    if (dataReply) {
        const int at = txt::Find(request.m_strHeaders, "Referer: ");
        if (at >= 0) {
            std::string referer = txt::Mid(request.m_strHeaders, at + 9);
            const int end = txt::Find(referer, "\r\n");
            *location = end >= 0 ? txt::Left(referer, end) : referer;
        } else {
            *location = actual + "/";
        }
        return true;
    }
    // A form search: a page that posts the same fields, in the page's own
    // encoding, so the site gets the bytes the search plan would send.
    *page = AutoPostPage("正在转到" + company, request.m_strUrl, request.m_strPostData);
    return true;
}
