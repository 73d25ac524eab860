// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsers/found_list.h"

#include "parsers/parser_worker.h"
#include "records/price_rule.h"

bool IsCheaperClass(std::string_view candidate, std::string_view current)
{
    const std::optional<long> price = PriceValue(candidate);
    if (!price)
        return false;
    const std::optional<long> now = PriceValue(current);
    // A price PriceValue cannot read leaves now empty, so any readable candidate replaces it;
    // equal prices keep the current fare.
    return !now || *price < *now;
}

void MergeCheapestPerFlight(CFoundList& found, const CTicketInfo& offer)
{
    for (auto it = found.begin(); it != found.end(); ++it) {
        if (it->m_strFlightNo != offer.m_strFlightNo)
            continue;
        if (IsCheaperClass(offer.m_strPrice, it->m_strPrice)) {
            // Erasing invalidates it, so the loop must end here, which the return below does.
            found.erase(it);
            found.push_back(offer);
        }
        // Only the first match counts; lists filled only by this function never repeat a flight
        // number.
        return;
    }
    found.push_back(offer);
}

void PublishFoundList(CParserWorker& worker, const CFoundList& found)
{
    // Without a search record the gathered offers are dropped.
    if (!worker.m_pSearch)
        return;
    for (const CTicketInfo& offer : found)
        AppendOffer(*worker.m_pSearch, offer);
}
