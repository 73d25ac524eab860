// SPDX-License-Identifier: GPL-3.0-or-later
// 厦门航空: SearchFlights.do takes the search as a form POST and answers in one
// of two layouts, depending on the route: the row layout, one row per flight
// in the "tr11" block, or the fare-table layout, one small table per fare
// with the labels "优惠票价", "原票价" and "最低折扣". A route without flights
// is answered in the row layout with the site's apology "非常抱歉…".
#include "search_form.h"

namespace {

const CSitePageStyle kStyle = { "厦门航空 - 航班查询结果", "/xiamenair/", "厦门航空" };
const char kSearchPath[] = "/xiamenair/SearchFlights.do";

std::string ErrorPage(const char* message)
{
    return SitePage({ "厦门航空 - 提示", kStyle.m_szAssetRoot, kStyle.m_szSiteName },
        std::string("<div class=\"errorBox\"><p>") + message + "</p><p><a href=\"/\">返回首页</a></p></div>");
}

// "1,130": the site writes fares with a thousands separator.
std::string Yuan(int price)
{
    std::string digits = std::to_string(price);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(static_cast<size_t>(i), ",");
    return digits;
}

// The older part of the site, which serves some routes, shows fare tables.
bool UsesFareTables(const COfferQuery& q)
{
    unsigned sum = 0;
    for (char ch : q.m_strDepCode + q.m_strArrCode)
        sum += static_cast<unsigned char>(ch);
    return sum % 2 == 1;
}

std::string Times(const CGeneratedFlight& f)
{
    return HtmlEscaped(f.m_strDepTime) + "<br>" + HtmlEscaped(f.m_strArrTime);
}

std::string RowLayout(const std::vector<CGeneratedFlight>& flights)
{
    std::string body = "<table class=\"flights\" width=\"100%\">\n<tbody id=\"tr11\">\n"
                       "<tr><th>选择</th><th>航班号</th><th>日期</th><th>起降时间</th><th>机型</th><th>舱位</th>"
                       "<th>票价</th><th>全价</th><th>预订</th></tr>\n";
    if (flights.empty())
        body += "<tr><td colspan=\"9\">非常抱歉，您查询的航线当日没有航班或已售完，请选择其他日期。</td></tr>\n";
    for (const CGeneratedFlight& f : flights) {
        const CGeneratedFare& cheapest = f.Cheapest();
        body += "<tr><td><input type=\"radio\" name=\"flight\" onclick=\"chooseFlight(this)\"></td><td>"
            + HtmlEscaped(f.m_strFlightNo) + "</td><td>" + HtmlEscaped(f.m_strDate.substr(5)) + "</td><td>" + Times(f)
            + "</td><td>" + HtmlEscaped(f.m_strPlaneType) + "无经停</td><td>" + cheapest.m_strCabin
            + "</td><td>优惠票价" + Yuan(cheapest.m_nPrice) + "</td><td>原票价" + Yuan(f.m_nFullPrice)
            + "</td><td><a href=\"javascript:void(0)\">预订</a></td></tr>\n";
    }
    return body + "</tbody>\n</table>\n";
}

std::string FareTable(const CGeneratedFlight& f, const CGeneratedFare& fare)
{
    return "<div class=\"fare\"><table class=\"fareTable\">\n<tr><td>" + HtmlEscaped(f.m_strFlightNo) + "</td><td>"
        + HtmlEscaped(f.m_strDate.substr(5)) + "</td><td>" + Times(f) + "</td><td>" + HtmlEscaped(f.m_strPlaneType)
        + "无经停</td><td>" + fare.m_strCabin + "舱</td></tr>\n<tr><td>优惠票价" + Yuan(fare.m_nPrice)
        + "</td><td>原票价" + Yuan(f.m_nFullPrice) + "</td><td>最低折扣" + DiscountText(fare.m_nPercent)
        + "</td><td><a href=\"javascript:void(0)\">预订</a></td></tr>\n</table></div>\n";
}

// Each flight's full economy fare, then its cheapest.
std::string TableLayout(const std::vector<CGeneratedFlight>& flights)
{
    std::string body = "<div id=\"fareList\">\n";
    for (const CGeneratedFlight& f : flights) {
        const CGeneratedFare* economy = nullptr;
        for (const CGeneratedFare& fare : f.m_listFares)
            if (!fare.m_bFirst && !economy)
                economy = &fare;
        if (economy && economy != &f.Cheapest())
            body += FareTable(f, *economy);
        body += FareTable(f, f.Cheapest());
    }
    return body + "</div>\n";
}

std::string ResultPage(const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    std::string body = "<div class=\"route\">" + HtmlEscaped(q.m_strDepCode) + " - " + HtmlEscaped(q.m_strArrCode) + " "
        + HtmlEscaped(q.m_strDate) + " 单程</div>\n";
    body += flights.empty() || !UsesFareTables(q) ? RowLayout(flights) : TableLayout(flights);
    return SitePage(kStyle, body);
}

} // namespace

void InstallXiamenSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kStyle.m_szAssetRoot);
    CSearchForm form { kSearchPath, "厦门航空", "orgCity", "dstCity", "takeoffDate" };
    form.m_bPost = true;
    form.m_badForm = { ErrorPage("请求格式错误，请从首页重新查询。"), 400 };
    form.m_badQuery = { ErrorPage("您输入的查询条件有误，请重新输入。") };
    InstallSearchForm(server, context, form, FlightsPage(ResultPage));
}
