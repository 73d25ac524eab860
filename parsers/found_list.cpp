// SPDX-License-Identifier: GPL-3.0-or-later
#include "parsers/found_list.h"

#include "parsers/parser_worker.h"
#include "platform/text_ops.h"

void MergeCheapestPerFlight(CFoundList& found, const CTicketInfo& offer)
{
    for (auto it = found.begin(); it != found.end(); ++it) {
        if (it->m_strFlightNo != offer.m_strFlightNo)
            continue;
        if (txt::Atol(it->m_strPrice) > txt::Atol(offer.m_strPrice)) {
            found.erase(it);
            found.push_back(offer);
        }
        return;
    }
    found.push_back(offer);
}

void PublishFoundList(CParserWorker& worker, const CFoundList& found)
{
    if (!worker.m_pSearch)
        return;
    for (const CTicketInfo& offer : found)
        AppendOffer(*worker.m_pSearch, offer);
}
