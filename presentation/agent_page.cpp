// SPDX-License-Identifier: GPL-3.0-or-later
#include "agent_page.h"

#include "offer_cells.h"
#include "page_templates.h"
#include "page_writer.h"

#include "platform/site_registry.h"
#include "records/offer_airline.h"

#include <map>

namespace {

bool Shown(const CTicketInfo& t) { return t.m_strPrice != kNoPrice && !t.m_strAgent.empty(); }

// Agents print the airline's short name (国航): the row shows the airline's
// full name and badge where the airline is known.
void AppendAirlineCell(std::string& body, const CTicketInfo& t)
{
    const COfferAirline airline = AirlineOfOffer(t);
    AppendFlightCell(
        body, airline.m_pSite ? airline.m_pSite->m_szBadge : "", t.m_strFlightNo, EscapeHtml(airline.m_strName));
}

// Returns the row's booking link ("" for an agent the program does not ask).
std::string AppendRow(std::string& body, const CityList& cities, const CTicketInfo& t, const std::string& fullPrice)
{
    body += "<tr><td>";
    body += EscapeHtml(t.m_strAgent);
    body += "</td>";
    AppendAirlineCell(body, t);
    AppendAircraftCell(body, t.m_strPlaneType);
    const std::string depPlace = CleanAgentPlace(t.m_strDepPlace);
    const std::string arrPlace = CleanAgentPlace(t.m_strArrPlace);
    AppendTimeCell(body, t.m_strDepTime, AirportText(cities, depPlace));
    AppendArrivalCell(body, t.m_strDepTime, t.m_strArrTime, AirportText(cities, arrPlace));
    // The price books as "预订" does, at the two agents the program asks.
    const std::string link = IsAgentSite(t.m_strAgent) ? BookingLink(cities, t) : std::string();
    AppendPriceCells(body, t.m_strPrice, fullPrice, link, t.m_strAgent);

    if (!link.empty()) {
        body += "<td><a href=\"";
        body += link;
        body += "\"target=\"_blank\">预订</a></td>";
    } else {
        body += "<td>-</td>";
    }
    body += "</tr>";
    return link;
}

} // namespace

bool RenderAgentPage(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search)
{
    if (!cities || !timetable)
        return false;
    // The latest booking link of each agent site, for the page tail.
    std::map<std::string, std::string> agentLinks;
    const std::string body = OfferRowsBody(search, Shown, [&](std::string& rows, const CTicketInfo& t) {
        KeepLowerPrice(search.m_strAgentMinPrice, t.m_strPrice);
        std::string link = AppendRow(rows, *cities, t, search.m_strFullPrice);
        if (!link.empty())
            agentLinks[t.m_strAgent] = std::move(link);
    });

    // The tail's template names the two agents and their telephones itself.
    const std::string tail = pages::AgentPageTail(agentLinks["携程"], agentLinks["艺龙"]);
    return WriteResultPage(search.m_strAgentFile,
        { pages::kAgentHead, pages::kAgentHeader, body.empty() ? pages::kAgentEmpty : std::string_view(body), tail })
        .IsOk();
}
