// SPDX-License-Identifier: GPL-3.0-or-later
// 东方航空: the result page of search.do. Every flight is a block of its own
// (a table of class "login_border") whose radio button encodes the flight as
// "date|cabin|flight|from|to|departure|arrival|aircraft"; economy blocks show
// the fare after "原价：", the 如意行 blocks of the flights that have a member
// fare show it after "会员价：". The aircraft is in the detail table below.
#include "search_form.h"

#include <algorithm>

namespace {

const CSitePageStyle kStyle = { "东方航空 - 航班查询结果", "/ceair/", "东方航空" };
const char kSearchPath[] = "/ceair/search.do";

// The site writes hours before ten with one digit: "7:05".
std::string SiteTime(const std::string& hhmm) { return hhmm.size() == 5 && hhmm[0] == '0' ? hhmm.substr(1) : hhmm; }

std::string Radio(const CGeneratedFlight& f, const std::string& name, const std::string& cabin)
{
    return "<input type=\"radio\" name=\"" + name + "\" onclick=\"chooseFlight(this)\" value=\""
        + HtmlEscaped(f.m_strDate + "|" + cabin + "|" + f.m_strFlightNo + "|" + f.m_strDepCode + "|" + f.m_strArrCode
            + "|" + SiteTime(f.m_strDepTime) + "|" + SiteTime(f.m_strArrTime) + "|" + f.m_strPlaneType)
        + "\">";
}

// Every third flight of the day has a member fare, a little under the
// cheapest economy fare.
bool HasMemberFare(size_t index) { return index % 3 == 1; }

int MemberPrice(const CGeneratedFlight& f) { return std::max(10, f.Cheapest().m_nPrice * 95 / 100 / 10 * 10); }

std::string ResultPage(const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    std::string body = "<div class=\"route\">" + HtmlEscaped(q.m_strDepCode) + " → " + HtmlEscaped(q.m_strArrCode) + " "
        + HtmlEscaped(q.m_strDate)
        + "</div>\n<table class=\"main\" width=\"960\"><tr><td>\n"
          "<table class=\"login_border\"><tr><td>航班</td><td>起飞</td><td>到达</td><td>经济舱</td>"
          "<td>票价</td></tr></table>\n";
    if (flights.empty())
        body += "<p class=\"notice\">对不起，没有找到符合条件的航班。</p>\n";
    for (const CGeneratedFlight& f : flights) {
        const CGeneratedFare& fare = f.Cheapest();
        std::string cabinText = "经济舱 " + fare.m_strCabin + "舱";
        if (fare.m_nPercent < 100)
            cabinText += " " + DiscountText(fare.m_nPercent);
        body += "<table class=\"login_border\"><tr><td>" + Radio(f, "fltRadio", fare.m_strCabin) + "</td><td>"
            + HtmlEscaped(f.m_strFlightNo) + "</td><td>" + HtmlEscaped(f.m_strDepTime) + "</td><td>"
            + HtmlEscaped(f.m_strArrTime) + "</td><td>" + cabinText + "</td><td>原价：" + std::to_string(fare.m_nPrice)
            + " 元</td></tr></table>\n";
    }
    std::string members;
    for (size_t i = 0; i < flights.size(); ++i) {
        if (!HasMemberFare(i))
            continue;
        const CGeneratedFlight& f = flights[i];
        members += "<table class=\"login_border\"><tr><td>" + Radio(f, "ryxRadio", "R") + "</td><td>"
            + HtmlEscaped(f.m_strFlightNo) + "</td><td>如意行</td><td>会员价：" + std::to_string(MemberPrice(f))
            + "元</td><td>原价：" + std::to_string(f.Cheapest().m_nPrice) + "元</td></tr></table>\n";
    }
    if (!members.empty())
        body += "<h3>如意行 会员专享</h3>\n" + members;
    body += "</td></tr></table>\n<table class=\"flightDetail\">\n";
    for (const CGeneratedFlight& f : flights)
        body += "<tr><td>东航:" + HtmlEscaped(f.m_strFlightNo) + "</td><td>" + HtmlEscaped(f.m_strDepAirport)
            + "</td><td>" + HtmlEscaped(f.m_strArrAirport)
            + "</td><td>经停:0</td><td>机型:" + HtmlEscaped(f.m_strPlaneType) + "</td></tr>\n";
    body += "</table>\n<input type=\"button\" id=\"btnNext\" value=\"下一步\" disabled>\n";
    return SitePage(kStyle, body);
}

} // namespace

void InstallEasternSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kStyle.m_szAssetRoot);
    CSearchForm form { kSearchPath, "东方航空", "orgCity1", "dstCity1", "takeoffDate1" };
    form.m_listFixed = { { "tripType", "0" } };
    form.m_badQuery = { SitePage({ "东方航空 - 系统提示", kStyle.m_szAssetRoot, kStyle.m_szSiteName },
        "<p class=\"error\">查询条件有误，请返回重新查询。</p>") };
    InstallSearchForm(server, context, form, FlightsPage(ResultPage));
}
