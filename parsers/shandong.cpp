// SPDX-License-Identifier: GPL-3.0-or-later
// 山东航空: every fare of every flight is a radio input named "select0" whose
// value holds the whole fare record, fields separated by "|" or ",". The page
// lists each flight once per fare class, so only the cheapest fare of each
// flight number is kept.
#include "parsers/found_list.h"
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"
#include "platform/pattern.h"
#include "platform/text_ops.h"
#include "platform/variant.h"

namespace {

const char kSite[] = "山东航空";

// Positions in the fare record; a shorter record is not a fare.
constexpr size_t kAirlinePiece = 0;
constexpr size_t kNumberPiece = 1;
constexpr size_t kDepartPiece = 5;
constexpr size_t kArrivePiece = 6;
constexpr size_t kPlanePiece = 7;
constexpr size_t kPricePiece = 25;
constexpr size_t kMinPieces = 26;
// "2009-06-27 08:30": the time starts after the date and its blank.
constexpr int kTimeOffset = 11;

void CollectFares(CParserWorker& worker, CFoundList& found)
{
    auto document = worker.GetHtmlDocument();
    if (!document)
        return;
    // The site's own words for a route without flights.
    NoteNoFlights(worker, *document, { "对不起，您查询的航线当日没有可供销售的航班" });
    for (HtmlElement input : document->GetElementsByTagName("INPUT")) {
        if (!input || VariantToText(input.GetAttribute("name")) != "select0")
            continue;
        std::string value = VariantToText(input.GetAttribute("value"));
        if (value.empty())
            continue;
        txt::Replace(value, "|", ",");
        const std::vector<std::string> pieces = SplitByPattern(value, ",");
        if (pieces.size() < kMinPieces)
            continue;

        CTicketInfo offer = NewStampedOffer(worker);
        offer.m_strCompany = kSite;
        offer.m_strFlightNo = pieces[kAirlinePiece] + pieces[kNumberPiece];
        offer.m_strDepTime = txt::Mid(pieces[kDepartPiece], kTimeOffset);
        offer.m_strArrTime = txt::Mid(pieces[kArrivePiece], kTimeOffset);
        offer.m_strPlaneType = pieces[kPlanePiece];
        offer.m_strPrice = pieces[kPricePiece];
        txt::Replace(offer.m_strPrice, ".0", "");
        // No field is tested: every fare record is a candidate.
        MergeCheapestPerFlight(found, offer);
    }
}

} // namespace

void ParseShandong(CParserWorker& worker)
{
    RunParser(worker, kSite, [&worker] {
        CFoundList found;
        CollectFares(worker, found);
        PublishFoundList(worker, found);
    });
}
