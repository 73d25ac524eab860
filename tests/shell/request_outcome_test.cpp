// SPDX-License-Identifier: GPL-3.0-or-later
// How one request's end becomes an outcome, and how a site's two requests
// (Hongqiao and Pudong) make one.
#include "shell/request_outcome.h"

#include <gtest/gtest.h>

namespace {

// Builds the FetchStatus of a direct download. The cases use status 0 with an error text for a
// failed transfer and 200 for a delivered reply, and they set timedOut or unreadable for the two
// endings that carry no text.
FetchStatus Fetched(long status, const char* error = "", bool timedOut = false, bool unreadable = false)
{
    FetchStatus f;
    f.m_nHttpStatus = status;
    f.m_strError = error;
    f.m_bTimedOut = timedOut;
    f.m_bUnreadable = unreadable;
    return f;
}

// Only state, offers and detail are set, because the combine test compares just those three; the
// reason code keeps its default.
CSiteOutcome Outcome(SiteState state, int offers = 0, const char* detail = "")
{
    CSiteOutcome o;
    o.m_nState = state;
    o.m_nOffers = offers;
    o.m_strDetail = detail;
    return o;
}

} // namespace

// Each case sets a few evidence fields and expects a state and a detail. Offers beat every other
// sign. In these cases a challenge sign gives Blocked at status 200, 403 or 429, while an error
// page or download at 500 or 502 keeps its HTTP failure. Once a download was made, its fetch
// decides and the page's own unreadable flag no longer counts.
TEST(RequestOutcome, EvidenceDecidesTheState)
{
    struct Case {
        const char* name;
        RequestEvidence evidence;
        SiteState state;
        const char* detail;
    };
    // Starts from a default RequestEvidence and applies one lambda, so each case names only the
    // fields it changes. The empty braces in the second case are that default evidence: no offer,
    // no fetch and no sign.
    auto with = [](auto change) {
        RequestEvidence e;
        change(e);
        return e;
    };
    const Case cases[] = {
        { "the site's own no-flights page", with([](RequestEvidence& e) { e.pageSign = PageSign::NoFlights; }),
            SiteState::None, "" },
        // A changed layout: readable, no offer, no sign the parser knows.
        { "no offer and no sign", {}, SiteState::Failed, "page not recognised" },
        { "verification page", with([](RequestEvidence& e) { e.pageSign = PageSign::Challenge; }), SiteState::Blocked,
            "verification required" },
        { "verification page at HTTP 429", with([](RequestEvidence& e) {
             // At 429 the challenge sign outranks the error page's reason, so the state is Blocked
             // and the detail is not HTTP 429.
             e.pageSign = PageSign::Challenge;
             e.bErrorPage = true;
             e.pageError = { OutcomeReason::HttpStatus, "429" };
         }),
            SiteState::Blocked, "verification required" },
        { "error page that merely mentions a check", with([](RequestEvidence& e) {
             // At 502 the error page's reason wins: a check's words on a server error give Failed
             // with HTTP 502, not Blocked.
             e.pageSign = PageSign::Challenge;
             e.bErrorPage = true;
             e.pageError = { OutcomeReason::HttpStatus, "502" };
         }),
            SiteState::Failed, "HTTP 502" },
        { "offers on a page with a check", with([](RequestEvidence& e) {
             // Two offers outrank the challenge sign, so the state is Offers with an empty detail.
             e.nOffers = 2;
             e.pageSign = PageSign::Challenge;
         }),
            SiteState::Offers, "" },
        { "downloaded verification page", with([](RequestEvidence& e) {
             // An nFetches of 1 marks a direct download, which makes fetch count; a 200 reply
             // carrying the challenge sign is Blocked.
             e.nFetches = 1;
             e.fetch = Fetched(200);
             e.pageSign = PageSign::Challenge;
         }),
            SiteState::Blocked, "verification required" },
        { "downloaded verification page at HTTP 403", with([](RequestEvidence& e) {
             // A 403 download with the sign is Blocked, and its own error text, HTTP 403, does not
             // become the detail.
             e.nFetches = 1;
             e.fetch = Fetched(403, "HTTP 403");
             e.pageSign = PageSign::Challenge;
         }),
            SiteState::Blocked, "verification required" },
        { "download at HTTP 429 without a check", with([](RequestEvidence& e) {
             // Without the sign, 429 is an ordinary HTTP failure and the fetch's error text
             // becomes the detail.
             e.nFetches = 1;
             e.fetch = Fetched(429, "HTTP 429");
         }),
            SiteState::Failed, "HTTP 429" },
        { "download at HTTP 500 with a check's words", with([](RequestEvidence& e) {
             // At 500 the sign does not turn the failure into Blocked.
             e.nFetches = 1;
             e.fetch = Fetched(500, "HTTP 500");
             e.pageSign = PageSign::Challenge;
         }),
            SiteState::Failed, "HTTP 500" },
        { "downloaded no-flights reply", with([](RequestEvidence& e) {
             e.nFetches = 1;
             e.fetch = Fetched(200);
             e.pageSign = PageSign::NoFlights;
         }),
            SiteState::None, "" },
        { "offers win over anything", with([](RequestEvidence& e) {
             // Offers win even with bErrorPage set and no reason given.
             e.nOffers = 3;
             e.bErrorPage = true;
         }),
            SiteState::Offers, "" },
        { "error page", with([](RequestEvidence& e) {
             // The detail comes from pageError, here HTTP 502; the next case shows the fallback
             // text when there is no reason.
             e.bErrorPage = true;
             e.pageError = { OutcomeReason::HttpStatus, "502" };
         }),
            SiteState::Failed, "HTTP 502" },
        { "error page without a reason", with([](RequestEvidence& e) { e.bErrorPage = true; }), SiteState::Failed,
            "error page" },
        { "unreadable page", with([](RequestEvidence& e) { e.bPageUnreadable = true; }), SiteState::Failed,
            "unreadable reply" },
        { "every row unreadable, no sign", with([](RequestEvidence& e) { e.nUnreadablePrices = 4; }), SiteState::Failed,
            "page not recognised" },
        { "unreadable prices on a no-flights page", with([](RequestEvidence& e) {
             // One unreadable price row outweighs the no-flights sign, and the detail carries the
             // count, unreadable prices: 1. With no sign at all, the earlier case falls back to
             // page not recognised.
             e.nUnreadablePrices = 1;
             e.pageSign = PageSign::NoFlights;
         }),
            SiteState::Failed, "unreadable prices: 1" },
        // A direct site's page is only the neutral page; its download decides.
        { "download at HTTP 500", with([](RequestEvidence& e) {
             // With a download, the page's evidence is neutral and the fetch's error text becomes
             // the detail word for word.
             e.nFetches = 1;
             e.fetch = Fetched(500, "HTTP 500");
         }),
            SiteState::Failed, "HTTP 500" },
        { "download reset", with([](RequestEvidence& e) {
             e.nFetches = 1;
             e.fetch = Fetched(0, "connection reset");
         }),
            SiteState::Failed, "connection reset" },
        { "download timed out", with([](RequestEvidence& e) {
             // The timeout flag alone, with status 0 and no text, gives TimedOut with an empty
             // detail.
             e.nFetches = 1;
             e.fetch = Fetched(0, "", true);
         }),
            SiteState::TimedOut, "" },
        { "download of garbage", with([](RequestEvidence& e) {
             // The unreadable flag on a 200 download is a failure even though the status is fine.
             e.nFetches = 1;
             e.fetch = Fetched(200, "", false, true);
         }),
            SiteState::Failed, "unreadable reply" },
        { "download fine, page flagged", with([](RequestEvidence& e) {
             // A sound download outweighs the page's unreadable flag, so the no-flights sign gives
             // None.
             e.nFetches = 1;
             e.fetch = Fetched(200);
             e.bPageUnreadable = true;
             e.pageSign = PageSign::NoFlights;
         }),
            SiteState::None, "" },
    };
    for (const Case& c : cases) {
        const CSiteOutcome o = DecideRequestOutcome(c.evidence);
        EXPECT_EQ(o.m_nState, c.state) << c.name;
        EXPECT_EQ(o.m_strDetail, c.detail) << c.name;
        // The code is set beside the detail, and is one the table knows.
        EXPECT_EQ(o.m_reason, COutcomeReason::FromDetail(c.detail)) << c.name;
        // With the check above, every detail the decision produces must parse back to a code other
        // than Other.
        EXPECT_NE(o.m_reason.m_nCode, OutcomeReason::Other) << c.name;
        // The offer count is copied from the evidence unchanged, 0 included, whatever the state.
        EXPECT_EQ(o.m_nOffers, c.evidence.nOffers) << c.name;
    }
}

// Each row gives the two airports' outcomes and the merged one. Offers from either side win, with
// that side's count. TimedOut beats None, Failed beats TimedOut and keeps its detail, and two
// Nones stay None.
TEST(RequestOutcome, TwoRequestsOfOneSiteMakeOneOutcome)
{
    struct Case {
        CSiteOutcome hongqiao, pudong, combined;
    };
    const Case cases[] = {
        { Outcome(SiteState::None), Outcome(SiteState::Offers, 4), Outcome(SiteState::Offers, 4) },
        { Outcome(SiteState::Offers, 2), Outcome(SiteState::Failed, 0, "HTTP 500"), Outcome(SiteState::Offers, 2) },
        // Part of the route was never asked: not "none".
        { Outcome(SiteState::None), Outcome(SiteState::TimedOut), Outcome(SiteState::TimedOut) },
        { Outcome(SiteState::TimedOut), Outcome(SiteState::Failed, 0, "connection reset"),
            Outcome(SiteState::Failed, 0, "connection reset") },
        { Outcome(SiteState::None), Outcome(SiteState::None), Outcome(SiteState::None) },
    };
    for (const Case& c : cases) {
        // Every row is tried both ways round, so the merge must not depend on which airport's
        // outcome is passed first.
        for (const auto& [a, b] : { std::pair(c.hongqiao, c.pudong), std::pair(c.pudong, c.hongqiao) }) {
            const CSiteOutcome o = CombineSiteOutcomes(a, b);
            // States are compared by name, so a mismatch prints readable names rather than
            // numbers.
            EXPECT_EQ(SiteStateName(o.m_nState), std::string(SiteStateName(c.combined.m_nState)));
            EXPECT_EQ(o.m_nOffers, c.combined.m_nOffers);
            EXPECT_EQ(o.m_strDetail, c.combined.m_strDetail);
        }
    }
}

// A nonzero HTTP status wins over the net error and the engine text. With status 0, each listed
// net error code maps to its own reason. An unlisted code keeps the engine text as an Other
// reason, and no information at all gives ErrorPage.
TEST(RequestOutcome, LoadErrorsSayWhatHappened)
{
    const struct {
        int status, netError;
        const char* engineText;
        COutcomeReason reason;
        const char* detail;
    } cases[] = {
        { 500, 0, "whatever the engine says", { OutcomeReason::HttpStatus, "500" }, "HTTP 500" },
        { 404, -101, "", { OutcomeReason::HttpStatus, "404" }, "HTTP 404" },
        { 0, -101, "net::ERR_CONNECTION_RESET", OutcomeReason::ConnectionReset, "connection reset" },
        { 0, -102, "", OutcomeReason::ConnectionRefused, "connection refused" },
        { 0, -118, "", OutcomeReason::ConnectionTimedOut, "connection timed out" },
        { 0, -324, "", OutcomeReason::EmptyReply, "empty reply" },
        { 0, -3, "net::ERR_ABORTED", { OutcomeReason::Other, "net::ERR_ABORTED" }, "net::ERR_ABORTED" },
        { 0, 0, "", OutcomeReason::ErrorPage, "error page" },
    };
    for (const auto& c : cases) {
        const COutcomeReason reason = LoadErrorReason(c.status, c.netError, c.engineText);
        EXPECT_EQ(reason, c.reason) << c.detail;
        // Detail() must render each reason as the text the outcome tests expect; for example,
        // HttpStatus with 404 becomes HTTP 404.
        EXPECT_EQ(reason.Detail(), c.detail);
    }
}

// The direct download sits below the word table and says what went wrong in
// text: each of its texts must read as a reason with words of its own.
TEST(RequestOutcome, DownloadFailuresHaveTheirOwnReasons)
{
    // Each text comes with status 0, as from a failed transfer. Failed must keep it word for word
    // as the detail, and it must still map to a reason code of its own.
    for (const char* error : { "cannot start a download", "reply larger than 64 MB", "connection refused",
             "connection reset", "empty reply", "host not found", "HTTP 503" }) {
        RequestEvidence e;
        e.nFetches = 1;
        e.fetch = Fetched(0, error);
        const CSiteOutcome o = DecideRequestOutcome(e);
        EXPECT_EQ(o.m_nState, SiteState::Failed) << error;
        EXPECT_EQ(o.m_strDetail, error);
        EXPECT_NE(o.m_reason.m_nCode, OutcomeReason::Other) << error;
    }
}
