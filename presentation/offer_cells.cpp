// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer_cells.h"

#include <cstdio>

#include "platform/settings.h"
#include "platform/site_registry.h"
#include "platform/text_ops.h"
#include "records/price_rule.h"
#include "records/records.h"
#include "records/timetable.h"
#include "requests/url_encode.h"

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

const char* AirlineOfShortName(std::string_view company)
{
    const SiteInfo* airline = FindAirlineByShortName(company);
    return airline ? airline->m_szKey : nullptr;
}

bool IsAirlineName(std::string_view company)
{
    const SiteInfo* site = FindSite(company);
    return site != nullptr && !site->IsAgent();
}

std::string BookingLink(std::string_view who, std::string_view depCode, std::string_view arrCode,
    std::string_view depPlace, std::string_view arrPlace, std::string_view date)
{
    // Codes and date go in unencoded, as the redirect expects; escaping keeps
    // a hostile value from leaving the attribute.
    std::string link = EscapeHtml(Setting("home_site"));
    link += "/goair/goair.php?company=";
    link += UrlEncode(who);
    link += "&from=";
    link += EscapeHtml(depCode);
    link += "&to=";
    link += EscapeHtml(arrCode);
    link += "&fromcity=";
    link += UrlEncode(depPlace);
    link += "&tocity=";
    link += UrlEncode(arrPlace);
    link += "&startdate=";
    link += EscapeHtml(date);
    return link;
}

std::string TicketsBodyStart(long offers) { return "<TBODY id=\"tickets\" value=\"" + std::to_string(offers) + "\">"; }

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
    return dep && arr && *arr < *dep;
}

std::string NextDaySortKey(std::string_view arrTime)
{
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

void AppendPriceCells(std::string& body, const std::string& price, const std::string& fullPrice)
{
    body += "<td><span class=\"tdjg\">";
    body += EscapeHtml(price);
    body += "</span></td><td><span class=\"tdzk\">";
    body += FormatDiscount(price, fullPrice);
    body += "</span></td>";
}

void KeepLowerPrice(std::string& lowest, std::string_view price)
{
    const std::optional<long> value = PriceValue(price);
    if (value && (lowest == kNoPrice || *value < PriceValue(lowest).value_or(0)))
        lowest = std::to_string(*value);
}
