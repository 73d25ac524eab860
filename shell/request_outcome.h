// SPDX-License-Identifier: GPL-3.0-or-later
// How one site request ended, decided where its page load or download ended:
// a parsed answer with or without offers, or a failure that only looks like
// "no flights" to the parser.
#pragma once
#include "parsers/parser_worker.h"
#include "platform/http_fetch.h"
#include "records/site_outcome.h"

#include <string>

// What is known when a request's parser has run.
struct RequestEvidence {
    int nOffers = 0;
    // The parsed page was the engine's error page (its retries used up).
    bool bErrorPage = false;
    COutcomeReason pageError;
    // The parsed page was no text a site sends.
    bool bPageUnreadable = false;
    // The parser's direct downloads (none for the sites read in a browser).
    int nFetches = 0;
    FetchStatus fetch;
    // Offers the parser dropped because their price could not be read.
    int nUnreadablePrices = 0;
    // What the parser recognised on a page without offers.
    PageSign pageSign = PageSign::Unknown;
};

CSiteOutcome DecideRequestOutcome(const RequestEvidence& evidence);

// Why a page load failed: an HTTP status of 400 or more, else the engine's
// network error (Chromium's negative codes), else its own text.
COutcomeReason LoadErrorReason(int httpStatus, int netError, const std::string& engineText);
