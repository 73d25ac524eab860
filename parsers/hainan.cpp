// SPDX-License-Identifier: GPL-3.0-or-later
// 海南航空: each flight number stands in a cell of class "zi6" ("航班", line
// break, number); the flight's details, fare row and special fare are
// elements whose ids are formed from the number.
#include "parsers/found_list.h"
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/text_ops.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char kSiteKey[] = "海南航空";
const long kMinDetailCells = 13;
const long kMinFareChildren = 7;

void ReadDetails(CTicketInfo& offer, const HtmlDocument& document)
{
    HtmlElement details = document.GetElementById("showItem2" + offer.m_strFlightNo);
    if (!details)
        return;
    // A later qualifying table overwrites an earlier one.
    for (HtmlElement table : details.GetElementsByTagName("TABLE")) {
        if (!table)
            continue;
        HtmlElementCollection cells = table.GetElementsByTagName("TD");
        if (cells.Length() < kMinDetailCells)
            continue;
        offer.m_strPlaneType = cells.Item(4).OuterText();
        offer.m_strDepTime = cells.Item(7).OuterText();
        offer.m_strArrTime = cells.Item(10).OuterText();
    }
}

// The site writes fares as "980.0"; a text without ".0" is not a fare. Child 6
// overwrites child 4 whenever it holds one, lower or not.
void ReadFareRow(CTicketInfo& offer, const HtmlDocument& document)
{
    HtmlElement row = document.GetElementById("showItem6" + offer.m_strFlightNo);
    if (!row)
        return;
    HtmlElementCollection children = row.Children();
    if (children.Length() < kMinFareChildren)
        return;
    for (long index : { 4L, 6L }) {
        std::string text = children.Item(index).OuterText();
        if (txt::Replace(text, ".0", "") > 0)
            offer.m_strPrice = text;
    }
}

// The special fare only ever lowers a price that was found (a price still at
// "0" is never replaced), as a cheaper class does (IsCheaperClass).
void ReadSpecialFare(CTicketInfo& offer, const HtmlDocument& document)
{
    HtmlElement cell = document.GetElementById("tdSpl_Spl_" + offer.m_strFlightNo);
    if (!cell)
        return;
    std::string text = cell.OuterText();
    if (txt::Replace(text, ".0", "") == 0)
        return;
    txt::Replace(text, "￥", "");
    if (offer.m_strPrice != kNoPrice && IsCheaperClass(text, offer.m_strPrice))
        offer.m_strPrice = text;
}

// A flight whose fares were not found is still appended, with the price "0":
// only emptiness is tested.
bool IsAcceptable(const CTicketInfo& o)
{
    return !o.m_strFlightNo.empty() && !o.m_strCompany.empty() && !o.m_strPlaneType.empty() && !o.m_strDepTime.empty()
        && !o.m_strArrTime.empty() && !o.m_strPrice.empty();
}

} // namespace

void ParseHainan(CParserWorker& worker)
{
    RunParser(worker, kSiteKey, [&worker] {
        std::shared_ptr<HtmlDocument> document = worker.GetHtmlDocument();
        if (!document)
            return;
        // The site's own words for a route without flights.
        NoteNoFlights(worker, *document, { "没有找到符合条件的航班。" });
        std::vector<std::string> flights;
        for (HtmlElement cell : document->GetElementsByTagName("TD")) {
            if (!cell || VariantToText(cell.GetAttribute("classname")) != "zi6")
                continue;
            std::string flight = cell.OuterText();
            txt::Replace(flight, "航班\r\n", "");
            if (std::find(flights.begin(), flights.end(), flight) == flights.end())
                flights.push_back(flight);
        }

        for (const std::string& flight : flights) {
            CTicketInfo offer = NewStampedOffer(worker);
            offer.m_strFlightNo = flight;
            ReadDetails(offer, *document);
            ReadFareRow(offer, *document);
            ReadSpecialFare(offer, *document);
            if (IsAcceptable(offer))
                AppendOffer(*worker.m_pSearch, offer);
        }
    });
}
