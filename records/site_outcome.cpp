// SPDX-License-Identifier: GPL-3.0-or-later
#include "site_outcome.h"

const char* SiteStateName(SiteState state)
{
    switch (state) {
    case SiteState::NotAsked:
        return "notAsked";
    case SiteState::Pending:
        return "pending";
    case SiteState::Offers:
        return "offers";
    case SiteState::None:
        return "none";
    case SiteState::TimedOut:
        return "timedOut";
    case SiteState::Failed:
        return "failed";
    case SiteState::Stopped:
        return "stopped";
    case SiteState::Blocked:
        return "blocked";
    }
    return "";
}

namespace {

// Higher wins when two requests of one site are combined.
int Weight(SiteState state)
{
    switch (state) {
    case SiteState::Offers:
        return 7;
    case SiteState::Blocked:
        return 6;
    case SiteState::Failed:
        return 5;
    case SiteState::TimedOut:
        return 4;
    case SiteState::Stopped:
        return 3;
    case SiteState::None:
        return 2;
    case SiteState::Pending:
        return 1;
    case SiteState::NotAsked:
        return 0;
    }
    return 0;
}

} // namespace

CSiteOutcome CombineSiteOutcomes(const CSiteOutcome& first, const CSiteOutcome& second)
{
    CSiteOutcome combined = Weight(second.m_nState) > Weight(first.m_nState) ? second : first;
    combined.m_nOffers = first.m_nOffers + second.m_nOffers;
    if (combined.m_nOffers > 0)
        combined.m_nState = SiteState::Offers;
    if (combined.m_nState != SiteState::Failed && combined.m_nState != SiteState::Blocked)
        combined.m_strDetail.clear();
    return combined;
}
