// SPDX-License-Identifier: GPL-3.0-or-later
// 深圳航空: each flight is a table of its own, "tableFlightInfo00" to
// "tableFlightInfo09". The texts of its marked elements are gathered into one
// comma-separated line (times, flight number, price) and read by position.
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/pattern.h"
#include "platform/text_ops.h"
#include "platform/variant.h"

namespace {

const char kSite[] = "深圳航空";

// Exactly "tableFlightInfo00" to "tableFlightInfo09": an eleventh table is not read.
bool IsFlightTableId(const std::string& id)
{
    static const std::string prefix = "tableFlightInfo0";
    return id.size() == prefix.size() + 1 && id.compare(0, prefix.size(), prefix) == 0 && id.back() >= '0'
        && id.back() <= '9';
}

std::string ClassOf(const HtmlElement& element) { return VariantToText(element.GetAttribute("classname")); }

// Times ("起飞:" and "到达:" cells), flight number, then the price: the "yt"
// fare with its ".0" when there is one, else the table's online price label.
std::string AssembleLine(const HtmlElement& table, const std::string& number)
{
    std::string line;
    for (HtmlElement td : table.GetElementsByTagName("TD")) {
        if (td && ClassOf(td) == "sy")
            line += td.OuterText() + ",";
    }
    bool priced = false;
    for (HtmlElement span : table.GetElementsByTagName("SPAN")) {
        if (!span)
            continue;
        const std::string cls = ClassOf(span);
        if (cls == "sy") {
            line += span.OuterText() + ",";
        } else if (cls == "yt") {
            std::string text = span.OuterText();
            if (txt::Find(text, ".0") >= 0) {
                txt::Replace(text, ".0", "");
                line += text;
                priced = true;
            }
        }
    }
    if (!priced) {
        const std::string labelId = "Price" + number + "0online";
        for (HtmlElement label : table.GetElementsByTagName("LABEL")) {
            if (label && VariantToText(label.GetAttribute("id")) == labelId)
                line += label.OuterText();
        }
    }
    txt::Replace(line, "起飞:", "");
    txt::Replace(line, "到达:", "");
    txt::Replace(line, "￥", "");
    return line;
}

void ReadFlightTable(CParserWorker& worker, const HtmlElement& table, const std::string& id)
{
    CTicketInfo offer = NewStampedOffer(worker);
    offer.m_strCompany = kSite;
    const std::vector<std::string> pieces = SplitByPattern(AssembleLine(table, txt::Right(id, 2)), ",");
    if (pieces.size() >= 4) {
        offer.m_strDepTime = pieces[0];
        offer.m_strArrTime = pieces[1];
        offer.m_strFlightNo = pieces[2];
        offer.m_strPrice = pieces[3];
    }
    // The site shows no aircraft, and a price of "0" counts as a price here.
    if (!offer.m_strFlightNo.empty() && !offer.m_strCompany.empty() && !offer.m_strDepTime.empty()
        && !offer.m_strArrTime.empty() && !offer.m_strPrice.empty())
        AppendOffer(*worker.m_pSearch, offer);
}

} // namespace

void ParseShenzhen(CParserWorker& worker)
{
    RunParser(worker, kSite, [&worker] {
        auto document = worker.GetHtmlDocument();
        if (!document)
            return;
        // The site's own words for a route without flights.
        NoteNoFlights(worker, *document, { "对不起，该航线当日没有可预订的航班", "对不起，没有查询到符合条件的航班" });
        for (HtmlElement table : document->GetElementsByTagName("TABLE")) {
            if (!table)
                continue;
            const std::string id = VariantToText(table.GetAttribute("id"));
            if (IsFlightTableId(id))
                ReadFlightTable(worker, table, id);
        }
    });
}
