// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer_cells.h"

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
