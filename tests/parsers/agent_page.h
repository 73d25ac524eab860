// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real dispatch for an agent site on a small page written in a test.
#pragma once
#include "parsers/parser_framework.h"

#include <string>
#include <vector>

struct CAgentPageResult {
    int m_nCount = -1;
    int m_nUnreadable = 0; // offers dropped for a price that is no price
    std::vector<CTicketInfo> m_offers;
};

// `utf8Html` is the page as a browser holds it; `site` is a GBK site key. A
// null `utf8Html` stands for a worker without a document.
inline CAgentPageResult ParseAgentPage(const std::string& site, const char* utf8Html)
{
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", site + "&");
    CSavedPageWorker worker;
    worker.m_request.m_strUrl = "http://127.0.0.1/";
    worker.m_request.m_strSite = site;
    worker.m_request.m_strDepCity = "北京";
    worker.m_request.m_strArrCity = "上海";
    worker.m_request.m_strDepCode = "BJS";
    worker.m_request.m_strArrCode = "SHA";
    worker.m_request.m_strDate = "2009-06-27";
    worker.m_pSearch = &search;
    if (utf8Html)
        worker.m_pDocument = HtmlDocument::Parse(utf8Html);
    ParseSiteResult(worker);

    CAgentPageResult result;
    result.m_nCount = search.SiteCount(site);
    result.m_nUnreadable = search.SiteUnreadable(site);
    for (const CTicketInfo& offer : search.m_listTickets)
        result.m_offers.push_back(offer);
    return result;
}
