// SPDX-License-Identifier: GPL-3.0-or-later
// How one request's end becomes an outcome, and how a site's two requests
// (Hongqiao and Pudong) make one.
#include "shell/request_outcome.h"

#include <gtest/gtest.h>

namespace {

FetchStatus Fetched(long status, const char* error = "", bool timedOut = false, bool unreadable = false)
{
    FetchStatus f;
    f.m_nHttpStatus = status;
    f.m_strError = error;
    f.m_bTimedOut = timedOut;
    f.m_bUnreadable = unreadable;
    return f;
}

CSiteOutcome Outcome(SiteState state, int offers = 0, const char* detail = "")
{
    CSiteOutcome o;
    o.m_nState = state;
    o.m_nOffers = offers;
    o.m_strDetail = detail;
    return o;
}

} // namespace

TEST(RequestOutcome, EvidenceDecidesTheState)
{
    struct Case {
        const char* name;
        RequestEvidence evidence;
        SiteState state;
        const char* detail;
    };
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
             e.pageSign = PageSign::Challenge;
             e.bErrorPage = true;
             e.strPageError = "HTTP 429";
         }),
            SiteState::Blocked, "verification required" },
        { "error page that merely mentions a check", with([](RequestEvidence& e) {
             e.pageSign = PageSign::Challenge;
             e.bErrorPage = true;
             e.strPageError = "HTTP 502";
         }),
            SiteState::Failed, "HTTP 502" },
        { "offers on a page with a check", with([](RequestEvidence& e) {
             e.nOffers = 2;
             e.pageSign = PageSign::Challenge;
         }),
            SiteState::Offers, "" },
        { "downloaded verification page", with([](RequestEvidence& e) {
             e.nFetches = 1;
             e.fetch = Fetched(200);
             e.pageSign = PageSign::Challenge;
         }),
            SiteState::Blocked, "verification required" },
        { "downloaded verification page at HTTP 403", with([](RequestEvidence& e) {
             e.nFetches = 1;
             e.fetch = Fetched(403, "HTTP 403");
             e.pageSign = PageSign::Challenge;
         }),
            SiteState::Blocked, "verification required" },
        { "download at HTTP 429 without a check", with([](RequestEvidence& e) {
             e.nFetches = 1;
             e.fetch = Fetched(429, "HTTP 429");
         }),
            SiteState::Failed, "HTTP 429" },
        { "download at HTTP 500 with a check's words", with([](RequestEvidence& e) {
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
             e.nOffers = 3;
             e.bErrorPage = true;
         }),
            SiteState::Offers, "" },
        { "error page", with([](RequestEvidence& e) {
             e.bErrorPage = true;
             e.strPageError = "HTTP 502";
         }),
            SiteState::Failed, "HTTP 502" },
        { "error page without a reason", with([](RequestEvidence& e) { e.bErrorPage = true; }), SiteState::Failed,
            "error page" },
        { "unreadable page", with([](RequestEvidence& e) { e.bPageUnreadable = true; }), SiteState::Failed,
            "unreadable reply" },
        { "every row unreadable, no sign", with([](RequestEvidence& e) { e.nUnreadablePrices = 4; }), SiteState::Failed,
            "page not recognised" },
        { "unreadable prices on a no-flights page", with([](RequestEvidence& e) {
             e.nUnreadablePrices = 1;
             e.pageSign = PageSign::NoFlights;
         }),
            SiteState::Failed, "unreadable prices: 1" },
        // A direct site's page is only the neutral page; its download decides.
        { "download at HTTP 500", with([](RequestEvidence& e) {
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
             e.nFetches = 1;
             e.fetch = Fetched(0, "", true);
         }),
            SiteState::TimedOut, "" },
        { "download of garbage", with([](RequestEvidence& e) {
             e.nFetches = 1;
             e.fetch = Fetched(200, "", false, true);
         }),
            SiteState::Failed, "unreadable reply" },
        { "download fine, page flagged", with([](RequestEvidence& e) {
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
        EXPECT_EQ(o.m_nOffers, c.evidence.nOffers) << c.name;
    }
}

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
        for (const auto& [a, b] : { std::pair(c.hongqiao, c.pudong), std::pair(c.pudong, c.hongqiao) }) {
            const CSiteOutcome o = CombineSiteOutcomes(a, b);
            EXPECT_EQ(SiteStateName(o.m_nState), std::string(SiteStateName(c.combined.m_nState)));
            EXPECT_EQ(o.m_nOffers, c.combined.m_nOffers);
            EXPECT_EQ(o.m_strDetail, c.combined.m_strDetail);
        }
    }
}

TEST(RequestOutcome, LoadErrorsSayWhatHappened)
{
    EXPECT_EQ(LoadErrorDetail(500, 0, "whatever the engine says"), "HTTP 500");
    EXPECT_EQ(LoadErrorDetail(404, -101, ""), "HTTP 404");
    EXPECT_EQ(LoadErrorDetail(0, -101, "net::ERR_CONNECTION_RESET"), "connection reset");
    EXPECT_EQ(LoadErrorDetail(0, -102, ""), "connection refused");
    EXPECT_EQ(LoadErrorDetail(0, -324, ""), "empty reply");
    EXPECT_EQ(LoadErrorDetail(0, -3, "net::ERR_ABORTED"), "net::ERR_ABORTED");
    EXPECT_EQ(LoadErrorDetail(0, 0, ""), "error page");
}
