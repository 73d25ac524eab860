// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatch, the life of one parser run and the parser table itself.
#include "parsers/parser_framework.h"
#include "requests/search_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Exact site keys; a dispatch row matches only when the request's site equals its key.
const char kSpring[] = "春秋航空";
const char kTianjin[] = "天津航空";

// Parsers of the test table: they record that they ran.
int g_nRuns = 0;
std::string g_strRanWith;

// Does not go through RunParser, so it appends nothing; it only records that it ran and for which
// site.
void CountingParser(CParserWorker& worker)
{
    ++g_nRuns;
    g_strRanWith = worker.m_request.m_strSite;
}

// Starts from the stamped offer (company, places, codes, date, price "0") and fills flight, plane,
// both times and a nonzero price, which is every field IsCompleteOffer checks below.
CTicketInfo CompleteOffer(const CParserWorker& worker, const char* flightNo)
{
    CTicketInfo offer = NewStampedOffer(worker);
    offer.m_strFlightNo = flightNo;
    offer.m_strPlaneType = "320";
    offer.m_strDepTime = "08:00";
    offer.m_strArrTime = "10:10";
    offer.m_strPrice = "680";
    return offer;
}

// Appends one offer, then fails as a broken page would.
void ThrowingParser(CParserWorker& worker)
{
    // RunParser catches the throw, so the offer appended before it stays in the search, and
    // control returns here, which the count after it proves.
    RunParser(worker, worker.m_request.m_strSite, [&] {
        AppendIfComplete(worker, CompleteOffer(worker, "9C8801"));
        throw std::runtime_error("the page changed");
    });
    ++g_nRuns;
}

void ThrowingAnythingParser(CParserWorker& worker)
{
    RunParser(worker, worker.m_request.m_strSite, [&] {
        AppendIfComplete(worker, CompleteOffer(worker, "9C8801"));
        // Throws a value that is not a std::exception, which RunParser logs with its own message.
        throw 42;
    });
}

// A page that repeats rows, an agent's among them, and then fails.
void RepeatingParser(CParserWorker& worker)
{
    // Trace against an earlier 9C8801 680: this run keeps 9C8801 680, 9C8803 680, 9C8801 790 and
    // the 携程 9C8803. The second and third 9C8801 680 are dropped, and so is the repeated agent
    // row, which gives five offers with four for 春秋航空.
    RunParser(worker, worker.m_request.m_strSite, [&] {
        CTicketInfo dearer = CompleteOffer(worker, "9C8801");
        dearer.m_strPrice = "790";
        CTicketInfo agent = CompleteOffer(worker, "9C8803");
        agent.m_strAgent = "携程";
        for (const CTicketInfo& offer : { CompleteOffer(worker, "9C8801"), CompleteOffer(worker, "9C8803"),
                 CompleteOffer(worker, "9C8801"), dearer, agent, CompleteOffer(worker, "9C8801"), agent })
            AppendIfComplete(worker, offer);
        throw std::runtime_error("the page ends here");
    });
}

void EmptyPageParser(CParserWorker& worker)
{
    // A run that appends nothing, used to show that the site still counts as answered with 0.
    RunParser(worker, worker.m_request.m_strSite, [] {});
}

class Dispatch : public ::testing::Test {
protected:
    // Busy is set so each test can see the dispatch clear it. The address is nonempty because an
    // empty one runs no parser.
    Dispatch()
        : m_search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL")
    {
        g_nRuns = 0;
        g_strRanWith.clear();
        m_worker.m_request.m_strUrl = "http://127.0.0.1:18901/search";
        m_worker.m_request.m_strSite = kSpring;
        m_worker.m_request.m_strDepCity = "北京";
        m_worker.m_request.m_strArrCity = "上海";
        m_worker.m_request.m_strDepCode = "PEK";
        m_worker.m_request.m_strArrCode = "SHA";
        m_worker.m_request.m_strDate = "2009-06-27";
        m_worker.m_pSearch = &m_search;
        m_worker.m_bBusy = true;
    }

    // Declared before m_worker, which points to it from the constructor body.
    CFarewiseInfo m_search;
    CSavedPageWorker m_worker;
};

} // namespace

TEST_F(Dispatch, RunsTheMatchingRowAndReportsCompletion)
{
    // Only the row whose key equals the request's site runs; had the 上海航空 row run, ThrowingParser
    // would have raised g_nRuns as well.
    std::vector<SiteParserRow> table = { { "上海航空", ThrowingParser }, { kSpring, CountingParser } };
    ParseSiteResultWith(m_worker, table);
    EXPECT_EQ(g_nRuns, 1);
    EXPECT_EQ(g_strRanWith, kSpring);
    EXPECT_FALSE(m_worker.m_bBusy);
    EXPECT_EQ(m_worker.m_nDoneNotices, 1);
}

TEST_F(Dispatch, NamesThatAreNotKeysRunNothingButAreReported)
{
    std::vector<SiteParserRow> table = { { kSpring, CountingParser } };
    // Trailing and leading blanks, a prefix, a translation and the empty name all fail exact
    // matching.
    for (std::string name : { std::string(kSpring) + " ", std::string(" ") + kSpring, std::string("春秋"),
             std::string("SPRING"), std::string() }) {
        m_worker.m_request.m_strSite = name;
        m_worker.m_bBusy = true;
        // The notice counter accumulates across iterations, so each pass compares against its own
        // snapshot.
        int notices = m_worker.m_nDoneNotices;
        ParseSiteResultWith(m_worker, table);
        EXPECT_EQ(g_nRuns, 0) << name;
        EXPECT_FALSE(m_worker.m_bBusy) << name;
        EXPECT_EQ(m_worker.m_nDoneNotices, notices + 1) << name;
    }
}

TEST_F(Dispatch, AnEmptyAddressRunsNoParser)
{
    m_worker.m_request.m_strUrl.clear();
    ParseSiteResultWith(m_worker, { { kSpring, CountingParser } });
    EXPECT_EQ(g_nRuns, 0);
    EXPECT_FALSE(m_worker.m_bBusy);
    EXPECT_EQ(m_worker.m_nDoneNotices, 1);
    // -1 marks a site that never answered, unlike the 0 of a run that found nothing.
    EXPECT_EQ(m_search.SiteCount(kSpring), -1);
}

TEST_F(Dispatch, AnExceptionEndsTheRunAndKeepsEarlierOffers)
{
    const std::pair<SiteParser, std::string> parsers[] = {
        { ThrowingParser, u8"Warning: the 春秋航空 parser stopped: the page changed\n" },
        { ThrowingAnythingParser, u8"Warning: the 春秋航空 parser stopped: an exception that is no std::exception\n" },
    };
    for (const auto& [parser, logged] : parsers) {
        // A fresh search for each parser, so the expected single offer and count of 1 are not
        // carried over from the previous pass.
        CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
        m_worker.m_pSearch = &search;
        m_worker.m_nDoneNotices = 0;
        ::testing::internal::CaptureStderr();
        ParseSiteResultWith(m_worker, { { kSpring, parser } });
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), logged);
        ASSERT_EQ(search.m_listTickets.GetCount(), 1);
        EXPECT_EQ(search.m_listTickets.GetAt(0)->m_strFlightNo, "9C8801");
        EXPECT_EQ(search.SiteCount(kSpring), 1);
        EXPECT_EQ(m_worker.m_nDoneNotices, 1);
    }
    EXPECT_EQ(g_nRuns, 1); // the parser itself went on after its run
}

TEST_F(Dispatch, IdenticalRowsOfOnePageFoldIntoOneOffer)
{
    // An offer of an earlier page stays, however alike.
    AppendOffer(m_search, CompleteOffer(m_worker, "9C8801"));
    ::testing::internal::CaptureStderr();
    ParseSiteResultWith(m_worker, { { kSpring, RepeatingParser } });
    ::testing::internal::GetCapturedStderr();
    std::vector<std::string> offers;
    for (const CTicketInfo& o : m_search.m_listTickets)
        offers.push_back(o.m_strFlightNo + " " + o.m_strPrice + " " + o.m_strAgent);
    const std::vector<std::string> expected
        = { "9C8801 680 ", "9C8801 680 ", "9C8803 680 ", "9C8801 790 ", "9C8803 680 携程" };
    EXPECT_EQ(offers, expected);
    EXPECT_EQ(m_search.SiteCount(kSpring), 4);
    EXPECT_EQ(m_search.SiteCount("携程"), 1);
}

TEST_F(Dispatch, ARunWithoutCandidatesCountsTheSiteAsAnswered)
{
    ParseSiteResultWith(m_worker, { { kSpring, EmptyPageParser } });
    EXPECT_EQ(m_search.SiteCount(kSpring), 0);
    // No offer is stored, yet the count is 0 rather than -1.
    EXPECT_TRUE(m_search.m_listTickets.IsEmpty());

    // Answering again leaves an earlier count alone.
    AppendOffer(m_search, CompleteOffer(m_worker, "9C8801"));
    // The earlier offer already made the count 1, and an empty run does not reset it.
    ParseSiteResultWith(m_worker, { { kSpring, EmptyPageParser } });
    EXPECT_EQ(m_search.SiteCount(kSpring), 1);
}

TEST_F(Dispatch, NoSearchRecordNoRun)
{
    m_worker.m_pSearch = nullptr;
    // Even without a search record, the done notice is still sent once.
    ParseSiteResultWith(m_worker, { { kSpring, ThrowingParser } });
    EXPECT_EQ(m_worker.m_nDoneNotices, 1);
}

TEST_F(Dispatch, StampedOffersAndTheAcceptanceTest)
{
    // The stamped company is taken from the request's site key.
    m_worker.m_request.m_strSite = kTianjin;
    CTicketInfo offer = NewStampedOffer(m_worker);
    EXPECT_EQ(offer.m_strCompany, kTianjin);
    EXPECT_EQ(offer.m_strDepPlace, "北京");
    EXPECT_EQ(offer.m_strArrPlace, "上海");
    EXPECT_EQ(offer.m_strDepCode, "PEK");
    EXPECT_EQ(offer.m_strArrCode, "SHA");
    EXPECT_EQ(offer.m_strDate, "2009-06-27");
    EXPECT_EQ(offer.m_strPrice, "0");
    EXPECT_EQ(offer.m_strFlightNo, "");
    EXPECT_FALSE(IsCompleteOffer(offer));

    CTicketInfo complete = CompleteOffer(m_worker, "GS7501");
    EXPECT_TRUE(IsCompleteOffer(complete));
    // Member pointers let the loop blank each required field of a complete offer in turn.
    std::string CTicketInfo::*required[] = { &CTicketInfo::m_strFlightNo, &CTicketInfo::m_strCompany,
        &CTicketInfo::m_strPlaneType, &CTicketInfo::m_strDepTime, &CTicketInfo::m_strArrTime };
    for (auto field : required) {
        CTicketInfo missing = complete;
        missing.*field = "";
        // Each blanked field makes the offer fail, so nothing is appended.
        EXPECT_FALSE(AppendIfComplete(m_worker, missing));
    }
    CTicketInfo unpriced = complete;
    unpriced.m_strPrice = "0";
    EXPECT_FALSE(AppendIfComplete(m_worker, unpriced));
    // Only the exact text "0" fails the acceptance test; "00" passes it and
    // is dropped by the shared append step as no price.
    unpriced.m_strPrice = "00";
    // The acceptance test passes here, but the search stores nothing and counts one unreadable
    // offer for the site.
    EXPECT_TRUE(AppendIfComplete(m_worker, unpriced));
    EXPECT_EQ(m_search.m_listTickets.GetCount(), 0);
    EXPECT_EQ(m_search.SiteUnreadable(kTianjin), 1);
    unpriced.m_strPrice = "650";
    EXPECT_TRUE(AppendIfComplete(m_worker, unpriced));
    EXPECT_EQ(m_search.m_listTickets.GetCount(), 1);
    EXPECT_EQ(m_search.SiteCount(kTianjin), 1);
}

TEST(DirectFetchPath, RemovesTheHostAndTheScheme)
{
    EXPECT_EQ(DirectFetchPath("http://127.0.0.1:18912/flight/flightresult.action", "127.0.0.1:18912"),
        "/flight/flightresult.action");
    EXPECT_EQ(DirectFetchPath("http://b2c.example/B2C/a.dat?x=1", "b2c.example"), "/B2C/a.dat?x=1");
    // Every occurrence goes, as the old rule does.
    EXPECT_EQ(DirectFetchPath("http://h.example/p?back=http://h.example/q", "h.example"), "/p?back=/q");
    // When the host does not match, only the scheme is stripped.
    EXPECT_EQ(DirectFetchPath("http://other.example/p", "h.example"), "other.example/p");
}

TEST(ParserTable, EachRowIsASiteKeyOnceInDispatchOrder)
{
    // The order the dispatch compares the keys in: the registry's, which is the
    // plan's. Every row is compared and keys are unique, so it changes nothing.
    const std::vector<std::string> order
        = { "春秋航空", "上海航空", "吉祥航空", "南方航空", "东方航空", "山东航空", "中国国航", "四川航空", "深圳航空",
              "厦门航空", "海南航空", "天津航空", "金鹿航空", "西部航空", "携程", "艺龙" };
    // The plan's keys must be exactly this set, in any order.
    const auto& plan = SitePlanOrder();
    EXPECT_TRUE(std::is_permutation(order.begin(), order.end(), plan.begin(), plan.end()));
    std::set<std::string> seen;
    // Starting at -1 lets the first row sit at any position; the strict comparison below then
    // rejects both a row out of order and a repeated key.
    long last = -1;
    for (const SiteParserRow& row : SiteParserTable()) {
        ASSERT_NE(row.m_szSiteKey, nullptr);
        ASSERT_NE(row.m_pParse, nullptr) << row.m_szSiteKey;
        auto at = std::find(order.begin(), order.end(), row.m_szSiteKey);
        ASSERT_NE(at, order.end()) << row.m_szSiteKey << " is not a site key";
        EXPECT_TRUE(seen.insert(row.m_szSiteKey).second) << row.m_szSiteKey << " has two rows";
        EXPECT_GT(at - order.begin(), last) << row.m_szSiteKey << " is out of order";
        last = at - order.begin();
    }
}
