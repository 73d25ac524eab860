// SPDX-License-Identifier: GPL-3.0-or-later
// 山东航空: queryAv.do takes the search as a form POST and lists every fare of
// every flight as a radio button named "select0"; the button's value is the
// whole fare record, fields separated by "|", the fare written "980.0".
#include "search_form.h"

namespace {

const CSitePageStyle kStyle = { "山东航空 - 航班查询结果", "/scet/", "山东航空" };
const char kSearchPath[] = "/scet/queryAv.do";

std::string ErrorPage(const char* message)
{
    return SitePage({ "山东航空 - 提示", kStyle.m_szAssetRoot, kStyle.m_szSiteName },
        std::string("<div class=\"errorBox\"><h3>系统提示</h3><p>") + message
            + "</p><p><a href=\"/\">返回首页</a></p></div>");
}

// 26 fields: airline, number, the two airports, cabin, departure and arrival
// ("2009-06-27 08:30"), aircraft, seats, discount, full fare, taxes and
// booking flags, and the fare last.
std::string FareRecord(const CGeneratedFlight& f, const CGeneratedFare& fare)
{
    const std::string fields[] = { f.m_strAirlineCode, f.m_strNumber, f.m_strDepCode, f.m_strArrCode, fare.m_strCabin,
        f.m_strDate + " " + f.m_strDepTime, f.m_strDate + " " + f.m_strArrTime, f.m_strPlaneType,
        std::to_string(fare.m_nSeats), std::to_string(fare.m_nPercent), std::to_string(f.m_nFullPrice) + ".0", "50.0",
        "0.0", "ADT", "1", "0", "N", "Y", "0", "B2C", "", "", "0", "1", "CNY", std::to_string(fare.m_nPrice) + ".0" };
    std::string record;
    for (const std::string& field : fields)
        record += (record.empty() ? "" : "|") + field;
    return record;
}

std::string ResultPage(const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    std::string body = "<div class=\"route\">" + HtmlEscaped(q.m_strDepCode) + " → " + HtmlEscaped(q.m_strArrCode) + " "
        + HtmlEscaped(q.m_strDate) + " 单程</div>\n";
    if (flights.empty())
        return SitePage(kStyle, body + "<p class=\"warn\">对不起，您查询的航线当日没有可供销售的航班。</p>");
    body += "<form name=\"selectForm\" method=\"post\" action=\"/scet/booking.do\">\n"
            "<table class=\"flightList\" width=\"100%\">\n"
            "<tr><th>航班</th><th>起飞</th><th>到达</th><th>机型</th><th>舱位</th><th>折扣</th><th>票价</th>"
            "<th>选择</th></tr>\n";
    for (const CGeneratedFlight& f : flights) {
        for (const CGeneratedFare& fare : f.m_listFares) {
            body += "<tr><td>" + HtmlEscaped(f.m_strFlightNo) + "</td><td>" + HtmlEscaped(f.m_strDepTime) + "</td><td>"
                + HtmlEscaped(f.m_strArrTime) + "</td><td>" + HtmlEscaped(f.m_strPlaneType) + "</td><td>"
                + fare.m_strCabin + "</td><td>"
                + (fare.m_bFirst ? std::string("头等舱") : DiscountText(fare.m_nPercent)) + "</td><td>￥"
                + std::to_string(fare.m_nPrice) + "</td><td><input type=\"radio\" name=\"select0\" value=\""
                + HtmlEscaped(FareRecord(f, fare)) + "\" onclick=\"chooseFlight(this)\"></td></tr>\n";
        }
    }
    body += "</table>\n<input type=\"submit\" id=\"btnNext\" value=\"下一步\" disabled>\n</form>\n";
    return SitePage(kStyle, body);
}

} // namespace

void InstallShandongSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kStyle.m_szAssetRoot);
    CSearchForm form { kSearchPath, "山东航空", "cityCodeOrg", "cityCodeDes", "takeoffDate" };
    // Without the form's content type the site reads no fields at all.
    form.m_bPost = true;
    form.m_badForm = { ErrorPage("请求格式错误，请从首页重新查询。"), 400 };
    form.m_badQuery = { ErrorPage("您输入的查询条件有误，请重新输入。") };
    InstallSearchForm(server, context, form, FlightsPage(ResultPage));
}
