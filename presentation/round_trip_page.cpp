// SPDX-License-Identifier: GPL-3.0-or-later
#include "round_trip_page.h"

#include "offer_cells.h"
#include "page_writer.h"
#include "round_trips.h"

#include "platform/site_registry.h"
#include "records/offer_airline.h"
#include "records/timetable.h"

#include <algorithm>

namespace {

// Opens the body without a table. RenderRoundTripPage builds the table's opening tag for each
// search, and kTail closes it.
const char kHead[] = "<!DOCTYPE html><html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>往返组合</title>"
                     "<link rel=\"stylesheet\" href=\"../css/ui/table.css\" type=\"text/css\"/>"
                     "<link rel=\"stylesheet\" href=\"../css/ticketinfo-roundtrip.css\" type=\"text/css\"/>"
                     "<script type=\"text/javascript\" src=\"../js/lib/jquery-latest.js\"></script>"
                     "<script type=\"text/javascript\" src=\"../js/ui/ui-tables.js\"></script>"
                     "<script type=\"text/javascript\" src=\"../js/ui/ui-ticketinfo-roundtrip.js\"></script>"
                     "</head><body onresize=\"tbresize()\" oncontextmenu=\"return false\">";
// The ids of the two checkboxes correspond to the data-same-airline and data-same-airport flags
// that every row of the table carries.
const char kFilters[]
    = "<form class=\"filters pair-filters\" id=\"pairFilters\"><fieldset class=\"group\"><legend>只看</legend>"
      "<label class=\"chip\"><input type=\"checkbox\" id=\"sameAirline\" value=\"airline\"> 同一航空公司</label>"
      "<label class=\"chip\" title=\"返程从去程到达的机场出发，回到去程出发的机场\">"
      "<input type=\"checkbox\" id=\"sameAirport\" value=\"airport\"> 同一机场</label></fieldset>"
      "<span class=\"pair-note\" id=\"pairNote\"></span></form>";
// The message that no pair matches the filters is written hidden, with the id "pairsEmpty".
const char kTail[] = "</table><p class=\"nooffer pairs-empty\" id=\"pairsEmpty\" hidden>没有符合条件的往返组合</p>"
                     "</body></html>";

// "12-16" of "2026-12-16", as the window's tabs name a date.
std::string ShortDate(const std::string& date) { return date.size() == 10 ? date.substr(5) : date; }

// The site a person books the offer at, as the comparison page names it.
std::string SellerName(const CTicketInfo& offer)
{
    // An offer without an agent was sold by the airline itself, so the airline is named with the
    // suffix for its own website.
    return offer.m_strAgent.empty() ? offer.m_strCompany + "官网" : offer.m_strAgent;
}

// Writes one leg's four cells: flight, departure, arrival and price. These match the four header
// columns each leg has in RenderRoundTripPage.
void AppendLeg(std::string& body, const CityList& cities, const CTicketInfo& offer, const std::string& fullPrice)
{
    const COfferAirline airline = AirlineOfOffer(offer);
    // An airline without a known site gets an empty badge.
    AppendFlightCell(
        body, airline.m_pSite ? airline.m_pSite->m_szBadge : "", offer.m_strFlightNo, EscapeHtml(airline.m_strName));
    AppendTimeCell(body, offer.m_strDepTime, AirportText(cities, CleanAgentPlace(offer.m_strDepPlace)));
    // Departure time is passed along with arrival time, so the arrival cell can be written
    // relative to the departure.
    AppendArrivalCell(
        body, offer.m_strDepTime, offer.m_strArrTime, AirportText(cities, CleanAgentPlace(offer.m_strArrPlace)));
    // Escaped once, then used both in the link's title attribute and in the visible seller span.
    const std::string seller = EscapeHtml(SellerName(offer));
    body += "<td class=\"leg-price\">";
    // An agent the program does not know has no booking address of ours.
    if (offer.m_strAgent.empty() || IsAgentSite(offer.m_strAgent)) {
        body += "<a class=\"tdjg\" href=\"";
        body += BookingLink(cities, offer);
        body += "\" target=\"_blank\" title=\"在";
        body += seller;
        body += "预订\">";
        body += EscapeHtml(offer.m_strPrice);
        body += "</a>";
    } else {
        body += "<span class=\"tdjg\">";
        body += EscapeHtml(offer.m_strPrice);
        body += "</span>";
    }
    body += "<br><span class=\"seller\">";
    body += seller;
    body += "</span> <span class=\"tdzk\">";
    // The discount is figured against this leg's own search's full price, which may differ from
    // the other leg's.
    body += FormatDiscount(offer.m_strPrice, fullPrice);
    body += "</span></td>";
}

} // namespace

// Removes ".html" only when it is an exact, case-sensitive suffix. For example, "R/X.html" gives
// "R/X_ROUNDTRIP.html", while "X.HTML" gives "X.HTML_ROUNDTRIP.html".
std::string RoundTripPagePath(std::string_view outboundResultFile)
{
    constexpr std::string_view kSuffix = ".html";
    std::string path(outboundResultFile);
    if (path.size() >= kSuffix.size() && path.compare(path.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
        path.resize(path.size() - kSuffix.size());
    return path + "_ROUNDTRIP.html";
}

bool RenderRoundTripPage(const CityList* cities, const CFarewiseInfo& outbound, const CFarewiseInfo& back)
{
    // Returns without writing anything; AppendLeg and KeepsRule below need the city table.
    if (!cities)
        return false;
    // Every view's cheapest pairs are in the page; the page's script shows
    // the first kRoundTripPagePairs of those its filters keep, which are
    // then exactly that view's cheapest.
    std::vector<CRoundTrip> pairs;
    // Four views of up to kRoundTripPagePairs each, so there are at most 200 pairs before
    // duplicates are removed.
    for (PairRule rule :
        { PairRule::kAny, PairRule::kSameAirline, PairRule::kSameAirport, PairRule::kSameAirlineAndAirport }) {
        std::vector<CRoundTrip> view
            = CheapestRoundTrips(outbound.m_listTickets, back.m_listTickets, kRoundTripPagePairs, rule, cities);
        pairs.insert(pairs.end(), view.begin(), view.end());
    }
    // Sorting makes a pair found by several views adjacent, because equal indices mean equal
    // offers and so equal sort keys. std::unique then keeps one copy.
    std::sort(pairs.begin(), pairs.end(), RoundTripBefore);
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                    [](const CRoundTrip& a, const CRoundTrip& b) {
                        return a.m_nOutboundIndex == b.m_nOutboundIndex && a.m_nReturnIndex == b.m_nReturnIndex;
                    }),
        pairs.end());

    // data-limit passes the per-view cap to the page. Nine columns: the total, then four for each
    // leg, matching the colspan of the empty message.
    std::string head = "<table id=\"ticketslist\" cellspacing=\"1\" class=\"tablesorter roundtrips\" data-limit=\""
        + std::to_string(kRoundTripPagePairs) + "\"><thead><tr><th>总价</th><th>去程 "
        + EscapeHtml(ShortDate(outbound.m_strDate)) + "</th><th>起飞</th><th>到达</th><th>价格</th><th>返程 "
        + EscapeHtml(ShortDate(back.m_strDate)) + "</th><th>起飞</th><th>到达</th><th>价格</th></tr></thead>\r\n";
    std::string body;
    if (pairs.empty()) {
        body = "<TBODY><tr><td class=\"nooffer\" "
               "colspan=\"9\">还没有往返组合：去程和返程都有报价后，这里列出最便宜的组合"
               "</td></tr></TBODY>";
    } else {
        body.reserve(pairs.size() * 1800);
        body = TicketsBodyStart(static_cast<long>(pairs.size()));
        for (const CRoundTrip& pair : pairs) {
            body += "<tr class=\"pair\" data-same-airline=\"";
            // Uses the same KeepsRule test that CheapestRoundTrips paired by, so a row's flags
            // agree with the views it was drawn for.
            body += KeepsRule(pair, PairRule::kSameAirline, cities) ? "1" : "0";
            body += "\" data-same-airport=\"";
            body += KeepsRule(pair, PairRule::kSameAirport, cities) ? "1" : "0";
            body += "\"><td class=\"total\" data-text=\"";
            // The total goes both into data-text, as the cell's sort value, and into the visible
            // text.
            body += pair.Total();
            body += "\"><span class=\"tdjg\">";
            body += pair.Total();
            body += "</span></td>";
            AppendLeg(body, *cities, *pair.m_pOutbound, outbound.m_strFullPrice);
            AppendLeg(body, *cities, *pair.m_pReturn, back.m_strFullPrice);
            body += "</tr>";
        }
        body += "</TBODY>";
    }
    // Writes the parts in this order; false means WriteResultPage failed and has already reported
    // it.
    return WriteResultPage(RoundTripPagePath(outbound.m_strResultFile), { kHead, kFilters, head, body, kTail }).IsOk();
}
