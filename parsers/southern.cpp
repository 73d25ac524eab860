// SPDX-License-Identifier: GPL-3.0-or-later
// 南方航空 answers a search with an XML document that a browser would not
// show, so the parser downloads it itself and reads it with XPath. One offer
// per FLIGHT element, at the cheapest adult fare among its cabins.
#include "parsers/found_list.h"
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/settings.h"
#include "platform/text_ops.h"
#include "platform/xml_document.h"
#include "requests/search_plan.h"

#include <string>

namespace {

const char kSiteKey[] = "南方航空";
const char kPudongCode[] = "PVG";
const char kPudongName[] = "上海浦东机场";

// The headers the site's own flight page sends when its script asks for this
// address.
std::string SearchHeaders(const std::string& host)
{
    return "Content-Type: application/x-www-form-urlencoded\r\n"
           "x-requested-with: XMLHttpRequest\r\n"
           "Referer: http://"
        + host + "/B2C/modules/order/simple/showflights.jsp";
}

// The text of the flight's child `name` into `field`; a missing child leaves
// the field as it is.
bool ReadChild(const XmlNode& flight, const char* name, std::string& field)
{
    XmlNode child = flight.SelectSingleNode(name);
    if (!child)
        return false;
    field = child.Text();
    return true;
}

// "0830" -> "08:30". The site writes four digits; shorter texts get the colon
// appended ("8" -> "8:"), as the booking pages showed them.
void ReadTime(const XmlNode& flight, const char* name, std::string& field)
{
    if (ReadChild(flight, name, field))
        txt::Insert(field, 2, ":");
}

// A Pudong flight of a search for SHA: its offer names Pudong, by code too.
void ReadPort(const XmlNode& flight, const char* name, std::string& place, std::string& airportCode)
{
    std::string code;
    if (ReadChild(flight, name, code) && code == kPudongCode) {
        place = kPudongName;
        airportCode = kPudongCode;
    }
}

// The cabins hang two levels below their flight (FLIGHT, a cabin list, CABIN).
// The first priced cabin sets the price; a later one replaces it when it is a
// cheaper class (IsCheaperClass), so among equal prices the earlier text stays
// and a sold-out first cabin does not hide a later fare. A price of "0" still
// counts as none.
void ReadLowestCabinPrice(const XmlNode& flight, std::string& price)
{
    for (const XmlNode& cabin : flight.SelectNodes("*/CABIN")) {
        XmlNode adult = cabin.SelectSingleNode("ADULTPRICE");
        if (!adult)
            continue;
        std::string p = adult.Text();
        if (p.empty())
            continue;
        if (price == "0")
            price = p;
        if (IsCheaperClass(p, price))
            price = p;
    }
}

} // namespace

void ParseSouthern(CParserWorker& worker)
{
    RunParser(worker, kSiteKey, [&worker] {
        const std::string host = Setting(SiteHostSettingKey(kSiteKey));
        // The request's own body and headers are for a browser; this site is
        // asked with its fixed headers and no body.
        const std::string reply
            = worker.FetchReply(host, DirectFetchPath(worker.m_request.m_strUrl, host), SearchHeaders(host), "", true);
        NoteReplySigns(worker, reply, { "<MESSAGE>对不起，没有找到符合条件的航班。</MESSAGE>" });

        // A reply that is no well-formed XML leaves the document empty, and so
        // without flights; what the reply says instead was noted above.
        XmlDocument document;
        static_cast<void>(document.Load(reply));
        for (const XmlNode& flight : document.SelectNodes("//FLIGHT")) {
            CTicketInfo offer = NewStampedOffer(worker);
            offer.m_strCompany = kSiteKey;
            ReadChild(flight, "FLIGHTNO", offer.m_strFlightNo);
            ReadTime(flight, "DEPTIME", offer.m_strDepTime);
            ReadTime(flight, "ARRTIME", offer.m_strArrTime);
            ReadChild(flight, "PLANE", offer.m_strPlaneType);
            ReadPort(flight, "DEPPORT", offer.m_strDepPlace, offer.m_strDepCode);
            ReadPort(flight, "ARRPORT", offer.m_strArrPlace, offer.m_strArrCode);
            ReadLowestCabinPrice(flight, offer.m_strPrice);
            AppendIfComplete(worker, offer);
        }
    });
}
