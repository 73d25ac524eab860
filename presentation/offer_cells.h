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

// The booking address through the home site's redirect, for an airline offer
// (`who` the airline) or an agent offer (`who` the agent). Ready for an href.
std::string BookingLink(std::string_view who, std::string_view depCode, std::string_view arrCode,
    std::string_view depPlace, std::string_view arrPlace, std::string_view date);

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
// The price and its discount against the route's full fare.
void AppendPriceCells(std::string& body, const std::string& price, const std::string& fullPrice);

// Lowers `lowest` (digits, "0" while none) to `price` when that is a sound
// price below it: a record read from a file may hold anything in its price
// fields, and only sound prices are ever a lowest price.
void KeepLowerPrice(std::string& lowest, std::string_view price);
