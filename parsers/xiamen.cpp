// SPDX-License-Identifier: GPL-3.0-or-later
// 厦门航空: the site answers in two layouts. In the row layout the flights are
// rows of the "tr11" block; in the table layout each fare is a small table with
// the labels "优惠票价", "原票价" and "最低折扣". The row layout is tried first;
// the table layout, which repeats a flight once per fare, keeps the cheapest.
#include "parsers/found_list.h"
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/text_ops.h"

namespace {

const char kSite[] = "厦门航空";

// Where the fields are among a flight's cells.
struct CCellLayout {
    long m_nFlight;
    long m_nTimes;
    long m_nPlane;
    long m_nFare;
};
constexpr CCellLayout kRowCells = { 1, 3, 4, 6 };
constexpr CCellLayout kTableCells = { 0, 2, 3, 5 };
// Fewer cells than this leave the offer empty (company and request fields only).
constexpr long kMinReadCells = 9;

// "优惠票价1,130" gives 1130.
std::string FareFromText(const std::string& text)
{
    static const std::string label = "优惠票价";
    const int at = txt::Find(text, label);
    // Without the label, the text from byte 7 on.
    std::string price = txt::Mid(text, at + static_cast<int>(label.size()));
    txt::Replace(price, ",", "");
    return price;
}

void FillFromCells(CTicketInfo& offer, const HtmlElementCollection& cells, const CCellLayout& layout)
{
    if (cells.Length() < kMinReadCells)
        return;
    if (HtmlElement cell = cells.Item(layout.m_nFlight))
        offer.m_strFlightNo = cell.OuterText();
    if (HtmlElement cell = cells.Item(layout.m_nTimes)) {
        // Departure, a two-byte line break, arrival.
        const std::string times = cell.OuterText();
        offer.m_strDepTime = txt::Left(times, 5);
        offer.m_strArrTime = txt::Mid(times, 7, 5);
    }
    if (HtmlElement cell = cells.Item(layout.m_nPlane)) {
        offer.m_strPlaneType = cell.OuterText();
        txt::Replace(offer.m_strPlaneType, "无经停", "");
        txt::Replace(offer.m_strPlaneType, "(1)", "");
    }
    if (HtmlElement cell = cells.Item(layout.m_nFare))
        offer.m_strPrice = FareFromText(cell.OuterText());
}

CTicketInfo NewXiamenOffer(CParserWorker& worker)
{
    CTicketInfo offer = NewStampedOffer(worker);
    offer.m_strCompany = kSite;
    return offer;
}

void ReadRowLayout(CParserWorker& worker, const HtmlDocument& document, CFoundList& found)
{
    const HtmlElement block = document.GetElementById("tr11");
    // The site's apology for a route without flights sits in the same block.
    if (!block || txt::Find(block.OuterText(), "非常抱歉") >= 0)
        return;
    for (HtmlElement row : block.GetElementsByTagName("TR")) {
        if (!row)
            continue;
        const HtmlElementCollection cells = row.GetElementsByTagName("TD");
        if (cells.Length() < 6)
            continue;
        CTicketInfo offer = NewXiamenOffer(worker);
        FillFromCells(offer, cells, kRowCells);
        found.push_back(offer);
    }
}

void ReadTableLayout(CParserWorker& worker, const HtmlDocument& document, CFoundList& found)
{
    for (HtmlElement table : document.GetElementsByTagName("TABLE")) {
        if (!table)
            continue;
        const HtmlElementCollection cells = table.GetElementsByTagName("TD");
        // A fare table is small; larger tables are the page around it.
        if (cells.Length() > 10)
            continue;
        const std::string text = table.OuterText();
        if (txt::Find(text, "优惠票价") < 0 || txt::Find(text, "原票价") < 0 || txt::Find(text, "最低折扣") < 0)
            continue;
        CTicketInfo offer = NewXiamenOffer(worker);
        FillFromCells(offer, cells, kTableCells);
        MergeCheapestPerFlight(found, offer);
    }
}

} // namespace

void ParseXiamen(CParserWorker& worker)
{
    RunParser(worker, kSite, [&worker] {
        auto document = worker.GetHtmlDocument();
        if (!document)
            return;
        // The site's own words for a route without flights.
        NoteNoFlights(
            worker, *document, { "非常抱歉，您查询的航线当日没有航班或已售完", "非常抱歉，您查询的航线暂无航班" });
        // Every qualifying row or table gives an offer, complete or not.
        CFoundList found;
        ReadRowLayout(worker, *document, found);
        if (found.empty())
            ReadTableLayout(worker, *document, found);
        PublishFoundList(worker, found);
    });
}
