// SPDX-License-Identifier: GPL-3.0-or-later
#include "parser_framework.h"

#include "page_signs.h"

#include "platform/gbk.h"
#include "platform/text_ops.h"

#include <cstdio>
#include <exception>
#include <unordered_set>
#include <vector>

namespace {

// One whole line per failure, so that parsers failing on several threads at
// once never mix their lines; stderr, because stdout carries the command
// line's results.
void LogParserFailure(const std::string& siteKey, const std::string& what)
{
    const std::string line = "Warning: the " + Utf8FromGbk(siteKey) + " parser stopped: " + Utf8FromGbk(what) + "\n";
    std::fputs(line.c_str(), stderr);
}

// Rows a page repeats word for word are one offer: a page that prints its
// grid many times over must not multiply the flights, their counts and the
// memory they take. Only offers this run appended are compared; the first of
// each stays where it was.
void FoldIdenticalOffers(CFarewiseInfo& search, long from)
{
    CRecordList<CTicketInfo>& list = search.m_listTickets;
    if (list.GetCount() - from < 2)
        return;
    std::vector<CTicketInfo> appended;
    appended.reserve(static_cast<size_t>(list.GetCount() - from));
    while (list.GetCount() > from)
        appended.push_back(std::move(*list.RemoveAt(list.GetCount() - 1)));
    std::unordered_set<std::string> seen;
    std::string key;
    for (auto it = appended.rbegin(); it != appended.rend(); ++it) {
        key.clear();
        // Appended offers hold no control characters: a separator none can be part of.
        for (const COfferField& field : kOfferFields)
            key.append(*it.*field.m_pMember).push_back('\0');
        if (seen.insert(key).second)
            list.AddTail(std::move(*it));
        else
            search.CountSiteOffers(it->m_strAgent.empty() ? it->m_strCompany : it->m_strAgent, -1);
    }
}

} // namespace

void ParseSiteResultWith(CParserWorker& worker, const std::vector<SiteParserRow>& table)
{
    if (!worker.m_request.m_strUrl.empty()) {
        // Every row is compared, whatever the earlier ones gave; keys are whole
        // and byte-wise, so at most one matches.
        for (const SiteParserRow& row : table)
            if (worker.m_request.m_strSite == row.m_szSiteKey)
                row.m_pParse(worker);
    }
    worker.m_bBusy = false;
    worker.NotifyOwnerDone();
}

void ParseSiteResult(CParserWorker& worker) { ParseSiteResultWith(worker, SiteParserTable()); }

void RunParser(CParserWorker& worker, const std::string& siteKey, const std::function<void()>& body)
{
    if (!worker.m_pSearch)
        return;
    const auto offersBefore = worker.m_pSearch->m_listTickets.GetCount();
    // A failing page ends the run; what was appended stays.
    RunParserPart(siteKey, [&] {
        worker.m_pSearch->CountSiteOffers(siteKey, 0);
        body();
        // Every site shows a verification page alike: one recogniser for all.
        if (worker.m_pageSign == PageSign::Unknown && worker.m_pSearch->m_listTickets.GetCount() == offersBefore) {
            std::shared_ptr<HtmlDocument> document = worker.GetHtmlDocument();
            if (document && IsChallengePage(*document))
                worker.m_pageSign = PageSign::Challenge;
        }
    });
    // After a page that failed part-way too: what it appended is folded alike.
    RunParserPart(siteKey, [&] { FoldIdenticalOffers(*worker.m_pSearch, offersBefore); });
}

void RunParserPart(const std::string& siteKey, const std::function<void()>& part)
{
    try {
        part();
    } catch (const std::exception& e) {
        LogParserFailure(siteKey, e.what());
    } catch (...) {
        LogParserFailure(siteKey, "an exception that is no std::exception");
    }
}

CTicketInfo NewStampedOffer(const CParserWorker& worker)
{
    CTicketInfo offer;
    offer.m_strCompany = worker.m_request.m_strSite;
    offer.SetRoute(worker.m_request.GetRoute());
    return offer;
}

bool IsCompleteOffer(const CTicketInfo& offer)
{
    return !offer.m_strFlightNo.empty() && !offer.m_strCompany.empty() && !offer.m_strPlaneType.empty()
        && !offer.m_strDepTime.empty() && !offer.m_strArrTime.empty() && offer.m_strPrice != "0";
}

bool AppendIfComplete(CParserWorker& worker, const CTicketInfo& offer)
{
    if (!worker.m_pSearch || !IsCompleteOffer(offer))
        return false;
    AppendOffer(*worker.m_pSearch, offer);
    return true;
}

std::string DirectFetchPath(const std::string& url, const std::string& host)
{
    std::string path = url;
    txt::Replace(path, host, "");
    txt::Replace(path, "http://", "");
    return path;
}
