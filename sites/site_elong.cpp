// SPDX-License-Identifier: GPL-3.0-or-later
// 艺龙: TSearch.aspx lists every fare of a flight as a small table of its own
// whose cells carry the class names "airlist_*"; a flight appears once per
// cabin, full fare first, and fares of a thousand yuan or more are written
// with a separator ("￥1,130"). The page is GBK, as the site served it.
#include "agent_pages.h"
#include "airline_pages.h"
#include "platform/text_ops.h"

namespace {

// Site key passed to FindAgentFlights to pick this agent's offers.
const char kSite[] = "艺龙";
const char kSearchPath[] = "/flights/TSearch.aspx";
const char kAssetRoot[] = "/flights/static/";
// At most this many cabins of a flight are listed before "more cabins".
const size_t kListedCabins = 3;

// Frame of every page of the site. The meta tag declares gb2312 while SendGbkPage sends the bytes
// as GBK. The title is inserted unescaped, so callers escape it.
std::string Page(const std::string& title, const std::string& body)
{
    const std::string root = kAssetRoot;
    return "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
           "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n"
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\" />\n"
           "<title>"
        + title
        + "</title>\n"
          "<link rel=\"stylesheet\" type=\"text/css\" href=\""
        + root
        + "css/flight_list.css\" />\n"
          "<script type=\"text/javascript\" src=\""
        + root
        + "js/jquery.js\"></script>\n"
          "<script type=\"text/javascript\" src=\""
        + root
        + "js/flight_list.js\"></script>\n"
          "</head>\n<body>\n"
          "<div class=\"top_nav\"><a href=\"/\"><img src=\""
        + root
        + "images/logo.gif\" alt=\"艺龙旅行网\" /></a>\n"
          "<a href=\"/hotel/\">酒店</a> | <a href=\"/flights/\">机票</a> | <a href=\"/travel/\">旅游</a> | "
          "<a href=\"/member/\">会员中心</a></div>\n"
        + body
        + "\n<div class=\"footer\"><p><a href=\"/about/\">关于艺龙</a> | <a href=\"/help/\">帮助</a></p>"
          "<p>Copyright &copy; 1999-2009 艺龙旅行网 版权所有</p><img src=\""
        + root
        + "images/icp.gif\" alt=\"\" /></div>\n"
          "<script type=\"text/javascript\">trackPage(\"flight_list\");</script>\n"
          "</body>\n</html>\n";
}

// The class and the html go in as given; every caller escapes its text before passing it.
std::string Cell(const char* cls, const std::string& html)
{
    return "  <td class=\"" + std::string(cls) + "\">" + html + "</td>\n";
}

// Minutes since midnight of a "HH:MM" text.
long Minutes(const std::string& hhmm) { return txt::Atol(txt::Left(hhmm, 2)) * 60 + txt::Atol(txt::Mid(hhmm, 3, 2)); }

std::string FareTable(const CGeneratedFlight& f, const CGeneratedFare& fare)
{
    std::string arrival = HtmlEscaped(f.m_strArrTime);
    // An arrival earlier in the day than the departure is taken as the next day. For example,
    // 23:30 is 1410 minutes and 01:05 is 65, so "(+1天)" is added. Equal times get no mark.
    if (Minutes(f.m_strArrTime) < Minutes(f.m_strDepTime))
        arrival += "<span class=\"nextday\">(+1天)</span>";
    // Any share of 100 percent or more is shown as "全价"; lower shares use DiscountText.
    const std::string discount = fare.m_nPercent >= 100 ? "全价" : DiscountText(fare.m_nPercent);
    return "<table class=\"bordertop4 taL borderbottom3\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">\n<tr>\n"
        + Cell("airlist_airline",
            "<span class=\"airline_name\">" + HtmlEscaped(AgentAirlineName(f.m_strCompany)) + "</span><br />"
                + HtmlEscaped(f.m_strFlightNo))
        + Cell("airlist_time", "<b>" + HtmlEscaped(f.m_strDepTime) + "</b><br />" + arrival)
        + Cell("airlist_airport",
            HtmlEscaped(AgentAirportName(f.m_strDepAirport, f.m_strDepCity)) + "<br />"
                + HtmlEscaped(AgentAirportName(f.m_strArrAirport, f.m_strArrCity)))
        + Cell("airlist_plane", HtmlEscaped(AgentPlaneName(f.m_strPlaneType)))
        + Cell("airlist_discount", discount + "<br />" + HtmlEscaped(fare.m_strCabin) + "舱")
        + Cell("airlist_price", "￥<strong>" + FareWithSeparator(fare.m_nPrice) + "</strong>")
        + Cell("airlist_book", "<a href=\"#\" class=\"btn_book\">预订</a>") + "</tr>\n</table>\n";
}

std::string FlightBlock(const CGeneratedFlight& f)
{
    // Only non-first fares are kept, as pointers into f.m_listFares, in the list's order.
    std::vector<const CGeneratedFare*> economy;
    for (const CGeneratedFare& fare : f.m_listFares)
        if (!fare.m_bFirst)
            economy.push_back(&fare);
    std::string block = "<div class=\"flight_item\">\n";
    // Full fare first, then the cheaper cabins down to the cheapest.
    for (size_t i = 0; i < economy.size(); ++i) {
        // Lists the first kListedCabins−1 fares and always the last one. With five economy fares,
        // indexes 0, 1 and 4 are listed, and 2 and 3 are left out. With three or fewer, every fare
        // is listed.
        const bool listed = i + 1 == economy.size() || i + 1 < kListedCabins;
        if (listed)
            block += FareTable(f, *economy[i]);
    }
    // The "more cabins" link appears exactly when some fare was left out, that is, with more than
    // three economy fares.
    if (economy.size() > kListedCabins)
        block += "<div class=\"more_cabins\"><a href=\"#\">更多舱位</a></div>\n";
    return block + "</div>\n";
}

std::string ResultPage(const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    // The search box is refilled with the airport codes of the query, not city names.
    std::string body = "<table class=\"search_box\"><tr><td>出发城市 <input type=\"text\" name=\"DEPART_CITY\" value=\""
        + HtmlEscaped(q.m_strDepCode) + "\" /></td><td>到达城市 <input type=\"text\" name=\"DEST_CITY\" value=\""
        + HtmlEscaped(q.m_strArrCode) + "\" /></td><td>出发日期 <input type=\"text\" name=\"FLY_DATE\" value=\""
        + HtmlEscaped(q.m_strDate)
        + "\" /></td><td><input type=\"button\" value=\"重新搜索\" /></td></tr></table>\n"
          "<table class=\"bordertop4 taL sort_bar\"><tr><td class=\"airlist_airline\">航空公司<br />航班号</td>"
          "<td class=\"airlist_time\">起飞<br />到达</td><td class=\"airlist_airport\">机场</td>"
          "<td class=\"airlist_plane\">机型</td><td class=\"airlist_price\">价格</td></tr></table>\n"
          "<div id=\"flightlist\">\n";
    // A flight without an economy fare still yields an empty flight_item div.
    for (const CGeneratedFlight& f : flights)
        body += FlightBlock(f);
    if (flights.empty())
        body += "<p class=\"no_result\">很抱歉，没有找到符合条件的航班，请更改查询条件后重试。</p>\n";
    body += "</div>\n";
    // The codes in the title are escaped because Page inserts the title as it is.
    return Page(HtmlEscaped(q.m_strDepCode) + "-" + HtmlEscaped(q.m_strArrCode) + " 机票预订 - 艺龙旅行网", body);
}

} // namespace

void InstallElongSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kAssetRoot);
    // The handler keeps a pointer to `context`, so the context must outlive the server.
    const SiteContext* c = &context;
    server.Get(kSearchPath, [c](const httplib::Request& req, httplib::Response& res) {
        // Checked first, so a pending challenge answers before any parameter is read.
        if (c->Challenged(req, res))
            return;
        COfferQuery query;
        // Both fixed fields must match exactly, "g" as "result" and "FLY_TYPE" as "0", and the
        // route must read; otherwise the GBK error page is sent with status 200.
        if (SiteContext::Param(req, "g") != "result" || SiteContext::Param(req, "FLY_TYPE") != "0"
            || !ReadAgentRouteQuery(req, "DEPART_CITY", "DEST_CITY", "FLY_DATE", &query)) {
            c->SendGbkPage(res,
                Page("出错了 - 艺龙旅行网",
                    "<div class=\"error\"><h2>对不起，查询条件有误</h2>"
                    "<p><a href=\"/flights/\">返回机票首页</a></p></div>"));
            return;
        }
        // The page is built and sent as GBK text unchanged, with the price shift applied at
        // request time.
        c->SendGbkPage(res, ResultPage(query, c->Offers().FindAgentFlights(query, kSite)));
    });
}
