// SPDX-License-Identifier: GPL-3.0-or-later
// 春秋航空: the result page keeps each fare option in the attributes of an
// INPUT named "FLIGHTID1A"; the options of one flight share its flight_no.
// One offer per flight, from its cheapest option.
#include "parsers/found_list.h"
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "parsers/site_parsers.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

const char kSiteKey[] = "春秋航空";

bool IsFareOption(const HtmlElement& input) { return VariantToText(input.GetAttribute("name")) == "FLIGHTID1A"; }

// Every field is taken from the option, so a cheaper option replaces the
// whole offer, not only its price.
void FillFromOption(CTicketInfo& offer, const HtmlElement& input)
{
    offer.m_strFlightNo = VariantToText(input.GetAttribute("flight_no"));
    offer.m_strPrice = VariantToText(input.GetAttribute("price1"));
    offer.m_strDepPlace = VariantToText(input.GetAttribute("FLY_AIRPORT1"));
    offer.m_strArrPlace = VariantToText(input.GetAttribute("ARRIVE_AIRPORT1"));
    offer.m_strDepTime = VariantToText(input.GetAttribute("FLY_TIME1"));
    offer.m_strArrTime = VariantToText(input.GetAttribute("ARRIVE_TIME1"));
    offer.m_strPlaneType = VariantToText(input.GetAttribute("PLANEMODEL1"));
}

} // namespace

void ParseSpring(CParserWorker& worker)
{
    RunParser(worker, kSiteKey, [&worker] {
        std::shared_ptr<HtmlDocument> document = worker.GetHtmlDocument();
        if (!document)
            return;
        // The site's own words for a route without flights.
        NoteNoFlights(worker, *document, { "对不起，您查询的日期没有可预订的航班" });
        HtmlElementCollection inputs = document->GetElementsByTagName("INPUT");
        if (inputs.Length() == 0)
            return;

        // The options of the page, with the flight numbers in order of first appearance.
        std::vector<HtmlElement> options;
        std::vector<std::string> flights;
        for (HtmlElement input : inputs) {
            if (!input || !IsFareOption(input))
                continue;
            options.push_back(input);
            std::string flight = VariantToText(input.GetAttribute("flight_no"));
            if (std::find(flights.begin(), flights.end(), flight) == flights.end())
                flights.push_back(flight);
        }

        for (const std::string& flight : flights) {
            bool found = false;
            CTicketInfo best;
            for (const HtmlElement& option : options) {
                if (VariantToText(option.GetAttribute("flight_no")) != flight)
                    continue;
                std::string price = VariantToText(option.GetAttribute("price1"));
                if (!found) {
                    best = NewStampedOffer(worker);
                    FillFromOption(best, option);
                    found = true;
                } else if (IsCheaperClass(price, best.m_strPrice)) {
                    // Strictly lower: among equal prices the first option in the page wins.
                    FillFromOption(best, option);
                }
            }
            // No acceptance test here: the renderer decides what to show of an
            // option with missing attributes.
            if (found)
                AppendOffer(*worker.m_pSearch, best);
        }
    });
}
