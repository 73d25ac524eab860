// SPDX-License-Identifier: GPL-3.0-or-later
// parse: one site parser on a saved page or a saved reply, through the same
// dispatch and document model the worker browsers use.
#include "commands.h"

#include "parsers/parser_framework.h"
#include "platform/http_fetch.h"
#include "requests/search_plan.h"
#include "shell/shell_interfaces.h"

#include <algorithm>

namespace cli {

int RunParse(ArgReader& args)
{
    std::string site = ToGbk(args.Required("--site"));
    auto page = args.Value("--page");
    auto reply = args.Value("--reply");
    std::string depCity = ToGbk(args.Value("--dep-city").value_or(u8"北京"));
    std::string arrCity = ToGbk(args.Value("--arr-city").value_or(u8"上海"));
    std::string depCode = ToGbk(args.Value("--dep-code").value_or("PEK"));
    std::string arrCode = ToGbk(args.Value("--arr-code").value_or("SHA"));
    std::string date = ToGbk(DateOption(args, "--date").value_or(SystemClock().Today()));
    auto url = args.Value("--url");
    args.Finish();

    const auto& keys = SitePlanOrder();
    if (std::find(keys.begin(), keys.end(), site) == keys.end())
        throw UsageError(u8"未知的网站 '" + ToUtf8(site) + "'");
    if (page.has_value() == reply.has_value())
        throw UsageError(u8"parse 需要 --page FILE 与 --reply FILE 二者之一");
    std::string bytes = ReadFileOrThrow(page ? *page : *reply);

    // The request the search plan builds for this site alone, with the
    // request fields exactly as given.
    const Route leg { depCity, arrCity, depCode, arrCode, date, "" };
    CFarewiseInfo search(leg, site + "&");
    BuildSearchPlan(search);
    CSavedPageWorker worker;
    if (!search.m_listUrls.IsEmpty())
        worker.m_request = *search.m_listUrls.GetAt(0);
    worker.m_request.m_strSite = site;
    worker.m_request.SetRoute(leg);
    if (url)
        worker.m_request.m_strUrl = ToGbk(*url);
    worker.m_pSearch = &search;
    worker.m_bBusy = true;
    if (page)
        worker.m_pDocument = HtmlDocument::Parse(bytes);
    else
        worker.m_strReply = ReplyTextFromBytes(bytes);

    ParseSiteResult(worker);

    nlohmann::json offers = nlohmann::json::array();
    for (const CTicketInfo& offer : search.m_listTickets)
        offers.push_back(OfferJson(offer));
    PrintJson({ { "site", ToUtf8(site) }, { "count", search.SiteCount(site) }, { "offers", offers } });
    return 0;
}

} // namespace cli
