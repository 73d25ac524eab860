// SPDX-License-Identifier: GPL-3.0-or-later
// 携程 shows the day's flights in one server-generated grid, one row per
// flight. An agent sells many airlines' seats, so the airline comes from the
// page and the offer is counted under the agent, not under the airline.
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/text_ops.h"

namespace {

const char kSiteKey[] = "携程";
const char kGridId[] = "ctl00_MainContentPlaceHolder_FlightListUserControl_FlightsGridView";
const char kLineBreak[] = "\r\n";
const char kDiscountMark[] = "折";
const char kFullFareRemark[] = "全价";

// Splits a two-line cell at its first line break; the fields keep their
// stamped values when the cell has no break. Everything after the first break
// (further lines included) goes into `after`, as the site's grid is read.
void SplitAtFirstBreak(const std::string& text, std::string& before, std::string& after)
{
    int nBreak = txt::Find(text, kLineBreak);
    if (nBreak < 0)
        return;
    before = txt::Left(text, nBreak);
    after = txt::Mid(text, nBreak + 2);
}

// Cell 5 holds the full fare over a line of further text.
void ReadFullFareCell(const std::string& text, CTicketInfo& offer)
{
    int nBreak = txt::Find(text, kLineBreak);
    if (text.size() <= 3 || nBreak < 0)
        return;
    offer.m_strRemark = kFullFareRemark;
    offer.m_strPrice = txt::Left(text, nBreak);
}

// Cell 6 holds a discounted fare as "7.5折850" over a line of further text;
// when present it wins over the full fare of cell 5.
void ReadDiscountCell(const std::string& text, CTicketInfo& offer)
{
    int nMark = txt::Find(text, kDiscountMark);
    int nBreak = txt::Find(text, kLineBreak);
    if (text.size() <= 3 || nMark < 0 || nBreak < 0)
        return;
    const int nFareStart = nMark + static_cast<int>(sizeof(kDiscountMark) - 1);
    offer.m_strRemark = txt::Left(text, nMark);
    offer.m_strPrice = txt::Mid(text, nFareStart, nBreak - nFareStart);
}

bool IsCompleteAgentOffer(const CTicketInfo& offer)
{
    return IsCompleteOffer(offer) && !offer.m_strDepPlace.empty() && !offer.m_strArrPlace.empty();
}

void ReadGrid(CParserWorker& worker)
{
    std::shared_ptr<HtmlDocument> pDocument = worker.GetHtmlDocument();
    if (!pDocument)
        return;
    // The site's own words for a route without flights.
    NoteNoFlights(worker, *pDocument, { "对不起，您查询的日期没有直飞航班" });
    HtmlElement grid = pDocument->GetElementById(kGridId);
    if (!grid)
        return;
    HtmlElementCollection rows = grid.GetElementsByTagName("TR");
    const long nRows = rows.Length();
    // Row 0 is the grid's heading, even when it looks like a flight.
    for (long i = 1; i < nRows; ++i) {
        HtmlElement row = rows.Item(i);
        if (!row)
            continue;
        HtmlElementCollection cells = row.Children();
        const long nCells = cells.Length();
        if (nCells < 6)
            continue;

        CTicketInfo offer = NewStampedOffer(worker);
        offer.m_strCompany = kSiteKey;
        offer.m_strAgent = kSiteKey;
        auto cellText = [&cells](long index) {
            HtmlElement cell = cells.Item(index);
            return cell ? cell.OuterText() : std::string();
        };
        SplitAtFirstBreak(cellText(0), offer.m_strCompany, offer.m_strFlightNo);
        SplitAtFirstBreak(cellText(1), offer.m_strDepPlace, offer.m_strArrPlace);
        SplitAtFirstBreak(cellText(2), offer.m_strDepTime, offer.m_strArrTime);
        if (HtmlElement plane = cells.Item(3))
            offer.m_strPlaneType = plane.OuterText();
        ReadFullFareCell(cellText(5), offer);
        if (nCells > 6)
            ReadDiscountCell(cellText(6), offer);

        if (IsCompleteAgentOffer(offer))
            AppendOffer(*worker.m_pSearch, offer);
    }
}

} // namespace

void ParseCtrip(CParserWorker& worker)
{
    RunParser(worker, kSiteKey, [&worker] { ReadGrid(worker); });
}
