// SPDX-License-Identifier: GPL-3.0-or-later
// plan, encode and fare: the search plan and reference-table lookups.
#include "commands.h"

#include "records/timetable.h"
#include "requests/search_plan.h"
#include "requests/url_encode.h"

#include <iostream>

namespace cli {

// Each of --dep-city, --arr-city, --dep-code, --arr-code and --sites yields "" when missing, so
// the search record may be built from empty fields, but Finish then raises the usage error before
// BuildSearchPlan ever runs.
int RunPlan(ArgReader& args)
{
    const std::string depCity = ToGbk(args.Required("--dep-city"));
    const std::string arrCity = ToGbk(args.Required("--arr-city"));
    const std::string depCode = ToGbk(args.Required("--dep-code"));
    const std::string arrCode = ToGbk(args.Required("--arr-code"));
    const auto date = DateOption(args, "--date");
    if (!date)
        throw UsageError(u8"缺少选项 --date");
    CFarewiseInfo search(depCity, arrCity, depCode, arrCode, ToGbk(*date), ToGbk(args.Required("--sites")));
    args.Finish();
    BuildSearchPlan(search);
    nlohmann::json requests = nlohmann::json::array();
    // Each request of the plan becomes one JSON object with its GBK text turned into UTF-8; the
    // two file paths below are printed as they are, not converted.
    for (const CUrlInfo& r : search.m_listUrls) {
        requests.push_back({ { "site", ToUtf8(r.m_strSite) }, { "url", ToUtf8(r.m_strUrl) },
            { "postData", ToUtf8(r.m_strPostData) }, { "headers", ToUtf8(r.m_strHeaders) },
            { "depCity", ToUtf8(r.m_strDepCity) }, { "arrCity", ToUtf8(r.m_strArrCity) },
            { "depCode", ToUtf8(r.m_strDepCode) }, { "arrCode", ToUtf8(r.m_strArrCode) },
            { "date", ToUtf8(r.m_strDate) }, { "pages", r.m_nPages }, { "retries", r.m_nRetries } });
    }
    PrintJson(
        { { "resultFile", search.m_strResultFile }, { "agentFile", search.m_strAgentFile }, { "requests", requests } });
    return 0;
}

int RunEncode(ArgReader& args)
{
    auto words = args.Positionals();
    args.Finish();
    // The words are gathered before Finish and counted after it, so a stray option is reported
    // ahead of a wrong number of words.
    if (words.size() != 1)
        throw UsageError(u8"encode 只接受一段文本");
    // The text is turned into GBK first, so the output is the percent-encoding of its GBK bytes,
    // not of the UTF-8 argument.
    std::cout << UrlEncode(ToGbk(words[0])) << "\n";
    return 0;
}

int RunFare(ArgReader& args)
{
    auto words = args.Positionals();
    args.Finish();
    if (words.size() != 2)
        throw UsageError(u8"fare 需要出发机场代码和到达机场代码");
    TimetableList fares;
    LoadFullPrices(fares);
    std::cout << ToUtf8(FindFullPrice(fares, ToGbk(words[0]), ToGbk(words[1]))) << "\n";
    return 0;
}

} // namespace cli
