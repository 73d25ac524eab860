// SPDX-License-Identifier: GPL-3.0-or-later
// 深圳航空: flightSearch.do takes the search as a form POST and first answers
// with a "please wait" page that moves on to the result page by itself; a
// search it cannot run is answered at once with its "温馨提示" page. On the
// result page each flight is a table "tableFlightInfo00", "…01", … whose "sy"
// cells and spans hold the times and the flight number, and whose price is a
// "yt" span ("680.0") for a discounted fare or the online price label
// ("Price000online", "￥1130") for a full fare.
#include "airline_pages.h"

#include <cstdio>

namespace {

const CSitePageStyle kStyle = { "深圳航空 - 航班查询", "/common/", "深圳航空" };
const char kSearchPath[] = "/common/flightSearch.do";
const char kResultPath[] = "/common/flightResult.do";

std::string TipPage()
{
    return SitePage({ "温馨提示", kStyle.m_szAssetRoot, kStyle.m_szSiteName },
        "<div class=\"tipBox\"><h3>温馨提示</h3><p>对不起，您的查询条件有误或查询已超时，"
        "请返回首页重新查询。</p><a href=\"/\">返回首页</a></div>");
}

// "PEK;S-北京" as the search form sends a city: the code before the ";".
std::string CityCode(const std::string& field) { return field.substr(0, field.find(';')); }

std::string WaitingPage(const COfferQuery& q)
{
    const std::string next = std::string(kResultPath) + "?orgCity=" + q.m_strDepCode + "&dstCity=" + q.m_strArrCode
        + "&orgDate=" + q.m_strDate;
    return SitePage({ "深圳航空 - 正在查询", kStyle.m_szAssetRoot, kStyle.m_szSiteName },
        "<div class=\"loading\"><img src=\"/common/images/loading.gif\" alt=\"\">"
        "<p>正在为您查询航班信息，请稍候……</p><p>如果页面没有自动跳转，请<a href=\""
            + HtmlEscaped(next) + "\">点击这里</a>。</p></div>",
        "<meta http-equiv=\"refresh\" content=\"1;url=" + HtmlEscaped(next) + "\">\n");
}

std::string FlightTable(size_t index, const CGeneratedFlight& f)
{
    char number[24];
    std::snprintf(number, sizeof number, "%02zu", index);
    const CGeneratedFare& cheapest = f.Cheapest();
    std::string price;
    if (cheapest.m_nPercent < 100)
        price = "<span class=\"yt\">" + std::to_string(cheapest.m_nPrice) + ".0</span> <span class=\"zk\">"
            + DiscountText(cheapest.m_nPercent) + "</span>";
    else
        price = "<label id=\"Price" + std::string(number) + "0online\">￥" + std::to_string(cheapest.m_nPrice)
            + "</label>";
    return "<table id=\"tableFlightInfo" + std::string(number)
        + "\" class=\"flightInfo\" width=\"100%\">\n"
          "<tr><td class=\"sy\">起飞:"
        + HtmlEscaped(f.m_strDepTime) + "</td><td class=\"sy\">到达:" + HtmlEscaped(f.m_strArrTime)
        + "</td>\n<td>航班 <span class=\"sy\">" + HtmlEscaped(f.m_strFlightNo) + "</span><br><span class=\"jx\">"
        + HtmlEscaped(f.m_strPlaneType) + "</span></td>\n<td>" + price
        + "</td><td><input type=\"radio\" name=\"flightRadio\" onclick=\"chooseFlight(this)\"></td></tr>\n"
          "</table>\n";
}

std::string ResultPage(const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    std::string body = "<div class=\"route\">" + HtmlEscaped(q.m_strDepCode) + " - " + HtmlEscaped(q.m_strArrCode) + " "
        + HtmlEscaped(q.m_strDate) + "</div>\n";
    if (flights.empty())
        return SitePage(kStyle, body + "<div class=\"noFlight\">对不起，该航线当日没有可预订的航班。</div>");
    body += "<table id=\"tableHead\" class=\"head\"><tr><td>起飞</td><td>到达</td><td>航班</td><td>价格</td>"
            "<td>选择</td></tr></table>\n<div id=\"flightList\">\n";
    for (size_t i = 0; i < flights.size(); ++i)
        body += FlightTable(i, flights[i]);
    body += "</div>\n";
    return SitePage(kStyle, body);
}

bool ReadResultQuery(const httplib::Request& req, COfferQuery* query)
{
    return ReadRouteQuery(req, "orgCity", "dstCity", "orgDate", "深圳航空", query);
}

} // namespace

void InstallShenzhenSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kStyle.m_szAssetRoot);
    const SiteContext* c = &context;
    server.Post(kSearchPath, [c](const httplib::Request& req, httplib::Response& res) {
        if (c->Challenged(req, res))
            return;
        // The search form's fields, read as the site reads them: the city
        // fields carry the code and the name ("PEK;S-北京").
        httplib::Request fields;
        fields.params.emplace("orgCity", CityCode(SiteContext::Param(req, "flightConditionEntity.orgCity1")));
        fields.params.emplace("dstCity", CityCode(SiteContext::Param(req, "flightConditionEntity.dstCity0")));
        fields.params.emplace("orgDate", SiteContext::Param(req, "flightConditionEntity.orgDate1"));
        COfferQuery query;
        const bool formPost = req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0;
        if (!formPost || SiteContext::Param(req, "operate") != "goLoadingPage" || !ReadResultQuery(fields, &query)) {
            c->SendUtf8Page(res, TipPage());
            return;
        }
        c->SendUtf8Page(res, WaitingPage(query));
    });
    server.Get(kResultPath, [c](const httplib::Request& req, httplib::Response& res) {
        if (c->Challenged(req, res))
            return;
        COfferQuery query;
        if (!ReadResultQuery(req, &query)) {
            c->SendUtf8Page(res, TipPage());
            return;
        }
        c->SendUtf8Page(res, ResultPage(query, c->Offers().FindFlights(query)));
    });
}
