// SPDX-License-Identifier: GPL-3.0-or-later
// search: a whole search through the window's logic and headless worker browsers.
#include "commands.h"
#include "days_table.h"
#include "offer_rows.h"
#include "result_table.h"
#include "search_progress.h"

#include "history/price_history.h"
#include "presentation/compare_page.h"
#include "presentation/round_trips.h"
#include "shell/qt/engine_noise_filter.h"
#include "shell/qt/headless_search.h"
#include "shell/search_form.h"
#include "shell/search_settings.h"
#include "shell/shell_interfaces.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <iostream>

namespace cli {

namespace {

// The pairs a search with a return date lists in its JSON.
constexpr size_t kJsonPairs = 20;

// `--days N`: a whole number of consecutive dates the form can hold.
int DaysOption(const std::string& text)
{
    // At most two digits, so std::stoi cannot overflow. Empty text, signs or other characters give
    // 0, which then goes through the same range check: "7" gives 7, while "100" or "+7" give 0 and
    // are judged as 0.
    const bool digits = !text.empty() && text.size() <= 2
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    const int days = digits ? std::stoi(text) : 0;
    if (days < kMinSearchDays || days > kMaxSearchDays)
        throw UsageError(u8"--days 应为 " + std::to_string(kMinSearchDays) + u8" 到 " + std::to_string(kMaxSearchDays)
            + u8" 之间的天数，而不是 '" + text + "'");
    return days;
}

std::string FormFromOptions(ArgReader& args)
{
    // A whole form given with --form wins: the trip options are then never read, so any of them
    // given alongside it is left over and Finish rejects it.
    if (auto form = args.Value("--form"))
        return ToGbk(*form);
    // An empty site default keeps strSites empty when --sites is absent, so the choice of sites
    // below can depend on the number of days.
    SearchForm form = TripFromOptions(args, "");
    form.bThreeDay = args.Flag("--three-day");
    form.bFiveDay = args.Flag("--five-day");
    if (auto days = args.Value("--days")) {
        // These exclusions are checked only when --days is given; --three-day and --five-day
        // together are left for the form check.
        for (const auto& [given, name] : { std::pair { form.bThreeDay, "--three-day" },
                 std::pair { form.bFiveDay, "--five-day" }, std::pair { form.bReturn, "--return-date" } })
            if (given)
                throw UsageError(std::string(u8"--days 不能与 ") + name + u8" 同时使用");
        form.nDays = DaysOption(*days);
    }
    // Every site unless some are named; a scan of many dates asks month.sites instead.
    if (form.strSites.empty() && form.nDays <= kMostFullSearchDates)
        form.strSites = "ALL";
    return FormatSearchForm(form);
}

nlohmann::json OutcomeJson(const CSiteOutcome& outcome)
{
    // Tenths of a second are what a person reads; more would be noise.
    const double seconds = static_cast<double>(static_cast<long>(outcome.m_dSeconds * 10 + 0.5)) / 10;
    return { { "state", SiteStateName(outcome.m_nState) }, { "offers", outcome.m_nOffers }, { "seconds", seconds },
        { "detail", ToUtf8(outcome.m_strDetail) }, { "reason", outcome.Reason().Code() } };
}

nlohmann::json RecordJson(const CFarewiseInfo& r)
{
    nlohmann::json counts = nlohmann::json::object();
    nlohmann::json outcomes = nlohmann::json::object();
    // Site names, counts and outcomes are indexed in parallel, bounded by the size of
    // m_strSiteName. Every site gets a count, but only sites that were asked get an outcome.
    for (size_t i = 0; i < r.m_strSiteName.size(); ++i) {
        counts[ToUtf8(r.m_strSiteName[i])] = r.m_nSiteCount[i];
        if (r.m_siteOutcome[i].m_nState != SiteState::NotAsked)
            outcomes[ToUtf8(r.m_strSiteName[i])] = OutcomeJson(r.m_siteOutcome[i]);
    }
    nlohmann::json offers = nlohmann::json::array();
    for (const CTicketInfo& o : r.m_listTickets)
        offers.push_back(OfferJson(o));
    return { { "date", ToUtf8(r.m_strDate) }, { "depCode", ToUtf8(r.m_strDepCode) },
        { "arrCode", ToUtf8(r.m_strArrCode) }, { "resultFile", r.m_strResultFile }, { "agentFile", r.m_strAgentFile },
        { "compareFile", ComparePagePath(r.m_strResultFile) }, { "minPrice", ToUtf8(r.m_strMinPrice) },
        { "agentMinPrice", ToUtf8(r.m_strAgentMinPrice) }, { "siteCounts", counts }, { "siteOutcomes", outcomes },
        { "offers", offers } };
}

// The outbound and return records of a search with a return date, found by
// their airports and dates (records are listed as they were started).
std::pair<const CFarewiseInfo*, const CFarewiseInfo*> RoundTripLegs(
    const std::vector<CFarewiseInfo>& records, const SearchForm& form)
{
    const Route trip = form.GetRoute();
    // The first record matching the airports and date is taken; nullptr when none matches.
    auto find = [&records](const Route& leg) -> const CFarewiseInfo* {
        for (const CFarewiseInfo& r : records)
            if (r.m_strDepCode == leg.m_strDepCode && r.m_strArrCode == leg.m_strArrCode
                && r.m_strDate == leg.m_strDate)
                return &r;
        return nullptr;
    };
    if (!form.bReturn)
        return { nullptr, nullptr };
    // The outbound leg is the trip one-way on its own date; the return leg comes from
    // Route::Return.
    return { find(trip.OneWayOn(trip.m_strDate)), find(trip.Return()) };
}

nlohmann::json RoundTripOfferJson(const CTicketInfo& offer)
{
    nlohmann::json json = OfferJson(offer);
    json["site"] = ToUtf8(SiteOfOffer(offer));
    return json;
}

bool NoSiteAnswered(const std::vector<CFarewiseInfo>& records)
{
    // True only when at least one site was asked and every asked site ended unanswered; a search
    // that asked no site at all gives false, so it is not reported as silence.
    bool anyAsked = false;
    for (const CFarewiseInfo& r : records) {
        for (const CSiteOutcome& outcome : r.m_siteOutcome) {
            if (outcome.m_nState == SiteState::NotAsked)
                continue;
            if (!SiteUnanswered(outcome.m_nState))
                return false;
            anyAsked = true;
        }
    }
    return anyAsked;
}

} // namespace

// Exit status 1 for a refused form, unusable settings, a page that could not be written or a
// search the history could not keep; 3 when the browser engine is unavailable; 4 when the search
// timed out or no site answered; otherwise 0.
int RunSearch(ArgReader& args)
{
    HeadlessSearchOptions options;
    options.strForm = FormFromOptions(args);
    if (auto timeout = args.Value("--timeout")) {
        try {
            // std::stoi throws on text that is no number or out of int range; both become the
            // usage error.
            options.nTimeoutSeconds = std::stoi(*timeout);
        } catch (const std::exception&) {
            throw UsageError(u8"--timeout 应为秒数");
        }
    }
    std::string format = args.Value("--format").value_or("json");
    if (format != "json" && format != "table" && format != "csv")
        throw UsageError(u8"--format 只能是 json、table 或 csv");
    args.Finish();

    // A refused form never starts the browser engine.
    SearchForm checked;
    // `checked` is the parsed form; its bReturn and nDays choose the round-trip pairing and the
    // output layout below.
    const std::string refusal = CheckSearchForm(options.strForm, SystemClock().Today(), checked);
    if (!refusal.empty()) {
        std::cerr << ToUtf8(refusal) << "\n";
        return 1;
    }
    if (RefuseUnusableSearchSettings())
        return 1;
    HeadlessSearchResult result;
    {
        // The progress display and the engine noise filter live only for the search: progress is
        // finished and both are destroyed before anything is printed to stdout.
        const bool terminal = StderrIsTerminal();
        CEngineNoiseFilter quiet;
        CSearchProgress progress(terminal, &quiet);
        progress.Attach(options);
        result = RunHeadlessSearch(options);
        progress.Finish();
    }
    // A page that could not be written fails the command, but what the
    // search found is still printed: the pages are not the only way to it.
    std::vector<std::string> pageErrors;
    // The same page error can be reported more than once; each is printed once, in first-seen
    // order.
    for (const std::string& error : result.pageErrors)
        if (std::find(pageErrors.begin(), pageErrors.end(), error) == pageErrors.end())
            pageErrors.push_back(error);
    for (const std::string& error : pageErrors)
        std::cerr << "farewise-cli: " << ToUtf8(error) << "\n";
    bool cutShort = false;
    switch (result.outcome) {
    case HeadlessSearchResult::Outcome::Refused:
        std::cerr << ToUtf8(result.strMessage) << "\n";
        return 1;
    case HeadlessSearchResult::Outcome::EngineUnavailable:
        // This message is printed as it is, without the GBK-to-UTF-8 conversion the other messages
        // get.
        std::cerr << "farewise-cli: " << result.strMessage << "\n";
        return 3;
    case HeadlessSearchResult::Outcome::TimedOut:
        std::cerr << u8"farewise-cli: 搜索在 " << options.nTimeoutSeconds << u8" 秒后停止；结果中是此前收到的报价\n";
        cutShort = true;
        break;
    case HeadlessSearchResult::Outcome::Finished:
        break;
    }
    if (!result.strHistoryNotice.empty())
        std::cerr << "farewise-cli: " << ToUtf8(result.strHistoryNotice) << "\n";
    nlohmann::json out = { { "records", nlohmann::json::array() } };
    for (const CFarewiseInfo& r : result.records)
        out["records"].push_back(RecordJson(r));
    const auto [outbound, back] = RoundTripLegs(result.records, checked);
    CRoundTripTable roundTrips;
    if (checked.bReturn) {
        // The key is present whenever a return date was asked, as an empty list when either leg
        // has no record.
        out["roundTrips"] = nlohmann::json::array();
        if (outbound && back) {
            // The JSON lists up to kJsonPairs cheapest pairs, the table up to kTablePairs, each
            // with both offers and its total.
            for (const CRoundTrip& pair : CheapestRoundTrips(outbound->m_listTickets, back->m_listTickets, kJsonPairs))
                out["roundTrips"].push_back({ { "outbound", RoundTripOfferJson(*pair.m_pOutbound) },
                    { "return", RoundTripOfferJson(*pair.m_pReturn) }, { "total", pair.Total() } });
            roundTrips.pReturn = back;
            roundTrips.pairs = CheapestRoundTrips(outbound->m_listTickets, back->m_listTickets, kTablePairs);
        }
    }
    // A multi-date search is shown as the per-date table; the round-trip table is passed only when
    // both legs were found.
    if (format == "table" && checked.nDays > 0)
        PrintDaysTable(std::cout, result.records);
    else if (format == "table")
        PrintSearchTable(std::cout, result.records, roundTrips.pReturn ? &roundTrips : nullptr);
    else if (format == "csv")
        PrintRecordsCsv(std::cout, result.records);
    else
        PrintJson(out);
    // A timeout is already reported, so this check runs only otherwise, and only after the results
    // are printed.
    if (!cutShort && NoSiteAnswered(result.records)) {
        std::cerr << u8"farewise-cli: 没有网站应答（每个网站都超时、失败或要求验证）\n";
        cutShort = true;
    }
    // A search the history could not keep fails the command, as a page
    // that could not be written does; what it found is printed all the same.
    if (result.bHistoryNotStored || !pageErrors.empty())
        return 1;
    return cutShort ? 4 : 0;
}

} // namespace cli
