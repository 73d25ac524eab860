// SPDX-License-Identifier: GPL-3.0-or-later
// 艺龙 shows every fare as a small table of its own whose cells are marked by
// class names, and lists a flight once per fare. The parser keeps the cheapest
// fare of each flight and publishes the survivors at the end, counted under
// the agent.
#include "parsers/found_list.h"
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/text_ops.h"
#include "platform/variant.h"

namespace {

const char kSiteKey[] = "艺龙";
const char kFlightTableClass[] = "bordertop4 taL borderbottom3";
const char kLineBreak[] = "\r\n";
const char kYuanSign[] = "￥";
const char kNextDay[] = "(+1天)";

std::string WithoutAll(std::string text, const char* what)
{
    txt::Replace(text, what, "");
    return text;
}

// A two-line cell fills its fields only when it really has two lines.
bool SplitAtFirstBreak(const std::string& text, std::string& before, std::string& after)
{
    int nBreak = txt::Find(text, kLineBreak);
    if (nBreak < 0)
        return false;
    before = txt::Left(text, nBreak);
    after = WithoutAll(txt::Mid(text, nBreak + 2), kLineBreak);
    return true;
}

std::string FareFromText(std::string text)
{
    // A leading two-byte character is the currency sign, whichever one the page uses.
    if (!text.empty() && (static_cast<unsigned char>(text[0]) & 0x80))
        text = txt::Mid(text, 2);
    txt::Replace(text, kLineBreak, "");
    txt::Replace(text, kYuanSign, "");
    // "1,130" would compare as 1 when the cheapest fare is kept.
    txt::Replace(text, ",", "");
    return text;
}

// Fills the offer from one marked cell; other classes leave it unchanged.
void ReadCell(const std::string& cls, const HtmlElement& cell, CTicketInfo& offer)
{
    if (cls == "airlist_price") {
        offer.m_strPrice = FareFromText(cell.OuterText());
    } else if (cls == "airlist_time") {
        if (SplitAtFirstBreak(cell.OuterText(), offer.m_strDepTime, offer.m_strArrTime))
            txt::Replace(offer.m_strArrTime, kNextDay, "");
    } else if (cls == "airlist_airport") {
        SplitAtFirstBreak(cell.OuterText(), offer.m_strDepPlace, offer.m_strArrPlace);
    } else if (cls == "airlist_airline") {
        SplitAtFirstBreak(cell.OuterText(), offer.m_strCompany, offer.m_strFlightNo);
    } else if (cls == "airlist_plane") {
        offer.m_strPlaneType = WithoutAll(cell.OuterText(), kLineBreak);
    }
}

bool IsCompleteAgentOffer(const CTicketInfo& offer)
{
    return IsCompleteOffer(offer) && !offer.m_strDepPlace.empty() && !offer.m_strArrPlace.empty();
}

void ReadFlightTables(CParserWorker& worker, CFoundList& found)
{
    std::shared_ptr<HtmlDocument> pDocument = worker.GetHtmlDocument();
    if (!pDocument)
        return;
    // The site's own words for a route without flights.
    NoteNoFlights(worker, *pDocument, { "很抱歉，没有找到符合条件的航班" });
    for (HtmlElement table : pDocument->GetElementsByTagName("TABLE")) {
        if (!table || VariantToText(table.GetAttribute("classname")) != kFlightTableClass)
            continue;
        CTicketInfo pending = NewStampedOffer(worker);
        pending.m_strCompany = kSiteKey;
        pending.m_strAgent = kSiteKey;
        // The cells after the one that completes the offer are not read.
        for (HtmlElement cell : table.GetElementsByTagName("TD")) {
            if (!cell)
                continue;
            ReadCell(VariantToText(cell.GetAttribute("classname")), cell, pending);
            if (IsCompleteAgentOffer(pending)) {
                MergeCheapestPerFlight(found, pending);
                break;
            }
        }
    }
}

} // namespace

void ParseElong(CParserWorker& worker)
{
    RunParser(worker, kSiteKey, [&worker] {
        CFoundList found;
        // A failure part-way still publishes what was found before it.
        RunParserPart(kSiteKey, [&] { ReadFlightTables(worker, found); });
        PublishFoundList(worker, found);
    });
}
