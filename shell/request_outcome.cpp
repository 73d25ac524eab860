// SPDX-License-Identifier: GPL-3.0-or-later
#include "request_outcome.h"

namespace {

bool IsRefusal(const COutcomeReason& reason)
{
    return reason.m_nCode == OutcomeReason::HttpStatus && (reason.m_strArg == "403" || reason.m_strArg == "429");
}

} // namespace

CSiteOutcome DecideRequestOutcome(const RequestEvidence& e)
{
    CSiteOutcome outcome;
    outcome.m_nOffers = e.nOffers;
    auto fail = [&outcome](const COutcomeReason& reason) {
        outcome.m_nState = SiteState::Failed;
        outcome.SetReason(reason);
        return outcome;
    };
    if (e.nOffers > 0) {
        outcome.m_nState = SiteState::Offers;
        return outcome;
    }
    auto blocked = [&outcome] {
        outcome.m_nState = SiteState::Blocked;
        outcome.SetReason(OutcomeReason::VerificationRequired);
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
        // The download below the records knows its failures by their text only.
        if (!e.fetch.m_strError.empty())
            return fail(COutcomeReason::FromDetail(e.fetch.m_strError));
        if (e.fetch.m_bUnreadable)
            return fail(OutcomeReason::UnreadableReply);
    } else {
        if (e.pageSign == PageSign::Challenge && (IsRefusal(e.pageError) || !e.bErrorPage) && !e.bPageUnreadable)
            return blocked();
        if (e.bErrorPage)
            return fail(e.pageError.Empty() ? COutcomeReason(OutcomeReason::ErrorPage) : e.pageError);
        if (e.bPageUnreadable)
            return fail(OutcomeReason::UnreadableReply);
    }
    // Rows that all failed on a page without the site's own no-flights sign
    // are a layout the parser no longer reads (swapped columns), not prices.
    if (e.nUnreadablePrices > 0 && e.pageSign == PageSign::Unknown)
        return fail(OutcomeReason::PageNotRecognised);
    if (e.nUnreadablePrices > 0)
        return fail({ OutcomeReason::UnreadablePrices, std::to_string(e.nUnreadablePrices) });
    if (e.pageSign != PageSign::NoFlights)
        return fail(OutcomeReason::PageNotRecognised);
    outcome.m_nState = SiteState::None;
    return outcome;
}

COutcomeReason LoadErrorReason(int httpStatus, int netError, const std::string& engineText)
{
    if (httpStatus >= 400)
        return { OutcomeReason::HttpStatus, std::to_string(httpStatus) };
    switch (netError) {
    case -100:
        return OutcomeReason::ConnectionClosed;
    case -101:
        return OutcomeReason::ConnectionReset;
    case -102:
        return OutcomeReason::ConnectionRefused;
    case -105:
        return OutcomeReason::HostNotFound;
    case -7:
    case -118:
        return OutcomeReason::ConnectionTimedOut;
    case -324:
        return OutcomeReason::EmptyReply;
    default:
        break;
    }
    return engineText.empty() ? COutcomeReason(OutcomeReason::ErrorPage)
                              : COutcomeReason(OutcomeReason::Other, engineText);
}
