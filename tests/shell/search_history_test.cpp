// SPDX-License-Identifier: GPL-3.0-or-later
// What a search stores as its sites end: each site's own offers although the
// sites' answers arrive interleaved, and nothing at all when switched off.
#include "shell/search_history.h"

#include "platform/settings.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class FixedClock : public IClock {
public:
    int64_t Now() const override { return 1'797'000'000; }
    int64_t NowMs() const override { return Now() * 1000; }
    std::string Today() const override { return "2026-12-14"; }
};

CTicketInfo Offer(const std::string& company, const std::string& price, const std::string& agent = "")
{
    CTicketInfo o;
    o.m_strCompany = company;
    o.m_strPrice = price;
    o.m_strAgent = agent;
    return o;
}

CSiteOutcome Ended(SiteState state, int offers)
{
    CSiteOutcome outcome;
    outcome.m_nState = state;
    outcome.m_nOffers = offers;
    return outcome;
}

class SearchHistoryTest : public ::testing::Test {
protected:
    SearchHistoryTest()
    {
        char pattern[] = "/tmp/farewise-search-history-XXXXXX";
        m_folder = mkdtemp(pattern);
        Settings::Instance().Set("history.path", m_folder + "/history.sqlite");
    }
    ~SearchHistoryTest() override
    {
        Settings::Instance().ResetToDefaults();
        std::filesystem::remove_all(m_folder);
    }
    std::string m_folder;
    FixedClock m_clock;
};

} // namespace

TEST_F(SearchHistoryTest, InterleavedAnswersKeepTheirOwnOffers)
{
    CSearchHistory history(&m_clock);
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", "2026-12-20", "东方航空&携程&");
    history.OnSearchStarted({ &record });
    // 东方航空's Hongqiao answer, then 携程's, then 东方航空's Pudong answer and
    // an offer whose airline names no site; 携程 ends first.
    record.m_listTickets.AddTail(Offer("东方航空", "700"));
    record.m_listTickets.AddTail(Offer("东航", "650", "携程"));
    record.m_listTickets.AddTail(Offer("东方航空", "720"));
    history.OnSiteFinished(record, "携程", Ended(SiteState::Offers, 1));
    record.m_listTickets.AddTail(Offer("某航空", "800"));
    history.OnSiteFinished(record, "东方航空", Ended(SiteState::Offers, 3));
    history.OnSiteFinished(record, "东方航空", Ended(SiteState::None, 0)); // nothing left to take
    EXPECT_EQ(history.TakeNotice(), "");

    CPriceHistory* db = history.History();
    ASSERT_NE(db, nullptr);
    const auto searches = db->Searches({});
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].nMinPrice, 700);
    EXPECT_EQ(searches[0].nAgentMinPrice, 650);
    std::vector<std::pair<std::string, std::string>> found;
    for (const CHistoryOffer& h : db->OffersOf(searches[0].nId))
        found.emplace_back(h.strSite, h.offer.m_strPrice);
    const std::vector<std::pair<std::string, std::string>> want
        = { { "携程", "650" }, { "东方航空", "700" }, { "东方航空", "720" }, { "东方航空", "800" } };
    EXPECT_EQ(found, want);
}

TEST_F(SearchHistoryTest, SwitchedOffStoresNothing)
{
    Settings::Instance().Set("history.enabled", "0");
    CSearchHistory history(&m_clock);
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", "2026-12-20", "ALL");
    history.OnSearchStarted({ &record });
    history.OnSiteFinished(record, "携程", Ended(SiteState::None, 0));
    EXPECT_EQ(history.History(), nullptr);
    EXPECT_EQ(history.TakeNotice(), "");
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/history.sqlite"));
}
