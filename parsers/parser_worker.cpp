// SPDX-License-Identifier: GPL-3.0-or-later
#include "parser_worker.h"

#include "platform/http_fetch.h"

#include <algorithm>

CParserWorker::~CParserWorker() = default;

std::shared_ptr<HtmlDocument> CParserWorker::GetHtmlDocument() { return nullptr; }

std::string CParserWorker::FetchReply(const std::string& host, const std::string& path, const std::string& headers,
    const std::string& body, bool addHeadersIfNew)
{
    FetchStatus status;
    FetchOptions options;
    options.m_bAddHeadersIfNew = addHeadersIfNew;
    options.m_pStatus = &status;
    std::string lines = headers;
    if (!m_strCookies.empty()) {
        // Ends the caller's last header line when it lacks its CRLF, so the cookie gets a line of
        // its own: "Accept: x" becomes "Accept: x\r\nCookie: ...\r\n".
        if (!lines.empty() && lines.compare(lines.size() - std::min<size_t>(lines.size(), 2), 2, "\r\n") != 0)
            lines += "\r\n";
        lines += "Cookie: " + m_strCookies + "\r\n";
    }
    std::string reply = FetchReplyText(host, path, lines, body, options);
    // The first fetch always sets the status; later ones replace it only while no earlier one
    // failed, so a failure is never overwritten.
    if (m_nFetches++ == 0 || !m_fetchStatus.Failed())
        m_fetchStatus = status;
    return reply;
}

void CParserWorker::NotifyOwnerDone() { }

std::string CSavedPageWorker::FetchReply(const std::string& host, const std::string& path, const std::string& headers,
    const std::string& body, bool addHeadersIfNew)
{
    // Records the arguments as the parser passed them, without the cookie line the base adds.
    ++m_nFetches;
    m_strFetchHost = host;
    m_strFetchPath = path;
    m_strFetchHeaders = headers;
    m_strFetchBody = body;
    m_bFetchAddIfNew = addHeadersIfNew;
    return m_strReply;
}
