// SPDX-License-Identifier: GPL-3.0-or-later
// What every site parser shares: the dispatch, the life of one run, the fresh
// stamped offer, the usual acceptance test and the direct download's path.
#pragma once
#include "parsers/parser_worker.h"

#include <functional>
#include <string>
#include <vector>

// Runs the parser of the worker's site (none for an empty address or a name
// that is not in the table), clears m_bBusy and tells the owner it is done.
void ParseSiteResult(CParserWorker& worker);

using SiteParser = void (*)(CParserWorker& worker);

struct SiteParserRow {
    const char* m_szSiteKey; // GBK
    SiteParser m_pParse;
};

// The parser table (parser_table.cpp), in the order the dispatch compares keys.
const std::vector<SiteParserRow>& SiteParserTable();

// The dispatch over another table (tests use their own rows).
void ParseSiteResultWith(CParserWorker& worker, const std::vector<SiteParserRow>& table);

// The life of one parser run: the site counts as answered (count 0) first,
// then `body` runs inside a handler that catches every exception, so a failing
// parser ends with the offers it appended so far; the site and the exception's
// message go to stderr. Does nothing when the worker has no search record.
void RunParser(CParserWorker& worker, const std::string& siteKey, const std::function<void()>& body);
// Runs one part of a parser's body: an exception ends only that part, logged
// as RunParser logs one, so what the parser gathered before it is still used.
void RunParserPart(const std::string& siteKey, const std::function<void()>& part);

// A fresh offer stamped from the worker's request: company = the request's
// site key; codes, date, and places = the request's cities. Parsers overwrite
// what their page gives.
CTicketInfo NewStampedOffer(const CParserWorker& worker);

// The usual acceptance test: flight number, company, aircraft, departure and
// arrival time present and a price other than "0".
bool IsCompleteOffer(const CTicketInfo& offer);

// AppendOffer to the worker's search record when IsCompleteOffer; true when the
// offer passed the test (the shared append step may still drop it for its price).
bool AppendIfComplete(CParserWorker& worker, const CTicketInfo& offer);

// The path a direct download posts to: the request address with every
// occurrence of the host removed, then every "http://" removed.
std::string DirectFetchPath(const std::string& url, const std::string& host);
