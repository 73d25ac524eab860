// SPDX-License-Identifier: GPL-3.0-or-later
// search: a whole search through the window's logic and headless worker browsers.
#include "commands.h"

#include "shell/qt/headless_search.h"
#include "shell/search_form.h"

#include <iomanip>
#include <iostream>
#include <sstream>

namespace cli {

namespace {

std::string FormFromOptions(ArgReader& args)
{
    if (auto form = args.Value("--form"))
        return ToGbk(*form);
    SearchForm form;
    form.strDepCity = ToGbk(args.Required("--dep-city"));
    form.strArrCity = ToGbk(args.Required("--arr-city"));
    form.strDepCode = ToGbk(args.Required("--dep-code"));
    form.strArrCode = ToGbk(args.Required("--arr-code"));
    form.strDate = ToGbk(args.Required("--date"));
    if (auto back = args.Value("--return-date")) {
        form.bReturn = true;
        form.strReturnDate = ToGbk(*back);
    }
    form.bThreeDay = args.Flag("--three-day");
    form.bFiveDay = args.Flag("--five-day");
    form.strSites = ToGbk(args.Value("--sites").value_or(""));
    return FormatSearchForm(form);
}

nlohmann::json RecordJson(const CFarewiseInfo& r)
{
    nlohmann::json counts = nlohmann::json::object();
    for (size_t i = 0; i < r.m_strSiteName.size(); ++i)
        counts[ToUtf8(r.m_strSiteName[i])] = r.m_nSiteCount[i];
    nlohmann::json offers = nlohmann::json::array();
    for (const CTicketInfo& o : r.m_listTickets)
        offers.push_back(OfferJson(o));
    return {{"date", ToUtf8(r.m_strDate)},
            {"depCode", ToUtf8(r.m_strDepCode)},
            {"arrCode", ToUtf8(r.m_strArrCode)},
            {"resultFile", ToUtf8(r.m_strResultFile)},
            {"agentFile", ToUtf8(r.m_strAgentFile)},
            {"minPrice", ToUtf8(r.m_strMinPrice)},
            {"agentMinPrice", ToUtf8(r.m_strAgentMinPrice)},
            {"siteCounts", counts},
            {"offers", offers}};
}

// Display width of UTF-8 text: CJK characters take two columns.
size_t Columns(const std::string& utf8)
{
    size_t columns = 0;
    for (size_t i = 0; i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        columns += len >= 3 ? 2 : 1;
        i += len;
    }
    return columns;
}

std::string Pad(const std::string& utf8, size_t width)
{
    size_t w = Columns(utf8);
    return utf8 + std::string(w < width ? width - w : 0, ' ');
}

void PrintTable(const nlohmann::json& result)
{
    for (const auto& r : result["records"]) {
        std::cout << r["depCode"].get<std::string>() << " -> " << r["arrCode"].get<std::string>() << "  "
                  << r["date"].get<std::string>() << "   lowest " << r["minPrice"].get<std::string>()
                  << ", agents " << r["agentMinPrice"].get<std::string>() << "\n";
        std::cout << "  " << r["resultFile"].get<std::string>() << "\n  " << r["agentFile"].get<std::string>() << "\n";
        std::ostringstream answered;
        for (const auto& [site, count] : r["siteCounts"].items())
            if (count.get<int>() >= 0)
                answered << site << " " << count.get<int>() << "  ";
        std::cout << "  answered: " << answered.str() << "\n";
        std::vector<nlohmann::json> offers(r["offers"].begin(), r["offers"].end());
        std::stable_sort(offers.begin(), offers.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
            return std::stol("0" + a["price"].get<std::string>()) < std::stol("0" + b["price"].get<std::string>());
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
    if (format != "json" && format != "table")
        throw UsageError("--format is json or table");
    args.Finish();
    options.onProgress = [](const std::string& line) { std::cerr << ToUtf8(line) << std::endl; };
    options.onStarted = [](int requests) { std::cerr << "searching: " << requests << " requests" << std::endl; };

    HeadlessSearchResult result = RunHeadlessSearch(options);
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
        break;
    case HeadlessSearchResult::Outcome::Finished:
        break;
    }
    nlohmann::json out = {{"records", nlohmann::json::array()}};
    for (const CFarewiseInfo& r : result.records)
        out["records"].push_back(RecordJson(r));
    if (format == "table")
        PrintTable(out);
    else
        PrintJson(out);
    return 0;
}

} // namespace cli
