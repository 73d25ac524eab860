// SPDX-License-Identifier: GPL-3.0-or-later
#include "home_site.h"

#include "airline_pages.h"
#include "home_update.h"
#include "price_shift.h"

#include "platform/settings.h"
#include "platform/text_ops.h"
#include "requests/search_plan.h"

#include <cctype>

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

namespace {

// A flight number as the booking links carry it: letters and digits only.
bool IsFlightKey(const std::string& flight)
{
    if (flight.empty() || flight.size() > 8)
        return false;
    for (char c : flight)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The sites whose search answers with data that their page's script draws:
// a traveller goes to their flight list page for the route, the flight in view.
using FlightListPath = std::string (*)(const COfferQuery& route, std::string_view flightNo);
FlightListPath FlightListPathOf(const std::string& company)
{
    if (company == "南方航空")
        return SouthernFlightListPath;
    if (company == "天津航空" || company == "金鹿航空" || company == "西部航空")
        return PlatformFlightListPath;
    return nullptr;
}

} // namespace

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
    // The route goes into the site's address as it is: only codes, a date
    // and a flight number are let through.
    COfferQuery route;
    route.m_strDepCode = SiteContext::Param(req, "from");
    route.m_strArrCode = SiteContext::Param(req, "to");
    route.m_strDate = SiteContext::Param(req, "startdate");
    long day = 0;
    if (!IsAirportCode(route.m_strDepCode) || !IsAirportCode(route.m_strArrCode)
        || !COfferGenerator::ParseDate(route.m_strDate, &day))
        return false;
    // A flight that is no flight number still books the route: the traveller
    // finds the flight in the list.
    std::string flight = SiteContext::Param(req, "flight");
    if (!IsFlightKey(flight))
        flight.clear();
    const std::string actual = "http://" + host->second;
    if (FlightListPath path = FlightListPathOf(company)) {
        *location = actual + path(route, flight);
        return true;
    }

    CFarewiseInfo search(SiteContext::Param(req, "fromcity"), SiteContext::Param(req, "tocity"), route.m_strDepCode,
        route.m_strArrCode, route.m_strDate, company + "&");
    if (BuildSearchPlan(search) != 1)
        return false;
    CUrlInfo request = *search.m_listUrls.GetAt(0);

    // The plan addresses the host of this process's settings; the booking
    // goes to the simulated site wherever it listens.
    const std::string planned = "http://" + Setting(SiteHostSettingKey(company));
    txt::Replace(request.m_strUrl, planned, actual);

    if (request.m_strPostData.empty()) {
        *location = request.m_strUrl;
        return true;
    }
    // A form search: a page that posts the same fields, in the page's own
    // encoding, so the site gets the bytes the search plan would send.
    *page = AutoPostPage("正在转到" + company, request.m_strUrl, request.m_strPostData);
    return true;
}
