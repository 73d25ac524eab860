// SPDX-License-Identifier: GPL-3.0-or-later
#include "request_outcome.h"

CSiteOutcome DecideRequestOutcome(const RequestEvidence& e)
{
    CSiteOutcome outcome;
    outcome.m_nOffers = e.nOffers;
    auto fail = [&outcome](std::string detail) {
        outcome.m_nState = SiteState::Failed;
        outcome.m_strDetail = std::move(detail);
        return outcome;
    };
    if (e.nOffers > 0) {
        outcome.m_nState = SiteState::Offers;
        return outcome;
    }
    auto blocked = [&outcome] {
        outcome.m_nState = SiteState::Blocked;
        outcome.m_strDetail = "verification required";
        return outcome;
    };
    if (e.nFetches > 0) {
        if (e.fetch.m_bTimedOut) {
            outcome.m_nState = SiteState::TimedOut;
            return outcome;
        }
        // Sites refuse heavy use with a verification page, sometimes under
        // 403 or 429: the page says which, not the status alone.
        const bool refusal = e.fetch.m_nHttpStatus == 403 || e.fetch.m_nHttpStatus == 429;
        if (e.pageSign == PageSign::Challenge && (refusal || !e.fetch.Failed()))
            return blocked();
        if (!e.fetch.m_strError.empty())
            return fail(e.fetch.m_strError);
        if (e.fetch.m_bUnreadable)
            return fail("unreadable reply");
    } else {
        const bool refusal = e.strPageError == "HTTP 403" || e.strPageError == "HTTP 429";
        if (e.pageSign == PageSign::Challenge && (refusal || !e.bErrorPage) && !e.bPageUnreadable)
            return blocked();
        if (e.bErrorPage)
            return fail(e.strPageError.empty() ? "error page" : e.strPageError);
        if (e.bPageUnreadable)
            return fail("unreadable reply");
    }
    // Rows that all failed on a page without the site's own no-flights sign
    // are a layout the parser no longer reads (swapped columns), not prices.
    if (e.nUnreadablePrices > 0 && e.pageSign == PageSign::Unknown)
        return fail("page not recognised");
    if (e.nUnreadablePrices > 0)
        return fail("unreadable prices: " + std::to_string(e.nUnreadablePrices));
    if (e.pageSign != PageSign::NoFlights)
        return fail("page not recognised");
    outcome.m_nState = SiteState::None;
    return outcome;
}

std::string LoadErrorDetail(int httpStatus, int netError, const std::string& engineText)
{
    if (httpStatus >= 400)
        return "HTTP " + std::to_string(httpStatus);
    switch (netError) {
    case -100:
        return "connection closed";
    case -101:
        return "connection reset";
    case -102:
        return "connection refused";
    case -105:
        return "host not found";
    case -7:
    case -118:
        return "connection timed out";
    case -324:
        return "empty reply";
    default:
        break;
    }
    return engineText.empty() ? "error page" : engineText;
}
