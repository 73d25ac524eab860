// SPDX-License-Identifier: GPL-3.0-or-later
#include "result_pages.h"

#include "compare_page.h"
#include "page_templates.h"

#include "platform/file_io.h"
#include "platform/gbk.h"
#include "platform/settings.h"
#include "platform/site_registry.h"
#include "platform/text_ops.h"
#include "records/price_rule.h"
#include "requests/url_encode.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <map>
#include <mutex>

namespace {

std::mutex g_warningLock;
PageWarningHandler g_warningHandler;

// Only sound prices count: a record read from a file may hold anything in its
// price fields, and "1,130" must not pass for 1.
void UpdateMinPrice(std::string& minPrice, const std::string& price)
{
    const std::string sound = SoundPrice(price);
    if (sound.empty())
        return;
    if (minPrice == "0" || txt::Atol(sound) < txt::Atol(minPrice))
        minPrice = sound;
}

std::string DiscountCell(const std::string& price, const std::string& fullPrice)
{
    return "<td><span class=\"tdzk\">" + FormatDiscount(price, fullPrice) + "</span></td>";
}

std::string BodyStart(long offers) { return "<TBODY id=\"tickets\" value=\"" + std::to_string(offers) + "\">"; }

void AppendAircraftCell(std::string& body, std::string_view code)
{
    body += "<td><span class=\"tdjx\">";
    body += EscapeHtml(AircraftName(code));
    body += "</span></td>";
}

void AppendTimeCell(std::string& body, const std::string& time, const std::string& airport)
{
    body += "<td><span class=\"tdcfsj\">";
    body += EscapeHtml(time);
    body += "</span><br><span class=\"tdcfjc\">";
    body += EscapeHtml(airport);
    body += "</span></td>";
}

} // namespace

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

bool WriteResultPage(const std::string& path, std::initializer_list<std::string_view> parts)
{
    // Through a temporary file renamed over the page: the window may show the
    // page while it is rewritten, and a full disk keeps the last good page.
    CAtomicFile file(path);
    auto failure = [&](const Status& status) {
        // The message ends with the system's reason after the file name.
        const std::string& text = status.Message();
        const size_t colon = text.rfind(": ");
        const std::string reason = colon == std::string::npos ? text : text.substr(colon + 2);
        return CFileError("写入文件 " + GbkFromUtf8(path) + " 时出错: " + reason);
    };
    if (Status opened = file.Open(); !opened) {
        // A full disk is a write that failed, not a folder that cannot take the page.
        if (opened.Code() == StatusCode::NoSpace)
            throw failure(opened);
        return false;
    }
    for (std::string_view part : parts)
        if (Status written = file.Write(Utf8FromGbk(part)); !written)
            throw failure(written);
    if (Status committed = file.Commit(); !committed)
        throw failure(committed);
    return true;
}

void SetPageWarningHandler(PageWarningHandler handler)
{
    std::lock_guard<std::mutex> guard(g_warningLock);
    g_warningHandler = std::move(handler);
}

void ReportPageWarning(const std::string& text)
{
    PageWarningHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_warningLock);
        handler = g_warningHandler;
    }
    if (handler)
        handler(text);
    else
        std::cerr << "Warning: " << Utf8FromGbk(text) << "\n";
}

bool RenderAirlinePage(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search)
{
    if (!cities || !timetable)
        return false;
    long shown = 0;
    for (const CTicketInfo& t : search.m_listTickets)
        if (t.m_strPrice != "0" && t.m_strAgent.empty())
            ++shown;

    std::string body;
    if (shown > 0) {
        body.reserve(static_cast<size_t>(shown) * 700);
        body = BodyStart(search.m_listTickets.GetCount());
        for (const CTicketInfo& t : search.m_listTickets) {
            if (t.m_strPrice == "0" || !t.m_strAgent.empty())
                continue;
            const std::string company = EscapeHtml(t.m_strCompany);
            body += "<tr><td><img src=\"../css/images/";
            body += company;
            body += ".gif\" alt=\"\"/><span class=\"tdhbh\">";
            body += EscapeHtml(t.m_strFlightNo);
            body += "</span><br><span class=\"tdhkgs\">";
            body += company;
            body += "</span></td>";

            std::string plane = t.m_strPlaneType;
            if (plane.empty())
                plane = FindPlaneType(*timetable, t.m_strFlightNo);
            if (plane.empty())
                plane = "733";
            AppendAircraftCell(body, plane);
            AppendTimeCell(body, t.m_strDepTime, AirportText(*cities, t.m_strDepPlace));
            AppendTimeCell(body, t.m_strArrTime, AirportText(*cities, t.m_strArrPlace));

            UpdateMinPrice(search.m_strMinPrice, t.m_strPrice);
            body += "<td><span class=\"tdjg\">";
            body += EscapeHtml(t.m_strPrice);
            body += "</span></td>";
            body += DiscountCell(t.m_strPrice, search.m_strFullPrice);

            if (const SiteInfo* airline = FindSite(t.m_strCompany); airline != nullptr && !airline->IsAgent()) {
                body += "<td><a href=\"";
                body += BookingLink(
                    t.m_strCompany, t.m_strDepCode, t.m_strArrCode, t.m_strDepPlace, t.m_strArrPlace, t.m_strDate);
                body += "\" target=\"_blank\">去官网预订</a><br>Tel:";
                body += airline->m_szPhone;
                body += "</td>";
            }
            body += "</tr>";
        }
        body += "</TBODY>";
    }

    try {
        return WriteResultPage(search.m_strResultFile,
            { pages::kAirlineHead, pages::kAirlineHeader, shown > 0 ? std::string_view(body) : pages::kAirlineEmpty,
                pages::kDataTableStart, pages::kPageTail });
    } catch (const CFileError& e) {
        ReportPageWarning(e.what());
        return false;
    }
}

bool RenderAgentPage(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search)
{
    if (!cities || !timetable)
        return false;
    long shown = 0;
    for (const CTicketInfo& t : search.m_listTickets)
        if (t.m_strPrice != "0" && !t.m_strAgent.empty())
            ++shown;

    std::string body;
    // The latest booking link of each agent site, for the page tail.
    std::map<std::string, std::string> agentLinks;
    if (shown > 0) {
        body.reserve(static_cast<size_t>(shown) * 700);
        body = BodyStart(search.m_listTickets.GetCount());
        for (const CTicketInfo& t : search.m_listTickets) {
            if (t.m_strPrice == "0" || t.m_strAgent.empty())
                continue;
            body += "<tr><td>";
            body += EscapeHtml(t.m_strAgent);
            body += "</td>";

            if (const SiteInfo* airline = FindAirlineByShortName(t.m_strCompany)) {
                body += "<td><img src=\"../css/images/";
                body += airline->m_szBadge;
                body += "\" alt=\"\"/><span class=\"tdhbh\">";
                body += EscapeHtml(t.m_strFlightNo);
                body += "</span><br><span class=\"tdhkgs\">";
                body += airline->m_szKey;
                body += "</span></td>";
            } else {
                body += "<td><span class=\"tdhbh\">";
                body += EscapeHtml(t.m_strFlightNo);
                body += "</span><br><span class=\"tdhkgs\">";
                body += EscapeHtml(t.m_strCompany);
                body += "</span></td>";
            }

            AppendAircraftCell(body, t.m_strPlaneType);
            const std::string depPlace = CleanAgentPlace(t.m_strDepPlace);
            const std::string arrPlace = CleanAgentPlace(t.m_strArrPlace);
            AppendTimeCell(body, t.m_strDepTime, AirportText(*cities, depPlace));
            AppendTimeCell(body, t.m_strArrTime, AirportText(*cities, arrPlace));

            UpdateMinPrice(search.m_strAgentMinPrice, t.m_strPrice);
            body += "<td><span class=\"tdjg\">";
            body += EscapeHtml(t.m_strPrice);
            body += "</span></td>";
            body += DiscountCell(t.m_strPrice, search.m_strFullPrice);

            if (IsAgentSite(t.m_strAgent)) {
                std::string link
                    = BookingLink(t.m_strAgent, t.m_strDepCode, t.m_strArrCode, depPlace, arrPlace, t.m_strDate);
                body += "<td><a href=\"";
                body += link;
                body += "\"target=\"_blank\">预订</a></td>";
                agentLinks[t.m_strAgent] = std::move(link);
            } else {
                body += "<td>-</td>";
            }
            body += "</tr>";
        }
        body += "</TBODY>";
    }

    // The tail's template names the two agents and their telephones itself.
    const std::string tail = pages::AgentPageTail(agentLinks["携程"], agentLinks["艺龙"]);
    try {
        return WriteResultPage(search.m_strAgentFile,
            { pages::kAgentHead, pages::kAgentHeader, shown > 0 ? std::string_view(body) : pages::kAgentEmpty, tail });
    } catch (const CFileError&) {
        return false; // the agent page's write errors are not shown to the user
    }
}

void RenderResultPages(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search)
{
    if (RenderAirlinePage(cities, timetable, search)) {
        RenderAgentPage(cities, timetable, search);
        RenderComparePage(cities, search);
    }
}
