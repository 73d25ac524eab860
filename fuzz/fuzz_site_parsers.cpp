// SPDX-License-Identifier: GPL-3.0-or-later
// Every site parser through the dispatch, on a page and a reply at once.
// Input: byte 0 chooses the site (its row in the parser table), byte 1 the
// route of the request, the rest is both the loaded page and the reply text of
// a direct download. Each offer the parser appends must be one the program
// can show, or one without a price (the price "0"), which it counts and never
// shows.
#include "fuzz_scratch.h"
#include "parsers/parser_framework.h"
#include "platform/http_fetch.h"
#include "requests/search_plan.h"

#include <regex>

namespace {

struct Route {
    const char* depCity;
    const char* arrCity;
    const char* depCode;
    const char* arrCode;
};

// The routes of the saved pages (make_seeds.py names them by departure code).
const Route kRoutes[] = {
    { "北京", "上海", "PEK", "SHA" },
    { "广州", "上海", "CAN", "SHA" },
    { "天津", "海口", "TSN", "HAK" },
    { "重庆", "南京", "CKG", "NKG" },
};
constexpr size_t kRouteCount = sizeof kRoutes / sizeof kRoutes[0];

// The request a worker would hold for this site and route, as the plan makes it;
// the saved inputs carry the route's own names and codes.
const CUrlInfo& RequestFor(size_t site, size_t route)
{
    static std::vector<CUrlInfo> requests;
    if (requests.empty()) {
        for (const SiteParserRow& row : SiteParserTable()) {
            for (const Route& r : kRoutes) {
                CFarewiseInfo search(
                    r.depCity, r.arrCity, r.depCode, r.arrCode, "2009-06-27", std::string(row.m_szSiteKey) + "&");
                BuildSearchPlan(search);
                if (search.m_listUrls.GetCount() != 1)
                    FuzzFailure(std::string("no single request for a site in the parser table"));
                CUrlInfo request = *search.m_listUrls.GetAt(0);
                request.m_strDepCity = r.depCity;
                request.m_strArrCity = r.arrCity;
                request.m_strDepCode = r.depCode;
                request.m_strArrCode = r.arrCode;
                requests.push_back(request);
            }
        }
    }
    return requests[site * kRouteCount + route];
}

// A price the program can show and compare: a whole number of yuan, 1 to 99,999.
bool IsSoundPrice(const std::string& price)
{
    if (price.empty() || price.size() > 5 || price[0] == '0')
        return false;
    for (char c : price)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// An offer with a price must not hold what cannot be a flight: a flight number,
// when there is one, begins with a designator holding a letter ("*MU5101",
// "3U8881 代码共享"), and a time, when there is one, is one or two digits, an
// optional ":" and up to two digits ("08:30", "8:", "830").
bool LooksLikeAFlight(const CTicketInfo& offer)
{
    static const std::regex flightNo("(\\*? *([A-Za-z][A-Za-z0-9]|[0-9][A-Za-z]).*)?");
    static const std::regex time("([0-9]{1,2}:?[0-9]{0,2})?");
    return std::regex_match(offer.m_strFlightNo, flightNo) && std::regex_match(offer.m_strDepTime, time)
        && std::regex_match(offer.m_strArrTime, time);
}

bool HasControlCharacter(const CTicketInfo& offer)
{
    for (const std::string* field : { &offer.m_strFlightNo, &offer.m_strPlaneType, &offer.m_strCompany,
             &offer.m_strDepTime, &offer.m_strArrTime, &offer.m_strPrice, &offer.m_strDepCode, &offer.m_strArrCode,
             &offer.m_strDepPlace, &offer.m_strArrPlace, &offer.m_strDate, &offer.m_strAgent, &offer.m_strRemark })
        for (unsigned char c : *field)
            if (c < 0x20 || c == 0x7F)
                return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t site = data[0] % SiteParserTable().size();
    const size_t route = data[1] % kRouteCount;
    const std::string_view input = AsText(data + 2, size - 2);

    const CUrlInfo& request = RequestFor(site, route);
    CFarewiseInfo search(request.m_strDepCity, request.m_strArrCity, request.m_strDepCode, request.m_strArrCode,
        request.m_strDate, request.m_strSite + "&");
    CSavedPageWorker worker;
    worker.m_request = request;
    worker.m_pSearch = &search;
    worker.m_pDocument = HtmlDocument::Parse(input);
    worker.m_strReply = ReplyTextFromBytes(input);
    worker.m_bBusy = true;

    ParseSiteResult(worker);

    FUZZ_CHECK(!worker.m_bBusy && worker.m_nDoneNotices == 1, "the dispatch did not hand the worker back once");
    for (const CTicketInfo& offer : search.m_listTickets) {
        FUZZ_CHECK(offer.m_strPrice == "0" || IsSoundPrice(offer.m_strPrice),
            "an offer with the price \"" + offer.m_strPrice + "\" was appended");
        FUZZ_CHECK(offer.m_strPrice == "0" || LooksLikeAFlight(offer),
            "an offer of the flight \"" + offer.m_strFlightNo + "\" at \"" + offer.m_strDepTime + "\"-\""
                + offer.m_strArrTime + "\" was appended");
        FUZZ_CHECK(!HasControlCharacter(offer), "an offer with a control character was appended");
    }
    return 0;
}
