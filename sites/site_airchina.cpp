// SPDX-License-Identifier: GPL-3.0-or-later
// 中国国航: FlightSearch_n.do lists the flights as a flat run of DIVs in the
// "priceDIVs1" block: per flight its number, the two times (hours without a
// leading zero, "8:30"), the aircraft and the lowest fare "￥1130".
#include "search_form.h"

namespace {

// Serves the 中国国航 booking site: its assets under the style's asset root, and a search form at
// kSearchPath that reads orgCity, dstCity and takeoffDate. ErrorPage is the form's answer for a
// bad query, and ResultPage answers a good one. ResultPage writes a summary line, then either a
// no-flights notice or a header and one FlightRow per flight inside the priceDIVs1 block. Each row
// carries only the flight's cheapest fare.
const CSitePageStyle kStyle = { "中国国际航空公司 - 选择航班", "/cab2c/", "中国国际航空" };
const char kSearchPath[] = "/cab2c/FlightSearch_n.do";

// Only a five-character time with a leading zero is shortened: "08:30" gives "8:30", while "12:05"
// and any text of another length come back unchanged.
std::string ShortHour(const std::string& hhmm) { return hhmm.size() == 5 && hhmm[0] == '0' ? hhmm.substr(1) : hhmm; }

std::string ErrorPage()
{
    // Keeps the site's asset root and name but uses a title of its own.
    return SitePage({ "中国国际航空公司 - 提示", kStyle.m_szAssetRoot, kStyle.m_szSiteName },
        "<div class=\"errorBox\"><div class=\"msg\">对不起，您输入的查询条件有误，请重新查询。</div></div>");
}

std::string FlightRow(const CGeneratedFlight& f)
{
    // The other fares of the flight never appear on this site's page.
    const CGeneratedFare& cheapest = f.Cheapest();
    return "  <div class=\"flightrow\">\n"
           "    <div class=\"flightnumber\">"
        + HtmlEscaped(f.m_strFlightNo)
        + "</div>\n"
          "    <div class=\"avtimediv\">"
        + HtmlEscaped(ShortHour(f.m_strDepTime))
        + "</div>\n"
          "    <div class=\"avtimediv\">"
        + HtmlEscaped(ShortHour(f.m_strArrTime))
        + "</div>\n"
          "    <div class=\"flighttype\">"
        + HtmlEscaped(f.m_strPlaneType)
        + "</div>\n"
          "    <div class=\"priceWrap\">￥"
        + std::to_string(cheapest.m_nPrice)
        + "</div>\n"
          "    <span class=\"cabin\">"
        + cheapest.m_strCabin + "舱 " + DiscountText(cheapest.m_nPercent)
        + "</span> <a href=\"javascript:void(0)\" onclick=\"chooseFlight(this)\">预订</a>\n"
          "  </div>\n";
}

std::string ResultPage(const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    std::string body = "<div id=\"searchSummary\">" + HtmlEscaped(q.m_strDepCode) + " - " + HtmlEscaped(q.m_strArrCode)
        + " " + HtmlEscaped(q.m_strDate) + " 单程</div>\n";
    // With no flights, the header and the priceDIVs1 block are left out entirely rather than
    // written empty.
    if (flights.empty())
        return SitePage(kStyle, body + "<div class=\"noFlight\">没有找到符合条件的航班，请更改查询条件。</div>");
    body += "<div class=\"tableHead\"><span>航班号</span><span>起飞</span><span>到达</span><span>机型</span>"
            "<span>最低价</span></div>\n<div id=\"priceDIVs1\">\n";
    for (const CGeneratedFlight& f : flights)
        body += FlightRow(f);
    body += "</div>\n";
    return SitePage(kStyle, body);
}

} // namespace

void InstallAirChinaSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kStyle.m_szAssetRoot);
    CSearchForm form { kSearchPath, "中国国航", "orgCity", "dstCity", "takeoffDate" };
    // The error page is built once, when the site is installed, not on each request.
    form.m_badQuery = { ErrorPage() };
    InstallSearchForm(server, context, form, FlightsPage(ResultPage));
}
