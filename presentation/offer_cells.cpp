// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer_cells.h"

#include "compare_page.h"

#include "platform/settings.h"
#include "platform/site_registry.h"
#include "platform/text_ops.h"
#include "records/price_rule.h"
#include "records/records.h"
#include "records/timetable.h"
#include "requests/url_encode.h"

#include <cstdio>

// The "AB" check comes before "A", so "AB6" keeps its letters as 空客AB6, while "A320" becomes
// 空客320.
std::string AircraftName(std::string_view code)
{
    auto begins = [&](std::string_view prefix) { return code.substr(0, prefix.size()) == prefix; };
    if (begins("7"))
        return "波音" + std::string(code);
    if (begins("3") || begins("AB"))
        return "空客" + std::string(code);
    if (begins("A")) {
        std::string stripped(code);
        txt::Replace(stripped, "A", "");
        return "空客" + stripped;
    }
    return std::string(code);
}

std::string AirportText(const CityList& cities, std::string_view place)
{
    // An empty name from the table means the place is unknown to it, and the place is shown as
    // given.
    std::string name = FindAirportName(cities, place);
    return name.empty() ? std::string(place) : name;
}

std::string CleanAgentPlace(std::string_view place)
{
    std::string cleaned(place);
    txt::Replace(cleaned, "国际", "");
    txt::Replace(cleaned, "机场", "");
    return cleaned;
}

// Walks the city table for airports whose name contains the cleaned place. An airport with the
// offer's own code wins at once; otherwise the first match is used. An empty cleaned place matches
// nothing useful, so the offer's code is returned.
std::string AirportCodeOf(const CityList& cities, std::string_view place, std::string_view code)
{
    const std::string cleaned = CleanAgentPlace(place);
    if (cleaned.empty())
        return std::string(code);
    const CCityInfo* first = nullptr;
    for (const CCityInfo& row : cities) {
        // txt::Find is taken as a negative result when the place does not occur in the airport's
        // name.
        if (txt::Find(row.m_strAirport, cleaned) < 0)
            continue;
        if (row.m_strCode == code)
            return row.m_strCode;
        if (!first)
            first = &row;
    }
    return first ? first->m_strCode : std::string(code);
}

std::string BookingLink(const CityList& cities, const CTicketInfo& offer)
{
    // An agent offer is booked at the agent and an own offer at the airline, matching the company
    // parameter below.
    const bool agent = !offer.m_strAgent.empty();
    // Agents print airports in their own words; the redirect gets them as the
    // agent page shows them.
    const std::string depPlace = agent ? CleanAgentPlace(offer.m_strDepPlace) : offer.m_strDepPlace;
    const std::string arrPlace = agent ? CleanAgentPlace(offer.m_strArrPlace) : offer.m_strArrPlace;
    // Codes, date and flight are letters, digits and "-" when sound, and go as
    // they are; encoding them all keeps anything else (a record read from a
    // file holds what it holds) from adding a key or leaving the attribute.
    std::string link = EscapeHtml(Setting("home_site"));
    link += "/goair/goair.php?company=";
    link += UrlEncode(agent ? offer.m_strAgent : offer.m_strCompany);
    link += "&from=";
    // from and to are given the raw place, since AirportCodeOf cleans it itself. fromcity and
    // tocity get the cleaned text only for agents.
    link += UrlEncode(AirportCodeOf(cities, offer.m_strDepPlace, offer.m_strDepCode));
    link += "&to=";
    link += UrlEncode(AirportCodeOf(cities, offer.m_strArrPlace, offer.m_strArrCode));
    link += "&fromcity=";
    link += UrlEncode(depPlace);
    link += "&tocity=";
    link += UrlEncode(arrPlace);
    link += "&startdate=";
    link += UrlEncode(offer.m_strDate);
    link += "&flight=";
    link += UrlEncode(FlightKey(offer.m_strFlightNo));
    return link;
}

std::string TicketsBodyStart(long offers) { return "<TBODY id=\"tickets\" value=\"" + std::to_string(offers) + "\">"; }

// badgeFile is placed in the path as given. flightNo is escaped here, while airlineHtml is already
// escaped by the caller.
void AppendFlightCell(
    std::string& body, std::string_view badgeFile, std::string_view flightNo, std::string_view airlineHtml)
{
    body += "<td>";
    if (!badgeFile.empty()) {
        body += "<img src=\"../css/images/";
        body += badgeFile;
        body += "\" alt=\"\"/>";
    }
    body += "<span class=\"tdhbh\">";
    body += EscapeHtml(flightNo);
    body += "</span><br><span class=\"tdhkgs\">";
    body += airlineHtml;
    body += "</span></td>";
}

void AppendAircraftCell(std::string& body, std::string_view code)
{
    body += "<td><span class=\"tdjx\">";
    body += EscapeHtml(AircraftName(code));
    body += "</span></td>";
}

void AppendTimeCell(std::string& body, std::string_view time, std::string_view airport)
{
    body += "<td><span class=\"tdcfsj\">";
    body += EscapeHtml(time);
    body += "</span><br><span class=\"tdcfjc\">";
    body += EscapeHtml(airport);
    body += "</span></td>";
}

const char* const kNextDayMark = "<sup class=\"nextday\" title=\"次日到达\">+1</sup>";

std::optional<int> ClockMinutes(std::string_view time)
{
    std::string digits;
    size_t colon = std::string_view::npos;
    // A second colon, or any character other than a digit or colon, rejects the text.
    for (size_t i = 0; i < time.size(); ++i) {
        const char c = time[i];
        if (c >= '0' && c <= '9')
            digits += c;
        else if (c == ':' && colon == std::string_view::npos)
            colon = i;
        else
            return std::nullopt;
    }
    // Two digits of minutes, after the colon or as the last two of three or four.
    if (colon != std::string_view::npos ? (colon < 1 || colon > 2 || time.size() - colon != 3)
                                        : (digits.size() < 3 || digits.size() > 4))
        return std::nullopt;
    // Either branch leaves at least three digits, so both stoi calls read non-empty digit text.
    // "8:05" gives digits "805", so 8 hours and 5 minutes, which is 485.
    const int hours = std::stoi(digits.substr(0, digits.size() - 2));
    const int minutes = std::stoi(digits.substr(digits.size() - 2));
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

bool ArrivesNextDay(std::string_view depTime, std::string_view arrTime)
{
    const std::optional<int> dep = ClockMinutes(depTime);
    const std::optional<int> arr = ClockMinutes(arrTime);
    // An unreadable time on either side, or equal times, never counts as next day.
    return dep && arr && *arr < *dep;
}

std::string NextDaySortKey(std::string_view arrTime)
{
    // An unreadable time counts as midnight, giving "24:00". "23:30" gives 1410 + 1440 = 2850
    // minutes, which is "47:30"; callers pass only next-day arrivals.
    const int minutes = ClockMinutes(arrTime).value_or(0) + 24 * 60;
    char key[16];
    std::snprintf(key, sizeof key, "%02d:%02d", minutes / 60, minutes % 60);
    return key;
}

void AppendArrivalCell(std::string& body, std::string_view depTime, std::string_view arrTime, std::string_view airport)
{
    if (!ArrivesNextDay(depTime, arrTime)) {
        AppendTimeCell(body, arrTime, airport);
        return;
    }
    // The table sorter reads data-text before the cell's text.
    body += "<td data-text=\"";
    body += NextDaySortKey(arrTime);
    body += EscapeHtml(airport);
    body += "\"><span class=\"tdcfsj\">";
    body += EscapeHtml(arrTime);
    body += "</span>";
    body += kNextDayMark;
    body += "<br><span class=\"tdcfjc\">";
    body += EscapeHtml(airport);
    body += "</span></td>";
}

void AppendPriceCells(std::string& body, const std::string& price, const std::string& fullPrice, std::string_view link,
    std::string_view siteName)
{
    // With no link, the price is plain text and siteName is unused.
    if (link.empty()) {
        body += "<td><span class=\"tdjg\">";
        body += EscapeHtml(price);
        body += "</span>";
    } else {
        body += "<td><a class=\"tdjg\" href=\"";
        body += link;
        body += "\" target=\"_blank\" title=\"在";
        body += EscapeHtml(siteName);
        body += "预订\">";
        body += EscapeHtml(price);
        body += "</a>";
    }
    body += "</td><td><span class=\"tdzk\">";
    body += FormatDiscount(price, fullPrice);
    body += "</span></td>";
}

void KeepLowerPrice(std::string& lowest, std::string_view price)
{
    const std::optional<long> value = PriceValue(price);
    // A lowest that is kNoPrice is replaced by any sound price. The new value is written from the
    // parsed number, so lowest holds digits only.
    if (value && (lowest == kNoPrice || *value < PriceValue(lowest).value_or(0)))
        lowest = std::to_string(*value);
}
