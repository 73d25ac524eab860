// SPDX-License-Identifier: GPL-3.0-or-later
// 天津航空, 金鹿航空 and 西部航空: one booking platform on three hosts. Its
// search page asks "/flight/flightresult.action" from script (a form POST with
// XMLHttpRequest headers) and gets the day's flights as JSON: each flight with
// its segment and one fare section per cabin, fares written as "980.0" and
// times as "YYYY-MM-DD HH:MM:00", the flight number without the airline.
#include "airline_pages.h"

#include "platform/gbk.h"

#include <nlohmann/json.hpp>

namespace {

// The result action and the search page share the "/flight/" root used as every style's asset
// root.
const char kResultPath[] = "/flight/flightresult.action";
const char kSearchPagePath[] = "/flight/searchflight.action";
// This must equal the header the page's script sets, because IsPlatformScriptRequest compares it
// exactly. A plain "application/x-www-form-urlencoded" without the charset is refused.
const char kFormType[] = "application/x-www-form-urlencoded; charset=UTF-8";
const char kJsonType[] = "application/json;charset=UTF-8";

// The three hosts differ only in title and site name; their paths are the same.
const CSitePageStyle kTianjinStyle = { "天津航空 - 航班查询", "/flight/", "天津航空" };
const CSitePageStyle kDeerStyle = { "金鹿航空 - 航班查询", "/flight/", "金鹿航空" };
const CSitePageStyle kWestStyle = { "西部航空 - 航班查询", "/flight/", "西部航空" };

using ojson = nlohmann::ordered_json;

// The platform's own search page is the only one allowed to ask; anything
// else gets the session-expired answer its script shows as an alert.
bool IsPlatformScriptRequest(const httplib::Request& req, const SiteContext& c)
{
    // All four checks must hold: the exact form type, the XMLHttpRequest header, a Host equal to
    // the context's host, and a Referer that starts with the full address of the search page.
    // rfind(…, 0) == 0 acts as a prefix test, so a Referer carrying the page's query string still
    // passes.
    return req.get_header_value("Content-Type") == kFormType
        && req.get_header_value("x-requested-with") == "XMLHttpRequest" && req.get_header_value("Host") == c.m_strHost
        && req.get_header_value("Referer").rfind(c.Address(kSearchPagePath), 0) == 0;
}

std::string ErrorReply(const char* message)
{
    // success is false and flightResult is null, the same keys a good reply uses, and the GBK
    // message is converted to UTF-8.
    return ojson { { "success", false }, { "message", Utf8FromGbk(message) }, { "flightResult", nullptr } }.dump();
}

// A date in YYYY-MM-DD form and "08:30" give "YYYY-MM-DD 08:30:00".
std::string Dated(const CGeneratedFlight& f, const std::string& hhmm) { return f.m_strDate + " " + hhmm + ":00"; }

ojson FareSection(const CGeneratedFare& fare, bool recommended, int index)
{
    // The price is held as a double so that the JSON writes fares as "980.0" rather than "980".
    const double price = fare.m_nPrice;
    // The child fare is half the price rounded down to a multiple of ten: 985 / 20 = 49, and 49 ×
    // 10 = 490. The total adds the fixed tax of 50 to the adult price.
    ojson offer
        = { { "finalProductOffer",
                { { "adultFare",
                      { { "farePrice", price }, { "tax", 50.0 }, { "fuel", 0.0 }, { "discount", fare.m_nPercent } } },
                    { "childFare", { { "farePrice", static_cast<double>(fare.m_nPrice / 20 * 10) }, { "tax", 0.0 } } },
                    { "total", price + 50.0 } } },
              { "productCode", "P" + std::to_string(index) }, { "seats", fare.m_nSeats } };
    // A fare marked m_bFirst is named 头等舱, a fare of exactly 100 percent is named 经济舱, and any
    // other fare is named 优惠经济舱.
    return { { "code", fare.m_strCabin },
        { "name",
            Utf8FromGbk(fare.m_bFirst        ? "头等舱"
                    : fare.m_nPercent == 100 ? "经济舱"
                                             : "优惠经济舱") },
        { "recommended", recommended }, { "offers", ojson::array({ offer }) } };
}

ojson FlightJson(const CGeneratedFlight& f, const std::string& prefix)
{
    ojson sections = ojson::array();
    for (size_t i = 0; i < f.m_listFares.size(); ++i)
        // The page opens the cheapest section; the others are folded.
        sections.push_back(FareSection(f.m_listFares[i], i + 1 == f.m_listFares.size(), static_cast<int>(i)));
    // The carrier is the airline prefix handed to the install function, and flightNo is
    // m_strNumber, the number without the airline. Airport names are converted from GBK to UTF-8,
    // while stops and meal are fixed.
    ojson segment = { { "carrier", prefix }, { "flightNo", f.m_strNumber }, { "aircraftStyle", f.m_strPlaneType },
        { "departureTime", Dated(f, f.m_strDepTime) }, { "arriveTime", Dated(f, f.m_strArrTime) },
        { "orgAirport", { { "code", f.m_strDepCode }, { "name", Utf8FromGbk(f.m_strDepAirport) } } },
        { "dstAirport", { { "code", f.m_strArrCode }, { "name", Utf8FromGbk(f.m_strArrAirport) } } }, { "stops", 0 },
        { "meal", true } };
    // Every flight is a one-way trip for one adult, with exactly one segment.
    return { { "adultCount", 1 }, { "childCount", 0 }, { "infantCount", 0 }, { "segments", { segment } },
        { "fareSections", sections }, { "tripType", "ONEWAY" } };
}

std::string ResultReply(const COfferQuery& q, const std::string& prefix, const std::vector<CGeneratedFlight>& flights)
{
    ojson list = ojson::array();
    for (const CGeneratedFlight& f : flights)
        list.push_back(FlightJson(f, prefix));
    // An empty day still answers with success true, a message and an empty flights list. When
    // flights exist, the message is null.
    ojson reply = { { "success", true },
        { "message", flights.empty() ? ojson(Utf8FromGbk("没有符合条件的航班")) : ojson(nullptr) },
        { "flightResult",
            { { "orgCity", q.m_strDepCode }, { "dstCity", q.m_strArrCode }, { "flightDate", q.m_strDate },
                { "index", 1 }, { "flights", list } } } };
    return reply.dump();
}

// The search page a traveller sees: the form, and the script that asks the
// result action and draws the flights in the page. Opened with a route (the
// booking redirect sends a traveller so), it lists that route's flights.
std::string SearchPage(
    const SiteContext& c, const CSitePageStyle& style, const std::string& airline, const httplib::Request& req)
{
    // field re-escapes the raw request parameters to refill the form.
    auto field = [&req](const char* key) { return HtmlEscaped(SiteContext::Param(req, key)); };
    COfferQuery query;
    std::string list;
    // The flight list is drawn only when the route parses. Otherwise the list div stays empty and
    // the form is still shown.
    if (ReadRouteQuery(req, "orgCity", "dstCity", "flightDate", airline, &query))
        list = FlightListTable(query, c.Offers().FindFlights(query), SiteContext::Param(req, "flightNo"));
    // The script posts with the same content type and XMLHttpRequest header that the result action
    // checks, and sends index=1, the only index the action accepts. showFlights writes just the
    // flight count or the message.
    const std::string script = "<script type=\"text/javascript\">\n"
                               "function searchFlight(f){var x=new XMLHttpRequest();x.open('POST','"
        + std::string(kResultPath)
        + "',true);"
          "x.setRequestHeader('Content-Type','application/x-www-form-urlencoded; charset=UTF-8');"
          "x.setRequestHeader('x-requested-with','XMLHttpRequest');"
          "x.onreadystatechange=function(){if(x.readyState==4)showFlights(x.responseText);};"
          "x.send('orgCity='+f.orgCity.value+'&dstCity='+f.dstCity.value+'&flightDate='+f.flightDate.value+'&index=1');"
          "return false;}\n"
          "function showFlights(t){var r=eval('('+t+')');document.getElementById('flightList').innerHTML="
          "r.success?r.flightResult.flights.length+' flights':r.message;}\n</script>\n";
    return SitePage(style,
        "<form id=\"searchForm\" onsubmit=\"return searchFlight(this)\">出发城市 <input name=\"orgCity\" value=\""
            + field("orgCity") + "\"> 到达城市 <input name=\"dstCity\" value=\"" + field("dstCity")
            + "\"> 出发日期 <input name=\"flightDate\" value=\"" + field("flightDate")
            + "\"> <input type=\"submit\" value=\"查询\"></form>\n<div id=\"flightList\">" + list + "</div>\n",
        script);
}

// company names the airline for ReadRouteQuery, and prefix becomes the JSON carrier. Both are
// copied into std::string locals so that the handlers capture them by value.
void InstallPlatformSite(httplib::Server& server, const SiteContext& context, const char* company, const char* prefix,
    const CSitePageStyle& style)
{
    const SiteContext* c = &context;
    const std::string airline = company;
    const std::string code = prefix;
    InstallSiteAssets(server, context, style.m_szAssetRoot);
    // style is captured by reference; each caller passes one of the namespace-scope styles.
    server.Get(kSearchPagePath, [c, &style, airline](const httplib::Request& req, httplib::Response& res) {
        if (c->Challenged(req, res))
            return;
        c->SendUtf8Page(res, SearchPage(*c, style, airline, req));
    });
    // The order is the challenge first, then the origin check (a 403 JSON error), then the query
    // check, and only then the flight search.
    server.Post(kResultPath, [c, airline, code](const httplib::Request& req, httplib::Response& res) {
        if (c->Challenged(req, res))
            return;
        if (!IsPlatformScriptRequest(req, *c)) {
            c->SendReply(res, ErrorReply("会话已过期，请重新查询。"), kJsonType, 403);
            return;
        }
        COfferQuery query;
        // index must be exactly "1"; a missing or other index gets the bad-query reply.
        if (SiteContext::Param(req, "index") != "1"
            || !ReadRouteQuery(req, "orgCity", "dstCity", "flightDate", airline, &query)) {
            c->SendReply(res, ErrorReply("查询条件有误，请重新输入。"), kJsonType);
            return;
        }
        c->SendReply(res, ResultReply(query, code, c->Offers().FindFlights(query)), kJsonType);
    });
}

} // namespace

// Route values are appended unescaped, and returnDate is always empty. A non-empty flightNo adds
// its parameter and a fragment built by FlightAnchor, so the page opens at that flight.
std::string PlatformFlightListPath(const COfferQuery& route, std::string_view flightNo)
{
    std::string path = std::string(kSearchPagePath) + "?tripType=ONEWAY&orgCity=" + route.m_strDepCode
        + "&dstCity=" + route.m_strArrCode + "&flightDate=" + route.m_strDate + "&returnDate=";
    if (!flightNo.empty())
        path += "&flightNo=" + std::string(flightNo) + "#" + FlightAnchor(flightNo);
    return path;
}

void InstallTianjinSite(httplib::Server& server, const SiteContext& context)
{
    // Each site passes its company name, carrier prefix and style to the one shared platform.
    InstallPlatformSite(server, context, "天津航空", "GS", kTianjinStyle);
}

void InstallDeerSite(httplib::Server& server, const SiteContext& context)
{
    InstallPlatformSite(server, context, "金鹿航空", "JD", kDeerStyle);
}

void InstallWestSite(httplib::Server& server, const SiteContext& context)
{
    InstallPlatformSite(server, context, "西部航空", "PN", kWestStyle);
}
