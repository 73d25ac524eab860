// SPDX-License-Identifier: GPL-3.0-or-later
// 吉祥航空: the availability page of queryAv.screen. The table inside the form
// "form1" opens with three rows (route, column heads, a rule); then each
// flight has its row, whose sixth cell holds one radio button per cabin with
// the cabin's comma-separated fare record, and a row of booking rules.
#include "search_form.h"

namespace {

const CSitePageStyle kStyle = { "吉祥航空 - 航班查询", "/hoair/", "吉祥航空" };
const char kSearchPath[] = "/hoair/queryAv.screen";

// flight, from, to, date, departure, arrival, aircraft, cabin, share of Y,
// passengers, price, tax, passenger type. A cabin that is not on sale keeps
// its record with an empty price.
std::string FareRecord(const CGeneratedFlight& f, const std::string& cabin, int percent, const std::string& price)
{
    return f.m_strFlightNo + "," + f.m_strDepCode + "," + f.m_strArrCode + "," + CompactDate(f.m_strDate) + ","
        + CompactTime(f.m_strDepTime) + "," + CompactTime(f.m_strArrTime) + "," + f.m_strPlaneType + "," + cabin + ","
        + std::to_string(percent) + ",1," + price + ",0,ADT";
}

std::string FareCell(const CGeneratedFlight& f)
{
    std::string cell;
    auto radio = [&](const std::string& record, const std::string& label) {
        cell += "<input type=\"radio\" name=\"fare\" onclick=\"chooseFlight(this)\" value=\"" + HtmlEscaped(record)
            + "\">" + label + " ";
    };
    if (!f.m_listFares.front().m_bFirst)
        radio(FareRecord(f, "F", 150, ""), "F舱 已满");
    for (const CGeneratedFare& fare : f.m_listFares)
        radio(FareRecord(f, fare.m_strCabin, fare.m_nPercent, std::to_string(fare.m_nPrice)),
            fare.m_strCabin + "舱 ￥" + std::to_string(fare.m_nPrice));
    return cell;
}

std::string ResultPage(const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    std::string body = "<form name=\"search\" action=\"" + std::string(kSearchPath)
        + "\">"
          "<input type=\"hidden\" name=\"travelType\" value=\"0\">出发 <input name=\"departure\" value=\""
        + HtmlEscaped(q.m_strDepCode) + "\"> 到达 <input name=\"arrival\" value=\"" + HtmlEscaped(q.m_strArrCode)
        + "\"> 日期 <input name=\"takeoffDate\" value=\"" + HtmlEscaped(q.m_strDate)
        + "\"> <input type=\"submit\" value=\"查询\"></form>\n";
    body += "<form name=\"form1\" method=\"post\" action=\"/hoair/booking.screen\">\n"
            "<table class=\"avTable\" width=\"100%\">\n"
            "<tr><td colspan=\"6\">"
        + HtmlEscaped(q.m_strDepCode) + " - " + HtmlEscaped(q.m_strArrCode) + " " + HtmlEscaped(q.m_strDate)
        + "</td></tr>\n"
          "<tr><th>航班号</th><th>机型</th><th>起飞</th><th>到达</th><th>经停</th><th>票价</th></tr>\n"
          "<tr><td colspan=\"6\" class=\"sep\"></td></tr>\n";
    if (flights.empty())
        body += "<tr><td colspan=\"6\">对不起，没有查询到符合条件的航班。</td></tr>\n";
    for (const CGeneratedFlight& f : flights) {
        body += "<tr><td>" + HtmlEscaped(f.m_strFlightNo) + "</td><td>" + HtmlEscaped(f.m_strPlaneType) + "</td><td>"
            + HtmlEscaped(f.m_strDepTime) + "</td><td>" + HtmlEscaped(f.m_strArrTime) + "</td><td>0</td><td>"
            + FareCell(f)
            + "</td></tr>\n"
              "<tr class=\"detail\"><td colspan=\"6\">"
            + HtmlEscaped(f.m_strDepAirport) + " - " + HtmlEscaped(f.m_strArrAirport)
            + "　退改签规定：按照民航规定执行</td></tr>\n";
    }
    body += "</table>\n<input type=\"submit\" value=\"预订\">\n</form>\n";
    return SitePage(kStyle, body);
}

} // namespace

void InstallJuneyaoSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kStyle.m_szAssetRoot);
    CSearchForm form { kSearchPath, "吉祥航空", "departure", "arrival", "takeoffDate" };
    form.m_listFixed = { { "travelType", "0" } };
    form.m_badQuery = { SitePage(
        { "系统繁忙", kStyle.m_szAssetRoot, kStyle.m_szSiteName }, "<p class=\"error\">系统繁忙，请稍后再试。</p>") };
    InstallSearchForm(server, context, form, FlightsPage(ResultPage));
}
