// SPDX-License-Identifier: GPL-3.0-or-later
// 海南航空: b2c_av.do first answers with a "please wait" page that moves on
// to the result page by itself; a search it cannot run is answered at once
// with its "系统错误提示" page. On the result page each flight number stands
// in a "zi6" cell, and the flight's details, fare row and special fare are
// elements whose ids end in the flight number. Fares are written "980.0".
#include "search_form.h"

#include <algorithm>

namespace {

const CSitePageStyle kStyle = { "海南航空 - 航班查询结果", "/huet/", "海南航空" };
const char kSearchPath[] = "/huet/b2c_av.do";
const char kResultPath[] = "/huet/b2c_avResult.do";

std::string Fare(int price) { return std::to_string(price) + ".0"; }

std::string ErrorPage()
{
    return SitePage({ "系统错误提示", kStyle.m_szAssetRoot, kStyle.m_szSiteName },
        "<table class=\"err\"><tr><td class=\"zi7\">系统错误提示</td></tr>"
        "<tr><td>对不起，您查询的航班信息暂时无法获取，请检查查询条件后再试。</td></tr></table>");
}

std::string WaitingPage(const COfferQuery& q)
{
    const std::string next = std::string(kResultPath) + "?orgCity=" + q.m_strDepCode + "&dstCity=" + q.m_strArrCode
        + "&takeoffDate=" + q.m_strDate + "&tripType=ONEWAY";
    return SitePage({ "海南航空 - 正在查询", kStyle.m_szAssetRoot, kStyle.m_szSiteName },
        "<div class=\"loading\"><img src=\"/huet/images/loading.gif\" alt=\"\">"
        "<p>正在为您查询航班，请稍候……</p><p>如果页面没有自动跳转，请<a href=\""
            + HtmlEscaped(next) + "\">点击这里</a>。</p></div>",
        "<meta http-equiv=\"refresh\" content=\"1;url=" + HtmlEscaped(next) + "\">\n");
}

// Cells 4, 7 and 10 of the detail table are the aircraft and the two times.
std::string DetailTable(const CGeneratedFlight& f)
{
    return "<table class=\"detail\">"
           "<tr><td>航班号</td><td>"
        + HtmlEscaped(f.m_strFlightNo) + "</td><td>经停</td><td>机型</td><td>" + HtmlEscaped(f.m_strPlaneType)
        + "</td></tr>"
          "<tr><td>出发</td><td>"
        + HtmlEscaped(f.m_strDepAirport) + "</td><td>" + HtmlEscaped(f.m_strDepTime) + "</td></tr><tr><td>到达</td><td>"
        + HtmlEscaped(f.m_strArrAirport) + "</td><td>" + HtmlEscaped(f.m_strArrTime)
        + "</td></tr><tr><td>餐食</td><td>有</td></tr></table>";
}

std::string ResultPage(const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    std::string body = "<div class=\"route\">" + HtmlEscaped(q.m_strDepCode) + " - " + HtmlEscaped(q.m_strArrCode) + " "
        + HtmlEscaped(q.m_strDate) + "</div>\n<table class=\"result\" width=\"100%\">\n";
    if (flights.empty())
        body += "<tr><td class=\"zi5\">没有找到符合条件的航班。</td></tr>\n";
    std::string summary;
    for (size_t i = 0; i < flights.size(); ++i) {
        const CGeneratedFlight& f = flights[i];
        const std::string no = HtmlEscaped(f.m_strFlightNo);
        const CGeneratedFare& cheapest = f.Cheapest();
        const bool discounted = cheapest.m_nPercent < 100;
        body += "<tr><td class=\"zi6\">航班<br>" + no + "</td><td class=\"zi5\">" + HtmlEscaped(f.m_strDepTime) + "-"
            + HtmlEscaped(f.m_strArrTime) + "</td><td><a href=\"javascript:toggle('showItem2" + no
            + "')\">详情</a></td></tr>\n<tr><td colspan=\"3\">\n<div id=\"showItem2" + no + "\" style=\"display:none\">"
            + DetailTable(f)
            + "</div>\n"
              "<table class=\"fares\"><tr id=\"showItem6"
            + no + "\"><td>经济舱</td><td>Y</td><td>100%</td><td>" + std::to_string(std::min(cheapest.m_nSeats, 9))
            + "</td><td>" + Fare(f.m_nFullPrice) + "</td><td>" + cheapest.m_strCabin + "</td><td>"
            + (discounted ? Fare(cheapest.m_nPrice) : std::string("--")) + "</td></tr></table>\n";
        int lowest = cheapest.m_nPrice;
        // Some discounted flights also sell a few special-fare seats.
        if (discounted && i % 4 == 2) {
            lowest = std::max(10, cheapest.m_nPrice * 9 / 100 * 10);
            body += "<table class=\"spl\"><tr><td>特价</td><td id=\"tdSpl_Spl_" + no + "\">￥" + Fare(lowest)
                + "</td></tr></table>\n";
        }
        body += "</td></tr>\n";
        summary += "<tr><td class=\"zi6\">航班<br>" + no + "</td><td>最低价 " + std::to_string(lowest) + "</td></tr>\n";
    }
    body += "</table>\n";
    if (!summary.empty())
        body += "<table class=\"summary\">\n" + summary + "</table>\n";
    return SitePage(kStyle, body);
}

} // namespace

void InstallHainanSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kStyle.m_szAssetRoot);
    CSearchForm search { kSearchPath, "海南航空", "orgCity", "dstCity", "takeoffDate" };
    search.m_listFixed = { { "queryModel", "mixquery" } };
    search.m_badQuery = { ErrorPage() };
    InstallSearchForm(server, context, search,
        [](const SiteContext&, const httplib::Request&, const COfferQuery& query) { return WaitingPage(query); });
    CSearchForm result { kResultPath, "海南航空", "orgCity", "dstCity", "takeoffDate" };
    result.m_badQuery = search.m_badQuery;
    InstallSearchForm(server, context, result, FlightsPage(ResultPage));
}
