// SPDX-License-Identifier: GPL-3.0-or-later
// 携程: ShowFareFirst.aspx, an ASP.NET page whose flights are the rows of one
// server-generated grid. Each row names the airline and airports as the agent
// prints them, the full fare over "全价", and the cheapest fare as "7.5折850".
#include "agent_pages.h"
#include "airline_pages.h"

namespace {

// Site key passed to FindAgentFlights, so the search answers with the offers generated for this
// agent.
const char kSite[] = "携程";
const char kSearchPath[] = "/Domestic/ShowFareFirst.aspx";
// Prefix of every stylesheet, script and image link that Page writes; InstallSiteAssets serves the
// same root, so the links and the served files match only while both use this constant.
const char kAssetRoot[] = "/Domestic/res/";
// Id of the one table that holds the flight rows; the head row, every flight row and the pager row
// all sit inside it.
const char kGridId[] = "ctl00_MainContentPlaceHolder_FlightListUserControl_FlightsGridView";

// Wraps a body in the site's frame, inside the form "aspnetForm". The title is inserted unescaped,
// so callers escape it. The meta tag declares utf-8 because pages are sent through SendUtf8Page,
// which converts the GBK text.
std::string Page(const std::string& title, const std::string& body)
{
    const std::string root = kAssetRoot;
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
           "<title>"
        + title
        + "</title>\n"
          "<link href=\""
        + root
        + "css/flight.css\" rel=\"stylesheet\" type=\"text/css\" />\n"
          "<script type=\"text/javascript\" src=\""
        + root
        + "js/common.js\"></script>\n"
          "</head>\n<body>\n"
          "<form name=\"aspnetForm\" method=\"post\" action=\"ShowFareFirst.aspx\" id=\"aspnetForm\">\n"
          "<div><input type=\"hidden\" name=\"__VIEWSTATE\" id=\"__VIEWSTATE\" "
          "value=\"/wEPDwUKMTY3NjM2NTE0Mg9kFgJmD2QWAgIDD2QWAgIBD2QWAmYPZBYCZg9kFgQCAQ8WAh4EVGV4dAUG\" /></div>\n"
          "<div id=\"header\"><a href=\"/\"><img src=\""
        + root
        + "images/logo.gif\" alt=\"携程旅行网\" /></a>\n"
          "<ul class=\"nav\"><li><a href=\"/\">首页</a></li><li><a href=\"/Hotel/\">酒店</a></li>"
          "<li class=\"current\"><a href=\"/Domestic/\">机票</a></li><li><a href=\"/Vacation/\">度假</a></li>"
          "<li><a href=\"/Member/\">我的携程</a></li></ul>\n"
          "<span class=\"hotline\">预订热线 400-000-0000</span></div>\n"
        + body
        + "\n<div id=\"footer\"><p><a href=\"/about/\">关于携程</a> | <a href=\"/help/\">帮助中心</a> | "
          "<a href=\"/join/\">诚聘英才</a></p><p>Copyright &copy; 1999-2009 携程旅行网 版权所有</p>"
          "<img src=\""
        + root
        + "images/icp.gif\" alt=\"\" /></div>\n</form>\n"
          "<script type=\"text/javascript\" src=\""
        + root
        + "js/stats.js\"></script>\n"
          "</body>\n</html>\n";
}

// Shows the route by the city names sent in the query and the date from the parsed query, all
// escaped. The day links point only to "#".
std::string SearchSummary(const std::string& depName, const std::string& arrName, const COfferQuery& q)
{
    return "<div id=\"search_summary\"><strong>" + HtmlEscaped(depName) + " → " + HtmlEscaped(arrName)
        + "</strong> 单程 " + HtmlEscaped(q.m_strDate)
        + " <a href=\"/Domestic/\">修改查询</a></div>\n"
          "<table class=\"date_bar\" cellspacing=\"0\"><tr><td><a href=\"#\">前一天</a></td><td class=\"current\">"
        + HtmlEscaped(q.m_strDate) + "</td><td><a href=\"#\">后一天</a></td></tr></table>\n";
}

// Full economy fare as the agent sells it: its Y cabin, else the airline's fare.
int AgentFullFare(const CGeneratedFlight& f)
{
    // Takes the first economy fare at 100 percent. First-class fares are skipped even at 100, and
    // with no such fare the flight's own m_nFullPrice is used.
    for (const CGeneratedFare& fare : f.m_listFares)
        if (!fare.m_bFirst && fare.m_nPercent == 100)
            return fare.m_nPrice;
    return f.m_nFullPrice;
}

std::string GridRow(const CGeneratedFlight& f, bool alternate)
{
    // The last cell depends on the cheapest fare. If that fare is first class or undiscounted, the
    // cell shows "--" with no booking link. Otherwise a 75 percent fare priced 850 gives the
    // DiscountText span followed by 850 in bold.
    const CGeneratedFare& cheapest = f.Cheapest();
    std::string lowest = "--";
    if (!cheapest.m_bFirst && cheapest.m_nPercent < 100)
        lowest = "<span class=\"rebate\">" + DiscountText(cheapest.m_nPercent) + "</span><strong>"
            + std::to_string(cheapest.m_nPrice) + "</strong><br /><a class=\"btn_book\" href=\"#\">预订</a>";
    // Seven cells in the order of the head row. The meal cell is fixed text, and alternate rows
    // get the class "alt".
    return std::string(alternate ? "<tr class=\"alt\">" : "<tr>") + "\n  <td><strong>"
        + HtmlEscaped(AgentAirlineName(f.m_strCompany)) + "</strong><br />" + HtmlEscaped(f.m_strFlightNo)
        + "</td>\n  <td>" + HtmlEscaped(AgentAirportName(f.m_strDepAirport, f.m_strDepCity)) + "<br />"
        + HtmlEscaped(AgentAirportName(f.m_strArrAirport, f.m_strArrCity)) + "</td>\n  <td><strong>"
        + HtmlEscaped(f.m_strDepTime) + "</strong><br />" + HtmlEscaped(f.m_strArrTime) + "</td>\n  <td>"
        + HtmlEscaped(AgentPlaneName(f.m_strPlaneType)) + "</td>\n  <td>有餐食</td>\n  <td>"
        + std::to_string(AgentFullFare(f)) + "<br /><a href=\"#\" class=\"rule\">退改签</a></td>\n  <td>" + lowest
        + "</td>\n</tr>\n";
}

std::string ResultPage(const httplib::Request& req, const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    // The names come from the "_name" fields, not from the parsed codes. A missing field gives "",
    // and the summary and title then show only the separators.
    const std::string depName = SiteContext::Param(req, "homecity_name");
    const std::string arrName = SiteContext::Param(req, "destcity1_name");
    std::string body = SearchSummary(depName, arrName, q);
    body += "<div id=\"side\"><h3>热门酒店</h3><ul><li><a href=\"/Hotel/\">" + HtmlEscaped(arrName)
        + "酒店特价</a></li><li><a href=\"/Vacation/\">" + HtmlEscaped(arrName)
        + "自由行</a></li></ul></div>\n"
          "<div id=\"flight_list\">\n<table cellspacing=\"0\" rules=\"all\" border=\"1\" id=\""
        + std::string(kGridId)
        + "\" class=\"flight_grid\">\n"
          "<tr class=\"head\"><th>航空公司</th><th>起降机场</th><th>起降时间</th><th>机型</th><th>餐食</th>"
          "<th>全价</th><th>最低价</th></tr>\n";
    // Odd indexes alternate: rows 0 and 2 are plain, rows 1 and 3 get "alt".
    for (size_t i = 0; i < flights.size(); ++i)
        body += GridRow(flights[i], i % 2 == 1);
    // The pager row, always showing the single page 1, appears only when there are flights.
    if (!flights.empty())
        body += "<tr class=\"pager\"><td colspan=\"7\"><table border=\"0\"><tr><td><span>1</span></td></tr></table>"
                "</td></tr>\n";
    body += "</table>\n";
    // With no flights the grid keeps only its head row, and the tip follows after the closed
    // table.
    if (flights.empty())
        body += "<p class=\"tip\">对不起，您查询的日期没有直飞航班，请选择其他日期或查看中转航班。</p>\n";
    body += "</div>\n";
    // The names are escaped here because Page inserts the title as it is.
    return Page(HtmlEscaped(depName) + "-" + HtmlEscaped(arrName) + " 机票查询 - 携程旅行网", body);
}

} // namespace

void InstallCtripSite(httplib::Server& server, const SiteContext& context)
{
    // The handler keeps a pointer to `context`, so the context must outlive the server.
    InstallSiteAssets(server, context, kAssetRoot);
    const SiteContext* c = &context;
    server.Get(kSearchPath, [c](const httplib::Request& req, httplib::Response& res) {
        // Asked before anything else: with a challenge pending, the verification page is the whole
        // answer.
        if (c->Challenged(req, res))
            return;
        COfferQuery query;
        // Only one-way searches ("Single") with a readable route and date are run; anything else
        // gets the error page with the default status 200.
        if (SiteContext::Param(req, "flightway") != "Single"
            || !ReadAgentRouteQuery(req, "homecity", "destcity1", "DDatePeriod1", &query)) {
            c->SendUtf8Page(res,
                Page("系统提示 - 携程旅行网",
                    "<div class=\"error_box\"><h2>对不起，您输入的查询条件有误</h2>"
                    "<p>请检查出发城市、到达城市和出发日期后重新查询。</p>"
                    "<p><a href=\"/Domestic/\">返回机票首页</a></p></div>"));
            return;
        }
        // Offers() reads the price shift at each request, so a shift set through the home site
        // shows from the next search on.
        c->SendUtf8Page(res, ResultPage(req, query, c->Offers().FindAgentFlights(query, kSite)));
    });
}
