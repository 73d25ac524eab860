// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer_rows.h"

#include "history/price_history.h"
#include "presentation/offer_csv.h"

#include <ostream>

namespace cli {

// The header comes first, then one row per ticket of each record in record order. Every row of a
// record carries that record's full price, and a record with no tickets adds no row.
void PrintRecordsCsv(std::ostream& out, const std::vector<CFarewiseInfo>& records)
{
    out << CsvLine(OfferCsvColumns());
    for (const CFarewiseInfo& r : records)
        for (const CTicketInfo& o : r.m_listTickets)
            out << CsvLine(OfferCsvCells(o, SiteOfOffer(o), r.m_strFullPrice));
}

} // namespace cli
