// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer_export.h"

#include "history/price_history.h"
#include "platform/gbk.h"
#include "presentation/compare_page.h"
#include "presentation/offer_csv.h"
#include "records/price_rule.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <tuple>

std::string OffersCsvFile(const CFarewiseInfo& record)
{
    // The header row comes first, then one row per offer in the record's order, with each offer's
    // site and the record's full fare passed to the cells.
    std::string text = kUtf8Bom + CsvLine(OfferCsvColumns());
    for (const CTicketInfo& o : record.m_listTickets)
        text += CsvLine(OfferCsvCells(o, SiteOfOffer(o), record.m_strFullPrice));
    return text;
}

std::string OffersJsonFile(const CFarewiseInfo& record)
{
    nlohmann::json offers = nlohmann::json::array();
    const auto& columns = OfferCsvColumns();
    for (const CTicketInfo& o : record.m_listTickets) {
        const auto cells = OfferCsvCells(o, SiteOfOffer(o), record.m_strFullPrice);
        nlohmann::json row = nlohmann::json::object();
        // The CSV column names become the keys and each cell is taken by position, so a JSON row
        // carries the same columns as a CSV row.
        for (size_t i = 0; i < columns.size(); ++i)
            row[columns[i]] = cells[i];
        offers.push_back(row);
    }
    nlohmann::json out = { { "date", Utf8FromGbk(record.m_strDate) }, { "depCity", Utf8FromGbk(record.m_strDepCity) },
        { "arrCity", Utf8FromGbk(record.m_strArrCity) }, { "depCode", Utf8FromGbk(record.m_strDepCode) },
        { "arrCode", Utf8FromGbk(record.m_strArrCode) }, { "offers", offers } };
    // The route and date are converted from GBK to UTF-8; dump(2) indents by two spaces.
    return out.dump(2) + "\n";
}

CFarewiseInfo WithOffersShown(const CFarewiseInfo& record, const std::vector<ShownOffer>& shown)
{
    using Key = std::tuple<std::string, std::string, long>;
    std::vector<Key> keys;
    for (const ShownOffer& s : shown)
        if (const std::optional<long> price = PriceValue(s.strPrice))
            keys.emplace_back(FlightKey(s.strFlightNo), s.strAgent, *price);
    std::sort(keys.begin(), keys.end());
    // The copy keeps every other field of the record; only the tickets are refilled, in the
    // record's order.
    CFarewiseInfo subset = record;
    subset.m_listTickets.RemoveAll();
    for (const CTicketInfo& o : record.m_listTickets) {
        const std::optional<long> price = PriceValue(o.m_strPrice);
        // An offer is kept only when its flight key, agent and price value all equal those of some
        // shown offer; a ticket without a readable price is never kept.
        if (price
            && std::binary_search(keys.begin(), keys.end(), Key { FlightKey(o.m_strFlightNo), o.m_strAgent, *price }))
            subset.m_listTickets.AddTail(o);
    }
    return subset;
}
