// SPDX-License-Identifier: GPL-3.0-or-later
#include "site_outcome.h"

// Each state maps to the name SiteStateFromName reads back; the empty string after the switch is
// reached only by a value outside the enumerators.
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

std::string SiteStateWords(SiteState state, int offers)
{
    std::string words;
    // The cases come from outcome_words.def: STATE lines become cases, and REASON expands to
    // nothing, so the file's reason lines add no cases here.
    switch (state) {
#define REASON(name, code, argument, detail, text)
#define STATE(name, text)                                                                                              \
    case SiteState::name:                                                                                              \
        words = text;                                                                                                  \
        break;
#include "outcome_words.def"
#undef REASON
#undef STATE
    }
    // Only the first "%s" is filled with the offer count, so a state text holding "%s" with offers
    // 3 reads with "3" in its place; a text without "%s" is returned unchanged.
    const size_t slot = words.find("%s");
    if (slot != std::string::npos)
        words.replace(slot, 2, std::to_string(offers));
    return words;
}

std::string OutcomeWords(const CSiteOutcome& outcome)
{
    const std::string words = SiteStateWords(outcome.m_nState, outcome.m_nOffers);
    // Only a failed outcome gets its reason appended; a blocked one shows its state's words alone.
    if (outcome.m_nState != SiteState::Failed)
        return words;
    const COutcomeReason reason = outcome.Reason();
    // Reason() is used rather than m_reason, so an outcome read back with only its detail still
    // shows a reason; an empty reason leaves the state's words bare.
    return reason.Empty() ? words : words + "：" + reason.Words();
}

const char* const kBlockedAdvice = "请在云翼宝窗口中完成验证";

SiteState SiteStateFromName(const std::string& name)
{
    // NotAsked is left out of the list because it is the fallback, so "notAsked" and any unknown
    // text both give NotAsked.
    for (SiteState state : { SiteState::Pending, SiteState::Offers, SiteState::None, SiteState::TimedOut,
             SiteState::Failed, SiteState::Stopped, SiteState::Blocked })
        if (name == SiteStateName(state))
            return state;
    return SiteState::NotAsked;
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
    // The comparison is strict, so on equal weights the first outcome is kept; first TimedOut (4)
    // and second None (2) keep the first.
    CSiteOutcome combined = Weight(second.m_nState) > Weight(first.m_nState) ? second : first;
    combined.m_nOffers = first.m_nOffers + second.m_nOffers;
    // Any offers from either request make the combined state Offers, whichever state weighed more.
    if (combined.m_nOffers > 0)
        combined.m_nState = SiteState::Offers;
    // Only failed and blocked outcomes keep a reason; any other clears the reason and the detail
    // SetReason derives from it, which the copied outcome may have carried.
    if (combined.m_nState != SiteState::Failed && combined.m_nState != SiteState::Blocked)
        combined.SetReason({});
    return combined;
}
