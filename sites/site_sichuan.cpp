// SPDX-License-Identifier: GPL-3.0-or-later
// 四川航空: AirlineList.aspx, an ASP.NET page that takes the search form as a
// POST with its long page state. Each flight row has a lowest-price cell with
// a repeater id (…rptFlightList_ctl01_tdMin, ctl02, …) whose first child is a
// radio button carrying the flight ("~" and blanks between the fields) and
// whose text is the price.
#include "search_form.h"

#include <cstdio>

namespace {

const CSitePageStyle kStyle = { "四川航空 - 航班列表", "/ScalB2CWeb/", "四川航空" };
const char kSearchPath[] = "/ScalB2CWeb/ETicket/AirlineList.aspx";
const char kRepeater[] = "ctl00_HomeMasterContentPlaceHolder_rptAirlineList_ctl00_rptFlightList_";

std::string ErrorPage(const char* message)
{
    return SitePage({ "四川航空 - 提示", kStyle.m_szAssetRoot, kStyle.m_szSiteName },
        std::string("<div class=\"errorBox\"><p>") + message
            + "</p><p><a href=\"/ScalB2CWeb/\">返回首页</a></p></div>");
}

// The repeater numbers its items ctl01, ctl02, … ctl10, ctl11, …
std::string ItemId(size_t index, const char* suffix)
{
    char number[32];
    std::snprintf(number, sizeof number, "ctl%02zu", index + 1);
    return std::string(kRepeater) + number + suffix;
}

// cabin~flight~from~to~stops~meal~aircraft~date time~date time~discount
std::string FlightValue(const CGeneratedFlight& f, const CGeneratedFare& fare)
{
    return fare.m_strCabin + "~" + f.m_strFlightNo + "~" + f.m_strDepCode + "~" + f.m_strArrCode + "~0~1~"
        + f.m_strPlaneType + "~" + f.m_strDate + " " + f.m_strDepTime + ":00~" + f.m_strDate + " " + f.m_strArrTime
        + ":00~" + std::to_string(fare.m_nPercent);
}

std::string ResultPage(const httplib::Request& req, const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    std::string body = "<form name=\"aspnetForm\" method=\"post\" action=\"AirlineList.aspx\" id=\"aspnetForm\">\n"
                       "<input type=\"hidden\" name=\"__EVENTTARGET\" value=\"\">\n"
                       "<input type=\"hidden\" name=\"__VIEWSTATE\" id=\"__VIEWSTATE\" value=\""
        + HtmlEscaped(SiteContext::Param(req, "__VIEWSTATE"))
        + "\">\n"
          "<div class=\"route\">"
        + HtmlEscaped(q.m_strDepCode) + " - " + HtmlEscaped(q.m_strArrCode) + " " + HtmlEscaped(q.m_strDate)
        + "</div>\n";
    if (flights.empty()) {
        body += "<div class=\"noFlight\">很抱歉，没有找到符合条件的航班。</div>\n</form>\n";
        return SitePage(kStyle, body);
    }
    body += "<table class=\"airlineList\" id=\"" + std::string(kRepeater)
        + "tblFlights\" width=\"100%\">\n"
          "<tr><th>航班</th><th>机型</th><th>起飞</th><th>到达</th><th>全价</th><th>最低价</th></tr>\n";
    for (size_t i = 0; i < flights.size(); ++i) {
        const CGeneratedFlight& f = flights[i];
        const CGeneratedFare& cheapest = f.Cheapest();
        body += "<tr id=\"" + ItemId(i, "_trFlight") + "\"><td>" + HtmlEscaped(f.m_strFlightNo) + "</td><td>"
            + HtmlEscaped(f.m_strPlaneType) + "</td><td>" + HtmlEscaped(f.m_strDepTime) + "</td><td>"
            + HtmlEscaped(f.m_strArrTime) + "</td><td>" + std::to_string(f.m_nFullPrice) + "</td><td id=\""
            + ItemId(i, "_tdMin")
            + "\"><input type=\"radio\" name=\"rdoFlight\" onclick=\"chooseFlight(this)\" value=\""
            + HtmlEscaped(FlightValue(f, cheapest)) + "\">" + std::to_string(cheapest.m_nPrice) + "</td></tr>\n";
    }
    body += "</table>\n<input type=\"submit\" id=\"btnNext\" name=\"btnNext\" value=\"下一步\" disabled>\n</form>\n";
    return SitePage(kStyle, body);
}

} // namespace

void InstallSichuanSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kStyle.m_szAssetRoot);
    CSearchForm form { kSearchPath, "四川航空", "orgCity1", "desCity1", "goDate1" };
    // The page is only run as the post-back of its own search form: the
    // form's content type and its page state must come with it.
    form.m_bPost = true;
    form.m_listPresent = { "__VIEWSTATE" };
    form.m_badForm = { ErrorPage("页面已过期，请从首页重新查询。"), 400 };
    form.m_badQuery = { ErrorPage("您输入的查询条件有误，请重新输入。") };
    InstallSearchForm(
        server, context, form, [](const SiteContext& site, const httplib::Request& req, const COfferQuery& query) {
            return ResultPage(req, query, site.Offers().FindFlights(query));
        });
}
