// SPDX-License-Identifier: GPL-3.0-or-later
// What a search stores as its sites end: each site's own offers although the
// sites' answers arrive interleaved, and nothing at all when switched off.
#include "shell/search_history.h"

#include "platform/settings.h"
#include "tests/support/small_tmpfs.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// Returns fixed seconds, milliseconds derived from them and a fixed day, so stored searches do not
// depend on when the test runs.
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

// Each test gets its own folder and points history.path into it. The destructor resets the
// settings, so a changed path or history.enabled does not reach the next test, and then deletes
// the folder with its database.
class SearchHistoryTest : public ::testing::Test {
protected:
    SearchHistoryTest()
    {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a string literal.
        char pattern[] = "/tmp/farewise-search-history-XXXXXX";
        m_folder = mkdtemp(pattern);
        EXPECT_TRUE(Settings::Instance().Set("history.path", m_folder + "/history.sqlite"));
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

// One record collects every site's offers in one list, in arrival order. Each OnSiteFinished
// stores the offers it attributes to the ending site. Here the agent site takes the offer whose
// agent names it, and the airline site, ending later, takes its two offers plus the 800 from an
// airline that names no site.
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
    // A second end of the same site, with no new offers, adds no rows, and the search is still
    // counted once.
    history.OnSiteFinished(record, "东方航空", Ended(SiteState::None, 0)); // nothing left to take
    // An empty notice means nothing went wrong while storing.
    EXPECT_EQ(history.TakeNotice(), "");

    CPriceHistory* db = history.History();
    ASSERT_NE(db, nullptr);
    const auto searches = db->Searches({});
    ASSERT_EQ(searches.size(), 1u);
    // The minimum over offers without an agent is 700. With an agent only 650 counts, so the two
    // minimums are kept apart.
    EXPECT_EQ(searches[0].nMinPrice, 700);
    EXPECT_EQ(searches[0].nAgentMinPrice, 650);
    std::vector<std::pair<std::string, std::string>> found;
    for (const CHistoryOffer& h : db->OffersOf(searches[0].nId))
        found.emplace_back(h.strSite, h.offer.m_strPrice);
    // Rows follow the order in which the sites ended, the agent site first, then each site's
    // offers in list order.
    const std::vector<std::pair<std::string, std::string>> want
        = { { "携程", "650" }, { "东方航空", "700" }, { "东方航空", "720" }, { "东方航空", "800" } };
    EXPECT_EQ(found, want);
}

TEST_F(SearchHistoryTest, SwitchedOffStoresNothing)
{
    // With history.enabled set to 0, no database is opened or created, and the search leaves no
    // notice.
    EXPECT_TRUE(Settings::Instance().Set("history.enabled", "0"));
    CSearchHistory history(&m_clock);
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", "2026-12-20", "ALL");
    history.OnSearchStarted({ &record });
    history.OnSiteFinished(record, "携程", Ended(SiteState::None, 0));
    EXPECT_EQ(history.History(), nullptr);
    EXPECT_EQ(history.TakeNotice(), "");
    EXPECT_FALSE(std::filesystem::exists(m_folder + "/history.sqlite"));
}

namespace {

// A record as a search starts it: its sites pending.
CFarewiseInfo PendingRecord(const std::vector<std::string>& sites)
{
    // Each site is followed by an &, the same form the search form's sites field uses.
    std::string list;
    for (const std::string& s : sites)
        list += s + "&";
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", "2026-12-20", list);
    // Pending marks the sites the search still waits for; completeness is judged from these
    // states.
    for (const std::string& s : sites)
        record.SiteOutcome(s)->m_nState = SiteState::Pending;
    return record;
}

// Ends the site as the controller does: the record's outcome first, then the history.
void End(CSearchHistory& history, CFarewiseInfo& record, const std::string& site, SiteState state)
{
    *record.SiteOutcome(site) = Ended(state, 0);
    // The record's outcome is set before this call, so the history already sees this site as ended
    // when it checks whether every site has.
    history.OnSiteFinished(record, site, Ended(state, 0));
}

} // namespace

// A stored search is complete only when no site stayed Pending and none was Stopped. A search
// killed midway is still stored, but marked incomplete.
TEST_F(SearchHistoryTest, ASearchIsCompleteOnlyWhenEverySiteEnded)
{
    struct Case {
        const char* name;
        std::vector<SiteState> ends; // 东方航空, then 携程; fewer: killed before the rest
        bool complete;
    };
    const Case cases[] = {
        { "every site answered or failed", { SiteState::None, SiteState::Failed }, true },
        { "stopped (the user, or --timeout)", { SiteState::Offers, SiteState::Stopped }, false },
        { "killed half-way", { SiteState::Offers }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Dropping the database between cases makes each case's search the only one the reader
        // finds.
        std::filesystem::remove(m_folder + "/history.sqlite");
        {
            // Lives in the inner scope, so the writer is destroyed before the reader opens the
            // same file.
            CSearchHistory history(&m_clock);
            CFarewiseInfo record = PendingRecord({ "东方航空", "携程" });
            history.OnSearchStarted({ &record });
            const char* sites[] = { "东方航空", "携程" };
            for (size_t i = 0; i < c.ends.size(); ++i)
                End(history, record, sites[i], c.ends[i]);
            // NotStored is false here: this case's search was stored, whatever its completeness.
            EXPECT_FALSE(history.NotStored());
        }
        CSearchHistory reader(&m_clock);
        const auto searches = reader.History()->Searches({});
        ASSERT_EQ(searches.size(), 1u);
        EXPECT_EQ(searches[0].bComplete, c.complete);
    }
}

TEST_F(SearchHistoryTest, AFullDiskKeepsTheHistoryReadableAndALaterSearchStoresAgain)
{
    // A 1 MB tmpfs lets the test fill the disk; where it cannot be mounted, the test is skipped
    // with the reason.
    CSmallTmpfs disk("1m");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    const std::string path = disk.Path() + "/history.sqlite";
    EXPECT_TRUE(Settings::Instance().Set("history.path", path));
    // Each search in a history of its own, as each command-line search is.
    auto search = [this](const std::string& site) {
        // A new CSearchHistory for each search, which reports whether storing failed and the
        // notice it left.
        CSearchHistory history(&m_clock);
        CFarewiseInfo record = PendingRecord({ site });
        history.OnSearchStarted({ &record });
        record.m_listTickets.AddTail(Offer(site, "700"));
        End(history, record, site, SiteState::Offers);
        return std::make_pair(history.NotStored(), history.TakeNotice());
    };
    auto stored = [this] {
        CSearchHistory reader(&m_clock);
        CPriceHistory* db = reader.History();
        return db ? db->Searches({}).size() : size_t { 0 };
    };
    ASSERT_FALSE(search("东方航空").first);
    // The writer's close left no WAL behind to hold the disk's space.
    EXPECT_FALSE(std::filesystem::exists(path + "-wal") && std::filesystem::file_size(path + "-wal") > 0);

    // Once the disk is full, the search is not stored and the notice says so. The earlier search
    // is still read, and no file is moved aside as damaged, so a full disk is not treated as a
    // broken database.
    disk.Fill();
    const auto [notStored, notice] = search("中国国航");
    EXPECT_TRUE(notStored);
    EXPECT_NE(notice.find("磁盘已满，价格历史暂不记录"), std::string::npos) << notice;
    EXPECT_EQ(stored(), 1u); // still read
    for (const auto& entry : std::filesystem::directory_iterator(disk.Path()))
        EXPECT_EQ(entry.path().filename().string().find(".damaged-"), std::string::npos) << entry.path();

    // Freeing space is enough for the next search, in a new history, to be stored again.
    disk.Free();
    EXPECT_FALSE(search("海南航空").first);
    EXPECT_EQ(stored(), 2u);
}

TEST_F(SearchHistoryTest, AReadOnlyHistoryIsReadAndSaysOnceThatSearchesAreNotStored)
{
    CSmallTmpfs disk("1m");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    const std::string path = disk.Path() + "/history.sqlite";
    EXPECT_TRUE(Settings::Instance().Set("history.path", path));
    {
        // Stores one search while the disk is still writable, so there is something to read after
        // the remount.
        CSearchHistory history(&m_clock);
        CFarewiseInfo record = PendingRecord({ "东方航空" });
        history.OnSearchStarted({ &record });
        record.m_listTickets.AddTail(Offer("东方航空", "700"));
        End(history, record, "东方航空", SiteState::Offers);
        ASSERT_FALSE(history.NotStored());
    }
    // Remounting needs privileges; on failure, errno's text explains why.
    ASSERT_TRUE(disk.RemountReadOnly()) << std::strerror(errno);

    // One history for the window's whole life: its calendar reads, and two searches.
    CSearchHistory history(&m_clock);
    // The history opened on the read-only file still returns a database, and it reads the stored
    // search.
    CPriceHistory* db = history.History();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(db->Searches({}).size(), 1u);
    std::vector<std::string> notices;
    // Neither search is stored and the count stays 1. The first notice names the read-only state
    // and the system's error text, and the second is empty, so the warning comes once per history.
    for (const char* site : { "中国国航", "海南航空" }) {
        CFarewiseInfo record = PendingRecord({ site });
        history.OnSearchStarted({ &record });
        End(history, record, site, SiteState::None);
        EXPECT_TRUE(history.NotStored()) << site;
        notices.push_back(history.TakeNotice());
        ASSERT_NE(history.History(), nullptr) << site;
        EXPECT_EQ(history.History()->Searches({}).size(), 1u) << site;
    }
    EXPECT_NE(notices[0].find("只读"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find("Read-only file system"), std::string::npos) << notices[0];
    EXPECT_EQ(notices[1], "");
}
