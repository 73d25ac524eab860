// SPDX-License-Identifier: GPL-3.0-or-later
// 吉祥航空: the availability table sits in the form "form1"; flight rows are
// rows 3, 5, 7 ... (the rows between them hold the fare details), and a
// flight's fares are comma-separated records in the values of the INPUTs of
// its sixth cell, the eleventh field being the price.
#include "parsers/found_list.h"
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/pattern.h"
#include "platform/text_ops.h"

#include <string>
#include <vector>

namespace {

const char kSiteKey[] = "吉祥航空";
const long kFirstFlightRow = 3;
const long kMinCells = 6;
const size_t kPriceField = 10;

void ReadCell(const HtmlElementCollection& cells, long index, std::string& field)
{
    HtmlElement cell = cells.Item(index);
    if (cell)
        field = cell.OuterText();
}

// The cheapest class (IsCheaperClass), the earlier one kept among equals. A fare
// record with an empty price field says nothing about the price and is
// passed over; taking it would leave a price that no later fare replaces.
void ReadLowestFare(CTicketInfo& offer, const HtmlElement& fareCell)
{
    for (HtmlElement input : fareCell.GetElementsByTagName("INPUT")) {
        if (!input)
            continue;
        std::vector<std::string> fields = SplitByPattern(VariantToText(input.GetAttribute("value")), ",");
        if (fields.size() <= kPriceField + 1)
            continue;
        const std::string& price = fields[kPriceField];
        if (price.empty())
            continue;
        if (offer.m_strPrice == "0")
            offer.m_strPrice = price;
        if (IsCheaperClass(price, offer.m_strPrice))
            offer.m_strPrice = price;
    }
}

// A flight row without any readable fare keeps the price "0" and is still
// appended: only emptiness is tested here.
bool IsAcceptable(const CTicketInfo& o)
{
    return !o.m_strFlightNo.empty() && !o.m_strCompany.empty() && !o.m_strPlaneType.empty() && !o.m_strDepTime.empty()
        && !o.m_strArrTime.empty() && !o.m_strPrice.empty() && !o.m_strDepPlace.empty() && !o.m_strArrPlace.empty();
}

} // namespace

void ParseJuneyao(CParserWorker& worker)
{
    RunParser(worker, kSiteKey, [&worker] {
        std::shared_ptr<HtmlDocument> document = worker.GetHtmlDocument();
        if (!document)
            return;
        // The site's own words for a route without flights.
        NoteNoFlights(worker, *document, { "对不起，没有查询到符合条件的航班" });
        for (HtmlElement form : document->Forms()) {
            if (!form || VariantToText(form.GetAttribute("name")) != "form1")
                continue;
            HtmlElementCollection rows = form.GetElementsByTagName("TR");
            for (long r = kFirstFlightRow; r < rows.Length(); r += 2) {
                HtmlElement row = rows.Item(r);
                if (!row)
                    continue;
                HtmlElementCollection cells = row.Children();
                if (cells.Length() < kMinCells)
                    continue;
                // Places are the request's cities (the stamp); the page does not name them.
                CTicketInfo offer = NewStampedOffer(worker);
                ReadCell(cells, 0, offer.m_strFlightNo);
                ReadCell(cells, 1, offer.m_strPlaneType);
                ReadCell(cells, 2, offer.m_strDepTime);
                ReadCell(cells, 3, offer.m_strArrTime);
                HtmlElement fareCell = cells.Item(5);
                if (fareCell)
                    ReadLowestFare(offer, fareCell);
                if (IsAcceptable(offer))
                    AppendOffer(*worker.m_pSearch, offer);
            }
        }
    });
}
