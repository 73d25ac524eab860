// SPDX-License-Identifier: GPL-3.0-or-later
// What the three result pages share: the names, places and booking links of
// an offer, and the cells and badge markup their rows are built from.
// Every text taken from an offer is escaped before it goes into a page: the
// pages run scripts inside the program's own window, and the values come from
// booking sites.
#pragma once
#include "platform/html_escape.h"
#include "records/city_table.h"
#include "records/records.h"

#include <optional>
#include <string>
#include <string_view>

// The aircraft as the pages name it: a code beginning with "7" is 波音 + code;
// "3" 空客 + code; "AB" 空客 + code; "A" 空客 + code without any "A"; else the code.
std::string AircraftName(std::string_view code);

// The airport name the city table gives for a place, or the place itself.
std::string AirportText(const CityList& cities, std::string_view place);
// An agent's place without "国际" and "机场", ready for AirportText:
// 上海虹桥国际机场 gives 上海虹桥.
std::string CleanAgentPlace(std::string_view place);

// The code of the airport a place names, as the city table has it: the
// offer's own code when its airport is that place (北京 stays PEK, and NAY
// where the request asked 南苑), else the first airport whose name holds the
// place, an agent's words cleaned first (浦东国际机场 gives PVG). `code` when
// the table knows no such airport.
std::string AirportCodeOf(const CityList& cities, std::string_view place, std::string_view code);

// The booking address of an offer through the home site's redirect, at the
// site that sold it (the agent for an agent offer, else the airline). It names
// the offer's own airports, its date and its flight, so the site lands on a
// list that holds the flight, Pudong flights of a search for 上海 included.
// Ready for an href.
std::string BookingLink(const CityList& cities, const CTicketInfo& offer);

// The start of a page's offer rows; `offers` counts every offer of the
// search, shown or not (the pages' scripts say how many were found).
std::string TicketsBodyStart(long offers);

// The body of a page that shows one row per offer: the offers `shown` picks,
// in the search's order, each written by `appendRow(body, offer)`. "" when it
// picks none: the page then shows its blank rows instead.
template <typename Shown, typename AppendRow>
std::string OfferRowsBody(const CFarewiseInfo& search, Shown shown, AppendRow appendRow)
{
    size_t rows = 0;
    for (const CTicketInfo& t : search.m_listTickets)
        rows += shown(t) ? 1 : 0;
    std::string body;
    if (rows == 0)
        return body;
    body.reserve(rows * 700);
    body = TicketsBodyStart(search.m_listTickets.GetCount());
    for (const CTicketInfo& t : search.m_listTickets)
        if (shown(t))
            appendRow(body, t);
    body += "</TBODY>";
    return body;
}

// The flight cell: the airline's badge (an image file under css/images, ""
// for none), the flight number and the airline as the page names it
// (`airlineHtml`, already escaped).
void AppendFlightCell(
    std::string& body, std::string_view badgeFile, std::string_view flightNo, std::string_view airlineHtml);
void AppendAircraftCell(std::string& body, std::string_view code);
// A departure or arrival: the clock time over the airport.
void AppendTimeCell(std::string& body, std::string_view time, std::string_view airport);
// Minutes after midnight of a clock time as the sites print it ("08:05",
// "8:05", "0805"); none for anything else.
std::optional<int> ClockMinutes(std::string_view time);
// A flight that lands at a clock time before the one it left at lands the
// next day (22:10 -> 00:05): no domestic flight takes a day.
bool ArrivesNextDay(std::string_view depTime, std::string_view arrTime);
// The arrival cell: as AppendTimeCell, with "+1" after a next-day arrival,
// which then sorts after the day's arrivals.
void AppendArrivalCell(std::string& body, std::string_view depTime, std::string_view arrTime, std::string_view airport);
// The "+1" mark of a next-day arrival, as the pages show it after the time.
extern const char* const kNextDayMark;
// What a table sorts a next-day arrival by: its time past 23:59 ("00:05" gives "24:05").
std::string NextDaySortKey(std::string_view arrTime);
// The price and its discount against the route's full fare. With a booking
// link the price is that link, titled "在<site>预订" (`siteName` as given).
void AppendPriceCells(std::string& body, const std::string& price, const std::string& fullPrice,
    std::string_view link = {}, std::string_view siteName = {});

// Lowers `lowest` (digits, "0" while none) to `price` when that is a sound
// price below it: a record read from a file may hold anything in its price
// fields, and only sound prices are ever a lowest price.
void KeepLowerPrice(std::string& lowest, std::string_view price);
