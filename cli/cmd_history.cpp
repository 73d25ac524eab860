// SPDX-License-Identifier: GPL-3.0-or-later
// history: what earlier searches found, from the price history.
#include "commands.h"

#include "history/history_path.h"
#include "history/price_history.h"
#include "platform/settings.h"
#include "presentation/offer_csv.h"
#include "records/timetable.h"

#include <ctime>
#include <filesystem>
#include <iostream>

namespace cli {

namespace {

nlohmann::json PriceJson(const std::optional<int64_t>& price)
{
    return price ? nlohmann::json(*price) : nlohmann::json(nullptr);
}

nlohmann::json SearchJson(CPriceHistory& history, const CHistorySearch& s, bool withOffers)
{
    nlohmann::json outcomes = nlohmann::json::object();
    for (const auto& [site, state] : s.siteStates)
        outcomes[ToUtf8(site)] = state;
    nlohmann::json j = { { "searchedAt", IsoUtc(s.tSearchedAt) }, { "date", ToUtf8(s.strDate) },
        { "depCode", ToUtf8(s.strDepCode) }, { "arrCode", ToUtf8(s.strArrCode) },
        { "minPrice", PriceJson(s.nMinPrice) }, { "agentMinPrice", PriceJson(s.nAgentMinPrice) },
        { "siteOutcomes", outcomes }, { "complete", s.bComplete } };
    if (withOffers) {
        nlohmann::json offers = nlohmann::json::array();
        for (const CHistoryOffer& h : history.OffersOf(s.nId)) {
            nlohmann::json o = OfferJson(h.offer);
            o["site"] = ToUtf8(h.strSite);
            offers.push_back(o);
        }
        j["offers"] = offers;
    }
    return j;
}

void PrintTable(const std::vector<CHistorySearch>& searches)
{
    auto price = [](const std::optional<int64_t>& p) { return p ? std::to_string(*p) : std::string("-"); };
    for (const CHistorySearch& s : searches) {
        std::cout << IsoUtc(s.tSearchedAt) << "  " << ToUtf8(s.strDepCode) << " -> " << ToUtf8(s.strArrCode) << "  "
                  << ToUtf8(s.strDate) << "   lowest " << price(s.nMinPrice) << ", agents " << price(s.nAgentMinPrice)
                  << (s.bComplete ? "" : "   (did not finish)") << "\n  ";
        for (const auto& [site, state] : s.siteStates)
            std::cout << ToUtf8(site) << " " << state << "  ";
        std::cout << "\n";
    }
}

void PrintCsv(CPriceHistory& history, const std::vector<CHistorySearch>& searches)
{
    TimetableList fares;
    LoadFullPrices(fares);
    std::vector<std::string> header = { "searchedAt" };
    header.insert(header.end(), OfferCsvColumns().begin(), OfferCsvColumns().end());
    std::cout << CsvLine(header);
    for (const CHistorySearch& s : searches) {
        const std::string fare = FindFullPrice(fares, s.strDepCode, s.strArrCode);
        for (const CHistoryOffer& h : history.OffersOf(s.nId)) {
            std::vector<std::string> row = { IsoUtc(s.tSearchedAt) };
            const auto cells = OfferCsvCells(h.offer, h.strSite, fare);
            row.insert(row.end(), cells.begin(), cells.end());
            std::cout << CsvLine(row);
        }
    }
}

} // namespace

int RunHistory(ArgReader& args)
{
    CHistoryFilter filter;
    filter.strDepCode = ToGbk(args.Value("--dep-code").value_or(""));
    filter.strArrCode = ToGbk(args.Value("--arr-code").value_or(""));
    filter.strDate = ToGbk(args.Value("--date").value_or(""));
    const bool withOffers = args.Flag("--offers");
    const std::string format = args.Value("--format").value_or("json");
    if (format != "json" && format != "table" && format != "csv")
        throw UsageError("--format is json, table or csv");
    args.Finish();

    const std::string path = HistoryDatabasePath();
    std::vector<CHistorySearch> searches;
    CPriceHistory history;
    // Reading never makes a file where there was none.
    if (std::filesystem::exists(path)) {
        std::string notice;
        if (!history.Open(path, static_cast<int64_t>(std::time(nullptr)), &notice)) {
            std::cerr << "farewise-cli: " << ToUtf8(notice) << "\n";
            return 1;
        }
        // A file that only cannot be written now (a full disk) reads as
        // well as ever: that is no news for a reading command.
        if (!notice.empty() && history.CanWrite())
            std::cerr << "farewise-cli: " << ToUtf8(notice) << "\n";
        searches = history.Searches(filter);
    }
    if (format == "table") {
        PrintTable(searches);
    } else if (format == "csv") {
        PrintCsv(history, searches);
    } else {
        nlohmann::json out = { { "searches", nlohmann::json::array() } };
        for (const CHistorySearch& s : searches)
            out["searches"].push_back(SearchJson(history, s, withOffers));
        PrintJson(out);
    }
    return 0;
}

} // namespace cli
