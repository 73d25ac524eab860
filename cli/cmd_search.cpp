// SPDX-License-Identifier: GPL-3.0-or-later
// search: a whole search through the window's logic and headless worker browsers.
#include "commands.h"
#include "days_table.h"
#include "offer_rows.h"

#include "engine_noise_filter.h"
#include "platform/text_ops.h"
#include "presentation/compare_page.h"
#include "shell/qt/headless_search.h"
#include "shell/search_form.h"
#include "shell/search_settings.h"
#include "shell/shell_interfaces.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <iostream>
#include <sstream>

namespace cli {

namespace {

// `--days N`: a whole number of consecutive dates the form can hold.
int DaysOption(const std::string& text)
{
    const bool digits = !text.empty() && text.size() <= 2
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    const int days = digits ? std::stoi(text) : 0;
    if (days < kMinSearchDays || days > kMaxSearchDays)
        throw UsageError("--days takes a number of dates from " + std::to_string(kMinSearchDays) + " to "
            + std::to_string(kMaxSearchDays) + ", not '" + text + "'");
    return days;
}

std::string FormFromOptions(ArgReader& args)
{
    if (auto form = args.Value("--form"))
        return ToGbk(*form);
    SearchForm form = TripFromOptions(args);
    form.bThreeDay = args.Flag("--three-day");
    form.bFiveDay = args.Flag("--five-day");
    if (auto days = args.Value("--days")) {
        for (const auto& [given, name] : { std::pair { form.bThreeDay, "--three-day" },
                 std::pair { form.bFiveDay, "--five-day" }, std::pair { form.bReturn, "--return-date" } })
            if (given)
                throw UsageError(std::string("--days cannot be combined with ") + name);
        form.nDays = DaysOption(*days);
    }
    return FormatSearchForm(form);
}

nlohmann::json OutcomeJson(const CSiteOutcome& outcome)
{
    // Tenths of a second are what a person reads; more would be noise.
    const double seconds = static_cast<double>(static_cast<long>(outcome.m_dSeconds * 10 + 0.5)) / 10;
    return { { "state", SiteStateName(outcome.m_nState) }, { "offers", outcome.m_nOffers }, { "seconds", seconds },
        { "detail", ToUtf8(outcome.m_strDetail) } };
}

nlohmann::json RecordJson(const CFarewiseInfo& r)
{
    nlohmann::json counts = nlohmann::json::object();
    nlohmann::json outcomes = nlohmann::json::object();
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

void PrintTable(const nlohmann::json& result)
{
    for (const auto& r : result["records"]) {
        std::cout << r["depCode"].get<std::string>() << " -> " << r["arrCode"].get<std::string>() << "  "
                  << r["date"].get<std::string>() << "   lowest " << r["minPrice"].get<std::string>() << ", agents "
                  << r["agentMinPrice"].get<std::string>() << "\n";
        std::cout << "  " << r["resultFile"].get<std::string>() << "\n  " << r["agentFile"].get<std::string>() << "\n  "
                  << r["compareFile"].get<std::string>() << "\n";
        std::ostringstream answered;
        for (const auto& [site, count] : r["siteCounts"].items())
            if (count.get<int>() >= 0)
                answered << site << " " << count.get<int>() << "  ";
        std::cout << "  answered: " << answered.str() << "\n";
        for (const auto& [site, outcome] : r["siteOutcomes"].items()) {
            if (outcome["state"] == "offers")
                continue;
            std::string detail = outcome["detail"].get<std::string>();
            std::cout << "  " << Pad(site, 10) << outcome["state"].get<std::string>()
                      << (detail.empty() ? "" : " (" + detail + ")") << "\n";
        }
        std::vector<nlohmann::json> offers(r["offers"].begin(), r["offers"].end());
        std::stable_sort(offers.begin(), offers.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
            return txt::Atol(a["price"].get<std::string>()) < txt::Atol(b["price"].get<std::string>());
        });
        for (const auto& o : offers) {
            if (o["price"] == "0")
                continue;
            std::string seller = o["agent"].get<std::string>().empty() ? "" : "(" + o["agent"].get<std::string>() + ")";
            std::cout << "  " << Pad(o["flightNo"].get<std::string>(), 8) << Pad(o["company"].get<std::string>(), 10)
                      << Pad(o["depTime"].get<std::string>() + "-" + o["arrTime"].get<std::string>(), 13)
                      << Pad(o["depPlace"].get<std::string>(), 16) << Pad(o["arrPlace"].get<std::string>(), 16)
                      << std::setw(6) << o["price"].get<std::string>() << "  " << seller << "\n";
        }
        std::cout << "\n";
    }
}

bool NoSiteAnswered(const std::vector<CFarewiseInfo>& records)
{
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

int RunSearch(ArgReader& args)
{
    HeadlessSearchOptions options;
    options.strForm = FormFromOptions(args);
    if (auto timeout = args.Value("--timeout")) {
        try {
            options.nTimeoutSeconds = std::stoi(*timeout);
        } catch (const std::exception&) {
            throw UsageError("--timeout takes a number of seconds");
        }
    }
    std::string format = args.Value("--format").value_or("json");
    if (format != "json" && format != "table" && format != "csv")
        throw UsageError("--format is json, table or csv");
    args.Finish();

    // A refused form never starts the browser engine.
    SearchForm checked;
    const std::string refusal = CheckSearchForm(options.strForm, SystemClock().Today(), checked);
    if (!refusal.empty()) {
        std::cerr << ToUtf8(refusal) << "\n";
        return 1;
    }
    if (RefuseUnusableSearchSettings())
        return 1;
    options.onProgress = [](const std::string& line) { std::cerr << ToUtf8(line) << std::endl; };
    options.onStarted = [](int requests) { std::cerr << "searching: " << requests << " requests" << std::endl; };

    HeadlessSearchResult result;
    {
        CEngineNoiseFilter quiet;
        result = RunHeadlessSearch(options);
    }
    if (!result.pageErrors.empty()) {
        for (const std::string& error : result.pageErrors)
            std::cerr << "farewise-cli: " << ToUtf8(error) << "\n";
        return 1;
    }
    bool cutShort = false;
    switch (result.outcome) {
    case HeadlessSearchResult::Outcome::Refused:
        std::cerr << ToUtf8(result.strMessage) << "\n";
        return 1;
    case HeadlessSearchResult::Outcome::EngineUnavailable:
        std::cerr << "farewise-cli: " << result.strMessage << "\n";
        return 3;
    case HeadlessSearchResult::Outcome::TimedOut:
        std::cerr << "farewise-cli: search stopped after " << options.nTimeoutSeconds
                  << " s; the records hold what had arrived\n";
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
    if (format == "table" && checked.nDays > 0)
        PrintDaysTable(std::cout, result.records);
    else if (format == "table")
        PrintTable(out);
    else if (format == "csv")
        PrintRecordsCsv(std::cout, result.records);
    else
        PrintJson(out);
    if (!cutShort && NoSiteAnswered(result.records)) {
        std::cerr << "farewise-cli: no site answered (every site timed out or failed)\n";
        cutShort = true;
    }
    return cutShort ? 4 : 0;
}

} // namespace cli
