// SPDX-License-Identifier: GPL-3.0-or-later
// What a site parser takes from the worker browser that loaded its page: the
// request it serves, the search record it fills, the loaded document and the
// direct download. The window's worker browser derives from this; the command
// line and the tests use CSavedPageWorker, so parsers need no window.
#pragma once
#include "platform/html_document.h"
#include "platform/http_fetch.h"
#include "records/records.h"

#include <memory>
#include <string>

// What a parser recognised on its page besides offers. A page that gives no
// offer and shows neither sign is one the parser does not know (a changed
// layout), which must not read as "no flights".
enum class PageSign {
    Unknown,
    // The site's own "no flights" message or marker.
    NoFlights,
    // A page that asks a person to pass a check (a verification page).
    Challenge,
};

class CParserWorker {
public:
    CParserWorker() = default;
    virtual ~CParserWorker();
    CParserWorker(const CParserWorker&) = delete;
    CParserWorker& operator=(const CParserWorker&) = delete;

    // The loaded document, or null when there is none.
    virtual std::shared_ptr<HtmlDocument> GetHtmlDocument();
    // The direct download (FetchReplyText). addHeadersIfNew: each header line
    // is added only when the request has no header of that name yet.
    virtual std::string FetchReply(const std::string& host, const std::string& path, const std::string& headers,
        const std::string& body, bool addHeadersIfNew);
    // Tells the main window that this worker's request is finished.
    virtual void NotifyOwnerDone();

    CUrlInfo m_request;
    CFarewiseInfo* m_pSearch = nullptr;
    bool m_bBusy = false;
    // How the direct downloads of the current request went: the first that
    // failed, else the last; cleared by whoever starts a request.
    FetchStatus m_fetchStatus;
    int m_nFetches = 0;
    // Set by the parser; cleared by whoever starts a request.
    PageSign m_pageSign = PageSign::Unknown;
    // Sent as the Cookie header of the direct downloads when not empty.
    std::string m_strCookies;
};

// A worker over a saved page or a saved reply: GetHtmlDocument gives the page,
// FetchReply gives the reply text and remembers what it was asked to send.
class CSavedPageWorker : public CParserWorker {
public:
    std::shared_ptr<HtmlDocument> GetHtmlDocument() override { return m_pDocument; }
    std::string FetchReply(const std::string& host, const std::string& path, const std::string& headers,
        const std::string& body, bool addHeadersIfNew) override;
    void NotifyOwnerDone() override { ++m_nDoneNotices; }

    // The page (null: no document).
    std::shared_ptr<HtmlDocument> m_pDocument;
    // The reply text (GBK) every FetchReply returns; see ReplyTextFromBytes.
    std::string m_strReply;

    // What the last FetchReply was asked (m_nFetches: how often it was called).
    std::string m_strFetchHost;
    std::string m_strFetchPath;
    std::string m_strFetchHeaders;
    std::string m_strFetchBody;
    bool m_bFetchAddIfNew = false;
    int m_nDoneNotices = 0;
};
