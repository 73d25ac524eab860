// SPDX-License-Identifier: GPL-3.0-or-later
// 四川航空: a server-generated list in which each flight's lowest-price cell
// has a numbered id. Its first child carries the flight as one value string
// (fields separated by "~" or blanks) and the cell's text is the price. The
// page numbers the cells ctl01 to ctl09 only, so at most nine flights are read.
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/pattern.h"
#include "platform/text_ops.h"
#include "platform/variant.h"

#include <algorithm>
#include <array>

namespace {

const char kSite[] = "四川航空";

const std::array<std::string, 9>& PriceCellIds()
{
    static const std::array<std::string, 9> ids = [] {
        std::array<std::string, 9> out;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = "ctl00_HomeMasterContentPlaceHolder_rptAirlineList_ctl00_rptFlightList_ctl0"
                + std::to_string(i + 1) + "_tdMin";
        return out;
    }();
    return ids;
}

bool IsPriceCell(const HtmlElement& td)
{
    const std::string id = VariantToText(td.GetAttribute("id"));
    const auto& ids = PriceCellIds();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

constexpr size_t kFlightPiece = 1;
constexpr size_t kPlanePiece = 6;
constexpr size_t kDepartPiece = 8;
constexpr size_t kArrivePiece = 10;

// "08:00:00" without its seconds.
std::string WithoutSeconds(const std::string& time) { return txt::Left(time, static_cast<int>(time.size()) - 3); }

void ReadPriceCell(CParserWorker& worker, const HtmlElement& td)
{
    const HtmlElementCollection children = td.Children();
    if (children.Length() == 0)
        return;
    std::string value;
    try {
        value = VariantChangeToText(children.Item(0).GetAttribute("value"));
    } catch (const VariantConversionError&) {
        // A cell without a readable value is skipped; ending the run here
        // would lose every later flight of the page.
        return;
    }
    if (value.empty())
        return;
    txt::Replace(value, " ", "~");
    const std::vector<std::string> pieces = SplitByPattern(value, "~");
    if (pieces.size() <= kArrivePiece)
        return;

    CTicketInfo offer = NewStampedOffer(worker);
    offer.m_strCompany = kSite;
    offer.m_strFlightNo = pieces[kFlightPiece];
    offer.m_strPlaneType = pieces[kPlanePiece];
    offer.m_strDepTime = WithoutSeconds(pieces[kDepartPiece]);
    offer.m_strArrTime = WithoutSeconds(pieces[kArrivePiece]);
    offer.m_strPrice = td.OuterText();
    // Unlike the usual test, a price of "0" is not refused here.
    if (!offer.m_strFlightNo.empty() && !offer.m_strCompany.empty() && !offer.m_strPlaneType.empty()
        && !offer.m_strDepTime.empty() && !offer.m_strArrTime.empty() && !offer.m_strPrice.empty())
        AppendOffer(*worker.m_pSearch, offer);
}

} // namespace

void ParseSichuan(CParserWorker& worker)
{
    RunParser(worker, kSite, [&worker] {
        auto document = worker.GetHtmlDocument();
        if (!document)
            return;
        // The site's own words for a route without flights.
        NoteNoFlights(worker, *document, { "很抱歉，没有找到符合条件的航班" });
        for (HtmlElement td : document->GetElementsByTagName("TD")) {
            if (td && IsPriceCell(td))
                ReadPriceCell(worker, td);
        }
    });
}
