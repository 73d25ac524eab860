// SPDX-License-Identifier: GPL-3.0-or-later
// history: what earlier searches found, from the price history.
#include "commands.h"
#include "result_table.h"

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
    // An absent price becomes JSON null rather than 0, so "no price found" stays distinct from a
    // price of zero.
    return price ? nlohmann::json(*price) : nlohmann::json(nullptr);
}

// The per-site outcome map becomes an object keyed by site name in UTF-8. The offers are read from
// the open history only when `withOffers` is set, and each one gains the site it came from.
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
    // A missing price shows as a dash rather than ¥0.
    auto price = [](const std::optional<int64_t>& p) { return p ? u8"¥" + std::to_string(*p) : std::string(u8"—"); };
    std::vector<std::vector<std::string>> rows;
    for (const CHistorySearch& s : searches) {
        std::string unanswered;
        // The "unfinished" mark comes first; `unanswered` is still empty here, so no separator is
        // added. Each site whose state is neither "offers" nor "none" is then appended after a
        // separator, e.g. an unfinished search where site A has another state gives the mark
        // followed by "A" and that state's words.
        if (!s.bComplete)
            unanswered = std::string(u8"未完成") + (unanswered.empty() ? "" : u8"，") + unanswered;
        for (const auto& [site, state] : s.siteStates)
            if (state != "offers" && state != "none")
                unanswered += (unanswered.empty() ? "" : u8"，") + ToUtf8(site) + " "
                    + ToUtf8(SiteStateWords(SiteStateFromName(state)));
        rows.push_back(
            { IsoUtc(s.tSearchedAt), ToUtf8(s.strDate), ToUtf8(s.strDepCode) + u8" → " + ToUtf8(s.strArrCode),
                price(s.nMinPrice), price(s.nAgentMinPrice), unanswered });
    }
    if (rows.empty()) {
        std::cout << u8"没有查询记录\n";
        return;
    }
    // Columns 3 and 4 are the two price columns.
    PrintAlignedTable(
        std::cout, { u8"查询时间", u8"日期", u8"航线", u8"最低价", u8"代理最低价", u8"未应答的网站" }, rows, { 3, 4 });
}

// The full-price table is loaded once, and the fare is looked up per search by its route. Each
// stored offer gives one row led by the search time, so a search without offers adds no rows, but
// the header is always printed.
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
    const auto dep = args.Value("--dep-code");
    const auto arr = args.Value("--arr-code");
    // Both codes or neither: a lone code is a usage error before anything else is read.
    CheckRoutePair(dep, arr);
    // Options left out become empty filter fields.
    filter.strDepCode = ToGbk(dep.value_or(""));
    filter.strArrCode = ToGbk(arr.value_or(""));
    filter.strDate = ToGbk(DateOption(args, "--date").value_or(""));
    // --offers is read for every format, but only the JSON output uses it.
    const bool withOffers = args.Flag("--offers");
    const std::string format = args.Value("--format").value_or("json");
    if (format != "json" && format != "table" && format != "csv")
        throw UsageError(u8"--format 只能是 json、table 或 csv");
    // The format is checked before Finish, so a bad --format is reported ahead of leftover words.
    args.Finish();

    const std::string path = HistoryDatabasePath();
    std::vector<CHistorySearch> searches;
    CPriceHistory history;
    // Reading never makes a file where there was none.
    if (std::filesystem::exists(path)) {
        std::string notice;
        // The open is given the current time in seconds; a file that cannot be opened ends the
        // command with exit status 1 after its notice.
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
