// SPDX-License-Identifier: GPL-3.0-or-later
// 南方航空: the flight page's script asks "/B2C/detail-1-S-0-1-DEP-ARR-DATE.dat"
// and gets the day's flights as XML: one FLIGHT element per flight with its
// cabins in a CABINS list below it. Shanghai is one city to this site: a
// search for SHA also lists the Pudong flights, marked by their DEPPORT or
// ARRPORT "PVG".
#include "airline_pages.h"

#include "platform/gbk.h"

namespace {

const CSitePageStyle kStyle = { "中国南方航空 - 航班查询", "/B2C/", "南方航空" };
const char kDetailPattern[] = R"(/B2C/detail-1-S-0-1-([A-Z]{3})-([A-Z]{3})-(\d{8})\.dat)";
const char kFlightsPagePath[] = "/B2C/modules/order/simple/showflights.jsp";
const char kXmlType[] = "text/xml;charset=UTF-8";

std::string Element(const char* name, const std::string& text)
{
    return std::string("<") + name + ">" + HtmlEscaped(text) + "</" + name + ">";
}

// "20090627" -> "2009-06-27".
std::string DashedDate(const std::string& compact)
{
    return compact.substr(0, 4) + "-" + compact.substr(4, 2) + "-" + compact.substr(6, 2);
}

std::string CabinXml(const CGeneratedFare& fare)
{
    // Nine seats or more are shown as "A", as the booking systems write them.
    const std::string seats = fare.m_nSeats >= 9 ? "A" : std::to_string(fare.m_nSeats);
    return "<CABIN>" + Element("NAME", fare.m_strCabin) + Element("DISCOUNT", std::to_string(fare.m_nPercent))
        + Element("ADULTPRICE", std::to_string(fare.m_nPrice))
        + Element("CHILDPRICE", std::to_string(fare.m_nPrice / 20 * 10)) + Element("SEATS", seats) + "</CABIN>";
}

std::string FlightXml(const CGeneratedFlight& f)
{
    std::string cabins;
    for (const CGeneratedFare& fare : f.m_listFares)
        cabins += CabinXml(fare);
    return "<FLIGHT>" + Element("FLIGHTNO", f.m_strFlightNo) + Element("AIRLINE", f.m_strAirlineCode)
        + Element("DEPPORT", f.m_strDepCode) + Element("ARRPORT", f.m_strArrCode)
        + Element("DEPTIME", CompactTime(f.m_strDepTime)) + Element("ARRTIME", CompactTime(f.m_strArrTime))
        + Element("PLANE", f.m_strPlaneType) + Element("STOPS", "0") + Element("YPRICE", std::to_string(f.m_nFullPrice))
        + "<CABINS>" + cabins + "</CABINS></FLIGHT>\n";
}

std::string DetailXml(const COfferQuery& q, const std::vector<CGeneratedFlight>& flights)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FLIGHTSEARCH>\n<QUERY>"
        + Element("DEPCITY", q.m_strDepCode) + Element("ARRCITY", q.m_strArrCode) + Element("DATE", q.m_strDate)
        + Element("SEGTYPE", "S") + "</QUERY>\n";
    if (flights.empty())
        out += "<MESSAGE>" + Utf8FromGbk("对不起，没有找到符合条件的航班。") + "</MESSAGE>\n";
    out += "<DATEFLIGHT DATE=\"" + q.m_strDate + "\">\n";
    for (const CGeneratedFlight& f : flights)
        out += Utf8FromGbk(FlightXml(f));
    return out + "</DATEFLIGHT>\n</FLIGHTSEARCH>\n";
}

// The flight page whose script asks the detail address. Given a route (as
// the booking redirect sends a traveller), it lists that route's flights of
// the day, the booked one marked.
std::string FlightsPage(const SiteContext& c, const httplib::Request& req)
{
    const char* const kScript = "<script type=\"text/javascript\" src=\"/B2C/js/flights.js\"></script>\n";
    if (!req.has_param("depCity") && !req.has_param("arrCity"))
        return SitePage(kStyle,
            "<div id=\"query\"><h2>国内航班查询</h2><p>请在首页输入出发城市、到达城市和日期。</p></div>\n"
            "<div id=\"flights\"></div>\n",
            kScript);
    COfferQuery query;
    if (!ReadRouteQuery(req, "depCity", "arrCity", "flightDate", "南方航空", &query))
        return SitePage(kStyle,
            "<div id=\"query\"><h2>国内航班查询</h2><p class=\"notice\">查询条件有误，请重新输入。</p></div>\n",
            kScript);
    query.m_bMergeShanghai = true;
    return SitePage(kStyle,
        "<div id=\"query\"><h2>国内航班查询</h2></div>\n<div id=\"flights\">"
            + FlightListTable(query, c.Offers().FindFlights(query), SiteContext::Param(req, "flightNo")) + "</div>\n",
        kScript);
}

} // namespace

std::string SouthernFlightListPath(const COfferQuery& route, std::string_view flightNo)
{
    std::string path = std::string(kFlightsPagePath) + "?depCity=" + route.m_strDepCode
        + "&arrCity=" + route.m_strArrCode + "&flightDate=" + route.m_strDate;
    if (!flightNo.empty())
        path += "&flightNo=" + std::string(flightNo) + "#" + FlightAnchor(flightNo);
    return path;
}

void InstallSouthernSite(httplib::Server& server, const SiteContext& context)
{
    InstallSiteAssets(server, context, kStyle.m_szAssetRoot);
    const SiteContext* c = &context;
    server.Get(kFlightsPagePath, [c](const httplib::Request& req, httplib::Response& res) {
        if (!c->Challenged(req, res))
            c->SendUtf8Page(res, FlightsPage(*c, req));
    });
    server.Post(kDetailPattern, [c](const httplib::Request& req, httplib::Response& res) {
        if (c->Challenged(req, res))
            return;
        // Only the flight page's script asks here; a plain visit is sent back
        // to the page.
        if (req.get_header_value("x-requested-with") != "XMLHttpRequest") {
            res.set_redirect(c->Address(kFlightsPagePath));
            return;
        }
        COfferQuery query;
        query.m_strDepCode = req.matches[1];
        query.m_strArrCode = req.matches[2];
        query.m_strDate = DashedDate(req.matches[3]);
        query.m_strCompany = "南方航空";
        query.m_bMergeShanghai = true;
        long day = 0;
        if (!COfferGenerator::ParseDate(query.m_strDate, &day)) {
            c->SendReply(res,
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FLIGHTSEARCH><ERROR>" + Utf8FromGbk("日期格式错误")
                    + "</ERROR></FLIGHTSEARCH>\n",
                kXmlType);
            return;
        }
        c->SendReply(res, DetailXml(query, c->Offers().FindFlights(query)), kXmlType);
    });
}
