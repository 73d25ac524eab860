// SPDX-License-Identifier: GPL-3.0-or-later
// How one site of one search record ended: with offers, with an answer that
// holds none, or without an answer (timed out, failed, stopped). A failed
// site that looks like "no flights" is what travellers are misled by most, so
// the record keeps this beside the site's count.
#pragma once
#include <string>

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
    SiteState m_nState = SiteState::NotAsked;
    // Offers the site added to the record.
    int m_nOffers = 0;
    // From the hand-out of the site's first request to the end of its last.
    double m_dSeconds = 0;
    // Why a failed site failed ("HTTP 500", "connection reset"), or "verification
    // required" for a blocked one; empty otherwise.
    std::string m_strDetail;
};

// "offers", "none", "timedOut", "failed", "stopped", "blocked" ("pending", "notAsked").
const char* SiteStateName(SiteState state);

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
