// SPDX-License-Identifier: GPL-3.0-or-later
// 东方航空: each flight is a block (a TABLE of class "login_border") whose radio
// buttons encode the flight in their markup and whose cells carry the fares;
// the aircraft sits in a detail row elsewhere in the page. Economy blocks and
// member-fare blocks (如意行) are read in two passes; a member fare replaces
// the economy fare of its flight and moves that flight to the end.
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/pattern.h"
#include "platform/text_ops.h"

#include <string>
#include <utility>
#include <vector>

namespace {

const char kSiteKey[] = "东方航空";
const char kDefaultPlane[] = "A320";
const char kMemberLabel[] = "会员价：";
const char kListLabel[] = "原价：";

bool Contains(const std::string& text, const char* what) { return txt::Find(text, what) >= 0; }

// Every TD of the document with its text, read once: each block looks its
// aircraft up among all of them.
struct CellText {
    HtmlElement cell;
    std::string text;
};

// The flight number and times from the radio buttons' markup, pieces 2, 5
// and 6 of the markup split at "/" and "|"; a later button overwrites.
// Returns false for a block without buttons.
bool ReadFlightFields(CTicketInfo& offer, const HtmlElement& block)
{
    HtmlElementCollection inputs = block.GetElementsByTagName("INPUT");
    if (inputs.Length() == 0)
        return false;
    for (HtmlElement input : inputs) {
        if (!input)
            continue;
        std::string markup = input.OuterHtml();
        txt::Replace(markup, "|", "/");
        std::vector<std::string> pieces = SplitByPattern(markup, "/");
        if (pieces.size() < 8)
            continue;
        offer.m_strFlightNo = pieces[2];
        offer.m_strDepTime = pieces[5];
        offer.m_strArrTime = pieces[6];
        // "8:30" -> "08:30"
        if (offer.m_strDepTime.size() == 4)
            txt::Insert(offer.m_strDepTime, 0, "0");
        if (offer.m_strArrTime.size() == 4)
            txt::Insert(offer.m_strArrTime, 0, "0");
    }
    return true;
}

std::string FareWithout(std::string text, const char* label)
{
    txt::Replace(text, label, "");
    txt::Replace(text, "元", "");
    txt::Replace(text, " ", "");
    return text;
}

// A cell with exactly one of the two labels sets the price; the last such
// cell wins. The member pass reads member-price cells only.
void ReadFare(CTicketInfo& offer, const HtmlElement& block, bool memberOnly)
{
    for (HtmlElement cell : block.GetElementsByTagName("TD")) {
        if (!cell)
            continue;
        std::string text = cell.OuterText();
        bool member = Contains(text, kMemberLabel);
        bool list = Contains(text, kListLabel);
        if (member && !list)
            offer.m_strPrice = FareWithout(text, kMemberLabel);
        else if (list && !member && !memberOnly)
            offer.m_strPrice = FareWithout(text, kListLabel);
    }
}

void ReadPlane(CTicketInfo& offer, const std::vector<CellText>& cells)
{
    const std::string key = "东航:" + offer.m_strFlightNo;
    for (const CellText& c : cells) {
        if (c.text != key)
            continue;
        HtmlElementCollection siblings = c.cell.ParentElement().Children();
        if (siblings.Length() < 5)
            continue;
        HtmlElement planeCell = siblings.Item(4);
        if (!planeCell)
            continue;
        offer.m_strPlaneType = planeCell.OuterText();
        txt::Replace(offer.m_strPlaneType, "机型:", "");
    }
}

void ScanBlocks(CParserWorker& worker, const HtmlElementCollection& tables, const std::vector<CellText>& cells,
    bool memberPass, std::vector<CTicketInfo>& kept)
{
    for (HtmlElement table : tables) {
        if (!table || VariantToText(table.GetAttribute("classname")) != "login_border")
            continue;
        std::string text = table.OuterText();
        bool wanted = memberPass ? Contains(text, "如意行") && Contains(text, "会员价") : Contains(text, "经济舱");
        if (!wanted)
            continue;
        CTicketInfo offer = NewStampedOffer(worker);
        offer.m_strPlaneType = kDefaultPlane;
        if (!ReadFlightFields(offer, table))
            continue;
        ReadFare(offer, table, memberPass);
        ReadPlane(offer, cells);
        if (IsCompleteOffer(offer))
            kept.push_back(offer);
    }
}

} // namespace

void ParseEastern(CParserWorker& worker)
{
    RunParser(worker, kSiteKey, [&worker] {
        std::shared_ptr<HtmlDocument> document = worker.GetHtmlDocument();
        if (!document)
            return;
        // The site's own words for a route without flights.
        NoteNoFlights(worker, *document, { "对不起，没有找到符合条件的航班" });
        std::vector<CTicketInfo> ordinary;
        std::vector<CTicketInfo> members;
        // A failure while scanning keeps what both lists hold so far: they are
        // still merged and appended.
        RunParserPart(kSiteKey, [&] {
            std::vector<CellText> cells;
            for (HtmlElement cell : document->GetElementsByTagName("TD"))
                if (cell)
                    cells.push_back({ cell, cell.OuterText() });
            HtmlElementCollection tables = document->GetElementsByTagName("TABLE");
            ScanBlocks(worker, tables, cells, false, ordinary);
            ScanBlocks(worker, tables, cells, true, members);
        });

        for (const CTicketInfo& member : members) {
            for (auto it = ordinary.begin(); it != ordinary.end(); ++it) {
                if (it->m_strFlightNo != member.m_strFlightNo)
                    continue;
                CTicketInfo moved = std::move(*it);
                moved.m_strPrice = member.m_strPrice;
                ordinary.erase(it);
                ordinary.push_back(std::move(moved));
                break;
            }
        }
        for (const CTicketInfo& offer : ordinary)
            AppendOffer(*worker.m_pSearch, offer);
    });
}
