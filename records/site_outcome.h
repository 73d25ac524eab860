// SPDX-License-Identifier: GPL-3.0-or-later
// How one site of one search record ended: with offers, with an answer that
// holds none, or without an answer (timed out, failed, stopped). A failed
// site that looks like "no flights" is what travellers are misled by most, so
// the record keeps this beside the site's count.
#pragma once
#include "outcome_reason.h"

#include <string>
#include <utility>

enum class SiteState {
    NotAsked, // the site is not in the record's plan
    Pending, // asked, not every request of the site has ended
    Offers,
    None,
    TimedOut,
    Failed,
    Stopped,
    // The site answered with a page that asks a person to pass a check.
    Blocked,
};

struct CSiteOutcome {
    CSiteOutcome() = default;
    // An outcome given with its detail alone has the reason that detail reads as.
    CSiteOutcome(SiteState state, int offers, double seconds = 0, std::string detail = {})
        : m_nState(state)
        , m_nOffers(offers)
        , m_dSeconds(seconds)
        , m_strDetail(std::move(detail))
        , m_reason(COutcomeReason::FromDetail(m_strDetail))
    {
    }

    SiteState m_nState = SiteState::NotAsked;
    // Offers the site added to the record.
    int m_nOffers = 0;
    // From the hand-out of the site's first request to the end of its last.
    double m_dSeconds = 0;
    // Why a failed site failed ("HTTP 500", "connection reset"), or "verification
    // required" for a blocked one; empty otherwise. Its English text is what
    // scripts read; m_reason says the same as a code.
    std::string m_strDetail;
    COutcomeReason m_reason;

    // Sets the reason and the detail it gives.
    void SetReason(const COutcomeReason& reason)
    {
        m_reason = reason;
        m_strDetail = reason.Detail();
    }
    // The reason, also of an outcome read back with its detail alone.
    COutcomeReason Reason() const { return m_reason.Empty() ? COutcomeReason::FromDetail(m_strDetail) : m_reason; }
};

// "offers", "none", "timedOut", "failed", "stopped", "blocked" ("pending", "notAsked").
const char* SiteStateName(SiteState state);

// The words of a state (GBK): "无航班", "超时", "3 个报价" (with `offers`).
std::string SiteStateWords(SiteState state, int offers = 0);
// What a person reads of an outcome (GBK): the state's words, and for a
// failed site its reason's, "失败：连接被重置".
std::string OutcomeWords(const CSiteOutcome& outcome);
// What a person does about a blocked site from the command line (GBK).
extern const char* const kBlockedAdvice;
// The state of SiteStateName's text; NotAsked for any other.
SiteState SiteStateFromName(const std::string& name);

// One outcome for a site asked twice (Hongqiao and Pudong): offers found by
// either win; otherwise an answer that could not be had outweighs "none",
// since part of the route was never asked. The offers add up; the seconds
// are the caller's to set.
CSiteOutcome CombineSiteOutcomes(const CSiteOutcome& first, const CSiteOutcome& second);

// Neither offers nor an answer: the site could not be asked.
inline bool SiteUnanswered(SiteState state)
{
    return state == SiteState::TimedOut || state == SiteState::Failed || state == SiteState::Blocked;
}
