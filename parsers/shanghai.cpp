// SPDX-License-Identifier: GPL-3.0-or-later
// 上海航空: one result table ("dtgQuery"), a header row and one row per flight.
// The price cell mixes a discount, Chinese words and the price, so it is
// cleaned to its ASCII figures before the price is chosen.
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/pattern.h"
#include "platform/text_ops.h"

#include <string>
#include <vector>

namespace {

const char kSiteKey[] = "上海航空";
const int kMinCells = 12;

void ReadCell(const HtmlElementCollection& cells, long index, std::string& field)
{
    HtmlElement cell = cells.Item(index);
    if (cell)
        field = cell.OuterText();
}

// The header's fare cell reads like "全价(￥1130)"; the sign is two bytes.
std::string FullPriceFromHeader(const std::string& text)
{
    int sign = txt::Find(text, "￥");
    int close = txt::Find(text, ")");
    return txt::Mid(text, sign + 2, close - 2 - sign);
}

bool HasLineBreak(const std::string& text)
{
    return text.find('\r') != std::string::npos || text.find('\n') != std::string::npos;
}

// The price cell's text to the offer's price. A leading figure below 10 is a
// discount ("9.5折" over "830"), so the next figure is the price.
std::string ShanghaiPriceFromCell(std::string text)
{
    txt::Replace(text, "￥", "");
    txt::Replace(text, " ", "");
    std::vector<std::string> parts = SplitByPattern(ReplaceByPattern(text, "[^!-~]"), " +");
    if (parts.size() >= 2)
        return txt::Atof(parts[0]) < 10.0 ? parts[1] : parts[0];
    // A single figure with words on a line of their own ("1130", line break,
    // "全价") is that figure; words written straight after the figure stay in
    // the price as they always did.
    if (parts.size() == 1 && HasLineBreak(text))
        return parts[0];
    return text;
}

} // namespace

void ParseShanghai(CParserWorker& worker)
{
    RunParser(worker, kSiteKey, [&worker] {
        std::string fullPrice = "0";
        std::shared_ptr<HtmlDocument> document = worker.GetHtmlDocument();
        if (!document)
            return;
        // The site's own words for a route without flights.
        NoteNoFlights(worker, *document, { "没有符合条件的航班。" });
        HtmlElement table = document->GetElementById("dtgQuery");
        if (!table)
            return;
        HtmlElementCollection rows = table.GetElementsByTagName("TR");
        if (rows.Length() == 0)
            return;

        HtmlElementCollection header = rows.Item(0).GetElementsByTagName("TD");
        if (header.Length() >= kMinCells) {
            HtmlElement cell = header.Item(10);
            if (cell)
                fullPrice = FullPriceFromHeader(cell.OuterText());
        }

        for (long i = 1; i < rows.Length(); ++i) {
            HtmlElement row = rows.Item(i);
            if (!row)
                continue;
            HtmlElementCollection cells = row.GetElementsByTagName("TD");
            if (cells.Length() < kMinCells)
                continue;
            CTicketInfo offer = NewStampedOffer(worker);
            ReadCell(cells, 1, offer.m_strFlightNo);
            ReadCell(cells, 2, offer.m_strDepPlace);
            ReadCell(cells, 3, offer.m_strArrPlace);
            ReadCell(cells, 4, offer.m_strDepTime);
            ReadCell(cells, 5, offer.m_strArrTime);
            ReadCell(cells, 6, offer.m_strPlaneType);
            txt::Replace(offer.m_strFlightNo, "*", "");

            HtmlElement priceCell = cells.Item(11);
            offer.m_strPrice = priceCell ? ShanghaiPriceFromCell(priceCell.OuterText()) : fullPrice;

            if (!offer.m_strDepPlace.empty() && !offer.m_strArrPlace.empty())
                AppendIfComplete(worker, offer);
        }
    });
}
