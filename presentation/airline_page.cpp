// SPDX-License-Identifier: GPL-3.0-or-later
#include "airline_page.h"

#include "offer_cells.h"
#include "page_templates.h"
#include "page_writer.h"

#include "platform/site_registry.h"
#include "records/offer_airline.h"

namespace {

bool Shown(const CTicketInfo& t) { return t.m_strPrice != kNoPrice && t.m_strAgent.empty(); }

// A plane type no site gave and the timetable does not know is shown as the
// most common one on domestic routes.
std::string PlaneTypeOf(const TimetableList& timetable, const CTicketInfo& t)
{
    std::string plane = t.m_strPlaneType;
    if (plane.empty())
        plane = FindPlaneType(timetable, t.m_strFlightNo);
    if (plane.empty())
        plane = "733";
    return plane;
}

void AppendRow(std::string& body, const CityList& cities, const TimetableList& timetable, const CTicketInfo& t,
    const std::string& fullPrice)
{
    const SiteInfo* site = FindSite(t.m_strCompany);
    const SiteInfo* airline = site != nullptr && !site->IsAgent() ? site : nullptr;
    // The flight is shown under its own airline, which is not always the site
    // that sells it. A record read from a file may name a company the registry
    // does not know: its badge is looked for under its own name.
    const COfferAirline flightAirline = AirlineOfOffer(t);
    const std::string name = EscapeHtml(flightAirline.m_strName);
    body += "<tr>";
    AppendFlightCell(body, flightAirline.m_pSite ? std::string(flightAirline.m_pSite->m_szBadge) : name + ".gif",
        t.m_strFlightNo, name);
    AppendAircraftCell(body, PlaneTypeOf(timetable, t));
    AppendTimeCell(body, t.m_strDepTime, AirportText(cities, t.m_strDepPlace));
    AppendArrivalCell(body, t.m_strDepTime, t.m_strArrTime, AirportText(cities, t.m_strArrPlace));
    // The price books as "去官网预订" does: whatever a traveller clicks on
    // the row lands on the fare.
    const std::string link = airline ? BookingLink(cities, t) : std::string();
    AppendPriceCells(body, t.m_strPrice, fullPrice, link, t.m_strCompany + "官网");
    if (airline) {
        body += "<td><a href=\"";
        body += link;
        body += "\" target=\"_blank\">去官网预订</a><br>Tel:";
        body += airline->m_szPhone;
        body += "</td>";
    }
    body += "</tr>";
}

} // namespace

bool RenderAirlinePage(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search)
{
    if (!cities || !timetable)
        return false;
    const std::string body = OfferRowsBody(search, Shown, [&](std::string& rows, const CTicketInfo& t) {
        KeepLowerPrice(search.m_strMinPrice, t.m_strPrice);
        AppendRow(rows, *cities, *timetable, t, search.m_strFullPrice);
    });
    return WriteResultPage(search.m_strResultFile,
        { pages::kAirlineHead, pages::kAirlineHeader, body.empty() ? pages::kAirlineEmpty : std::string_view(body),
            pages::kDataTableStart, pages::kPageTail })
        .IsOk();
}
