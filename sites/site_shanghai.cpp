// SPDX-License-Identifier: GPL-3.0-or-later
// 上海航空: the single-trip query of CSingleQueryNolog.aspx, an ASP.NET page
// whose data grid "dtgQuery" has a header row (the route's full fare in cell
// 10) and one twelve-cell row per flight; the price cell shows the discount
// over the price, or the price over "全价".
#include "search_form.h"

namespace {

// The asset root doubles as the prefix of the search path below, so the site's pages and assets
// share one directory.
const CSitePageStyle kStyle = { "上海航空公司 - 航班查询", "/PublicInfo/", "上海航空" };
const char kSearchPath[] = "/PublicInfo/CSingleQueryNolog.aspx";

// A fare of 100 percent or more shows its price over "全价", with no ￥ sign; any lower fare shows
// the discount over the price. For example, percent 60 and price 680 give DiscountText(60) +
// "<br>￥680", while percent 100 and price 1130 give "1130<br>全价".
std::string PriceCell(const CGeneratedFare& fare)
{
    if (fare.m_nPercent >= 100)
        return std::to_string(fare.m_nPrice) + "<br>全价";
    return DiscountText(fare.m_nPercent) + "<br>￥" + std::to_string(fare.m_nPrice);
}

// The header row carries fullPrice in its eleventh cell. Each flight then gets one row showing
// only the fare Cheapest() returns. An empty list yields a grid with only the header row.
std::string Grid(const std::vector<CGeneratedFlight>& flights, int fullPrice)
{
    std::string grid = "<table id=\"dtgQuery\" cellspacing=\"0\" rules=\"all\" border=\"1\">\n"
                       "<tr class=\"head\"><td>选择</td><td>航班号</td><td>出发机场</td><td>到达机场</td><td>起飞</td>"
                       "<td>到达</td><td>机型</td><td>经停</td><td>餐食</td><td>舱位</td><td>全价(￥"
        + std::to_string(fullPrice) + ")</td><td>票价</td></tr>\n";
    // n numbers the rows from 0. It is both the radio button's value and the parity that gives
    // every odd row the "alt" class.
    int n = 0;
    for (const CGeneratedFlight& f : flights) {
        const CGeneratedFare& fare = f.Cheapest();
        // The meal is chosen by comparing the departure time as text: "08:30" sorts before "10:00"
        // and gives 早餐, while "13:05" gives 正餐. The stops cell is always "0", and the full-price
        // cell of a flight row stays blank.
        grid += "<tr" + std::string(n % 2 ? " class=\"alt\"" : "") + "><td><input type=\"radio\" name=\"sel\" value=\""
            + std::to_string(n) + "\"></td><td>" + HtmlEscaped(f.m_strFlightNo) + "</td><td>"
            + HtmlEscaped(f.m_strDepAirport) + "</td><td>" + HtmlEscaped(f.m_strArrAirport) + "</td><td>"
            + HtmlEscaped(f.m_strDepTime) + "</td><td>" + HtmlEscaped(f.m_strArrTime) + "</td><td>"
            + HtmlEscaped(f.m_strPlaneType) + "</td><td>0</td><td>" + (f.m_strDepTime < "10:00" ? "早餐" : "正餐")
            + "</td><td>" + fare.m_strCabin + "</td><td>&nbsp;</td><td>" + PriceCell(fare) + "</td></tr>\n";
        ++n;
    }
    return grid + "</table>\n";
}

std::string ResultPage(const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    std::string body = "<form name=\"Form1\" method=\"post\" action=\"CSingleQueryNolog.aspx\" id=\"Form1\">\n"
                       "<input type=\"hidden\" name=\"__VIEWSTATE\" value=\"dDwtMTU2NzQ0NjU2Mjs7Pg==\">\n"
                       "<table class=\"search\"><tr><td>出发城市</td><td><input name=\"DepCode\" value=\""
        + HtmlEscaped(q.m_strDepCode) + "\"></td><td>到达城市</td><td><input name=\"DesCode\" value=\""
        + HtmlEscaped(q.m_strArrCode) + "\"></td><td>日期</td><td><input name=\"DepDate\" value=\""
        + HtmlEscaped(q.m_strDate) + "\"></td></tr></table>\n";
    // With no flights the header reads "全价(￥0)", and the grid is still emitted before the
    // no-flight message.
    body += Grid(flights, flights.empty() ? 0 : flights.front().m_nFullPrice);
    if (flights.empty())
        body += "<span id=\"lblMsg\">没有符合条件的航班。</span>\n";
    body += "<input type=\"submit\" name=\"btnBook\" value=\"预订\"></form>\n";
    return SitePage(kStyle, body);
}

} // namespace

// The fixed field FlightCompany=FM is handed to the search form. A bad query gets a 500 answer
// shaped like an ASP.NET runtime error page rather than a friendly notice.
void InstallShanghaiSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kStyle.m_szAssetRoot);
    CSearchForm form { kSearchPath, "上海航空", "DepCode", "DesCode", "DepDate" };
    form.m_listFixed = { { "FlightCompany", "FM" } };
    form.m_badQuery = { SitePage({ "运行时错误", kStyle.m_szAssetRoot, kStyle.m_szSiteName },
                            "<h1>“/”应用程序中的服务器错误。</h1><h2><i>运行时错误</i></h2>"),
        500 };
    InstallSearchForm(server, context, form, FlightsPage(ResultPage));
}
