// SPDX-License-Identifier: GPL-3.0-or-later
// 春秋航空: the flight list of index.asp. Every fare option is a radio button
// named "FLIGHTID1A" that carries the flight in custom attributes; the
// options of one flight are spread over its row and a "more cabins" row.
#include "search_form.h"

namespace {

const CSitePageStyle kStyle = { "春秋航空 - 国内航班查询结果", "/airlinenew/", "春秋航空" };
const char kSearchPath[] = "/airlinenew/tickets/airline/index.asp";

// Each option is a radio button carrying its flight in custom attributes, followed by its price
// text and a trailing space so that several options can share one cell. For example, price 680
// ends in ">680元 ".
std::string FareOption(const CGeneratedFlight& f, const CGeneratedFare& fare)
{
    return "<input type=\"radio\" name=\"FLIGHTID1A\" onclick=\"chooseFlight(this)\" flight_no=\""
        + HtmlEscaped(f.m_strFlightNo) + "\" price1=\"" + std::to_string(fare.m_nPrice) + "\" FLY_AIRPORT1=\""
        + HtmlEscaped(f.m_strDepAirport) + "\" ARRIVE_AIRPORT1=\"" + HtmlEscaped(f.m_strArrAirport) + "\" FLY_TIME1=\""
        + HtmlEscaped(f.m_strDepTime) + "\" ARRIVE_TIME1=\"" + HtmlEscaped(f.m_strArrTime) + "\" PLANEMODEL1=\""
        + HtmlEscaped(f.m_strPlaneType) + "\" CABIN1=\"" + fare.m_strCabin + "\">" + std::to_string(fare.m_nPrice)
        + "元 ";
}

// The re-query form sends a GET to the same search path, prefilled with the escaped query. Its
// hidden IF_RETURN=N matches the fixed field set when the site is installed.
std::string SearchForm(const COfferQuery& q)
{
    return "<form name=\"frmQuery\" action=\"" + std::string(kSearchPath)
        + "\" method=\"get\">\n"
          "<input type=\"hidden\" name=\"IF_RETURN\" value=\"N\">出发 <input type=\"text\" name=\"FLY_CITY\" value=\""
        + HtmlEscaped(q.m_strDepCode) + "\"> 到达 <input type=\"text\" name=\"ARRIVE_CITY\" value=\""
        + HtmlEscaped(q.m_strArrCode) + "\"> 日期 <input type=\"text\" name=\"FLY_TIME\" value=\""
        + HtmlEscaped(q.m_strDate) + "\"> <input type=\"submit\" value=\"重新查询\"></form>\n";
}

std::string ResultPage(const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    std::string body = SearchForm(q);
    // With no flights the page holds only the re-query form and the notice; no booking form is
    // emitted.
    if (flights.empty())
        return SitePage(
            kStyle, body + "<p class=\"notice\">对不起，您查询的日期没有可预订的航班，请选择其他日期。</p>");

    body += "<form name=\"frmBook\" action=\"/airlinenew/tickets/airline/book.asp\" method=\"post\">\n"
            "<table class=\"flightList\" cellspacing=\"0\">\n"
            "<tr><th>航班号</th><th>出发</th><th>到达</th><th>机型</th><th>票价</th></tr>\n";
    // moreCabins collects the extra rows of every flight. It is appended only after all flight
    // rows, so these rows follow the whole list rather than each flight.
    std::string moreCabins;
    for (const CGeneratedFlight& f : flights) {
        // economy points into f.m_listFares in list order and skips fares marked m_bFirst. Its
        // front and back become the row's two options.
        std::vector<const CGeneratedFare*> economy;
        for (const CGeneratedFare& fare : f.m_listFares)
            if (!fare.m_bFirst)
                economy.push_back(&fare);
        // The row offers full fare and the cheapest; the cabins between them
        // come in the "more cabins" rows after the list, as the site showed them.
        body += "<tr><td>" + HtmlEscaped(f.m_strFlightNo) + "</td><td>" + HtmlEscaped(f.m_strDepTime) + " "
            + HtmlEscaped(f.m_strDepAirport) + "</td><td>" + HtmlEscaped(f.m_strArrTime) + " "
            + HtmlEscaped(f.m_strArrAirport) + "</td><td>" + HtmlEscaped(f.m_strPlaneType) + "</td><td>"
            + FareOption(f, *economy.front());
        // A flight with a single economy fare shows just that one option.
        if (economy.size() > 1)
            body += FareOption(f, *economy.back());
        body += "</td></tr>\n";
        // Only fares strictly between the front and the back go to the extra row. With four
        // economy fares e0 to e3, the row shows e0 and e3 and the extra row shows e1 and e2; with
        // two fares no extra row is written.
        if (economy.size() > 2) {
            moreCabins += "<tr class=\"more\"><td colspan=\"5\">" + HtmlEscaped(f.m_strFlightNo) + " 更多舱位: ";
            for (size_t i = 1; i + 1 < economy.size(); ++i)
                moreCabins += FareOption(f, *economy[i]);
            moreCabins += "</td></tr>\n";
        }
    }
    body += moreCabins + "</table>\n<input type=\"submit\" id=\"btnNext\" value=\"下一步\" disabled>\n</form>\n";
    return SitePage(kStyle, body);
}

} // namespace

// A bad query gets a 500 page imitating a script runtime error, not a notice.
void InstallSpringSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kStyle.m_szAssetRoot);
    CSearchForm form { kSearchPath, "春秋航空", "FLY_CITY", "ARRIVE_CITY", "FLY_TIME" };
    form.m_listFixed = { { "IF_RETURN", "N" } };
    form.m_badQuery = { SitePage(kStyle,
                            "<h2>服务器错误</h2><p>Microsoft VBScript 运行时错误 "
                            "'800a000d' 类型不匹配</p><p>/airlinenew/tickets/airline/index.asp，行 212</p>"),
        500 };
    InstallSearchForm(server, context, form, FlightsPage(ResultPage));
}
