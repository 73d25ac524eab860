// SPDX-License-Identifier: GPL-3.0-or-later
// The search command, the hand-out of requests and the handling of reports,
// driven with fake browsers, a fake page and a fake clock.
#include "shell/search_controller.h"

#include "platform/html_document.h"
#include "platform/program_paths.h"
#include "platform/settings.h"
#include "shell/load_gate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <deque>
#include <filesystem>
#include <map>
#include <set>

namespace {

struct Navigation {
    std::string url;
    NavigateFlags flags;
    std::string headers;
    std::string body;
};

class FakeBrowser : public IBrowserBackend {
public:
    void Navigate(
        const std::string& url, NavigateFlags flags, const std::string& headers, const std::string& body) override
    {
        navigations.push_back({ url, flags, headers, body });
        loads.Reset();
    }
    void Stop() override
    {
        ++stops;
        loads.Reset();
    }
    std::vector<Navigation> navigations;
    int stops = 0;
    // As the Qt browser tells its loads apart (see EngineEnd).
    CLoadGate loads;
};

class FakePage : public IPageHost {
public:
    std::string GetElementValue(const std::string& id) override { return id == "TicketInputInfo" ? form : ""; }
    void CallScript(const std::string& function, const std::vector<std::string>& args) override
    {
        calls.push_back({ function, args });
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }

    std::vector<std::string> CallsOf(const std::string& function) const
    {
        std::vector<std::string> firstArgs;
        for (const auto& [name, args] : calls)
            if (name == function)
                firstArgs.push_back(args.size() > 1 ? args[1] : args.at(0));
        return firstArgs;
    }
    std::string form;
    std::vector<std::pair<std::string, std::vector<std::string>>> calls;
    std::vector<std::string> messages;
};

class FakeClock : public IClock {
public:
    int64_t Now() const override { return now; }
    std::string Today() const override { return "2026-12-14"; }
    int64_t now = 1'000'000;
};

// Holds background work until the test lets it finish.
class ManualRunner : public IBackgroundRunner {
public:
    void Run(std::function<void()> work, std::function<void()> then) override
    {
        pending.push_back({ std::move(work), std::move(then) });
    }
    void FinishAll()
    {
        while (!pending.empty()) {
            auto job = std::move(pending.front());
            pending.pop_front();
            job.first();
            job.second();
        }
    }
    std::deque<std::pair<std::function<void()>, std::function<void()>>> pending;
};

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Nothing listens here: a direct download that slips through fails at once.
        for (const char* key :
            { "southern.search_host", "tianjin.search_host", "deer.search_host", "west.search_host" })
            EXPECT_TRUE(Settings::Instance().Set(key, "127.0.0.1:9"));
        for (int i = 0; i < kMaxWorkers; ++i)
            workers[i] = std::make_unique<SearchWorker>(&browsers[i], &clock);
        controller.m_listTimetable.AddTail(
            { "MU5101", "东方航空", "天津滨海机场", "上海虹桥机场", "07:00", "09:10", "1234567", "333", "" });
        controller.m_listTimetable.AddTail(
            { "CA1501", "中国国航", "天津滨海机场", "上海虹桥机场", "08:00", "10:10", "1234567", "747", "" });
        controller.m_listFares.AddTail({ "", "", "TSN", "SHA", "", "", "", "", "1130" });
        UseWorkers(kDefaultWorkers);
        controller.m_fnRenderPages = [this](const CityList&, const TimetableList&, CFarewiseInfo&) { ++renders; };
        controller.m_fnRenderRoundTrips = [this](const CityList&, const CFarewiseInfo& out, const CFarewiseInfo& back) {
            pairPages.push_back(out.m_strDate + ">" + back.m_strDate);
        };
        controller.m_fnSiteFinished = [this](const CFarewiseInfo&, const std::string& site,
                                          const CSiteOutcome& outcome) { finished.emplace_back(site, outcome); };
    }
    void TearDown() override { Settings::Instance().ResetToDefaults(); }

    // The first `n` workers are the pool (LoadData gives them their owner).
    void UseWorkers(int n)
    {
        count = n;
        std::vector<SearchWorker*> pool;
        for (int i = 0; i < n; ++i)
            pool.push_back(workers[i].get());
        controller.AttachWorkers(pool);
        controller.LoadData();
    }

    // Completes the worker's current page (no document: the parser finds nothing).
    void Complete(int i, const std::string& title = "", bool error = false, const std::string& why = "")
    {
        LoadedPage page;
        page.strTitle = title;
        page.strUrl = "http://site/";
        page.load = error ? PageLoad::kFailed : PageLoad::kLoaded;
        page.error = COutcomeReason::FromDetail(why);
        // No page to parse here: the parser is told it saw the site's own
        // "no flights" message (a page without it is "page not recognised").
        if (!error)
            workers[i]->m_pageSign = PageSign::NoFlights;
        workers[i]->OnDocumentComplete(page);
    }
    // The engine's reports, in its order: a load given up (a time-out, a stop,
    // a retry) ends only after the next navigation was asked for, and before
    // that navigation starts.
    void EngineStart(int i) { browsers[i].loads.Started(); }
    void EngineEnd(int i, bool error, const std::string& why = "")
    {
        if (browsers[i].loads.Ended() == 0)
            return;
        Complete(i, "", error, why);
    }
    // Completes every busy worker until the search ends.
    void CompleteAll()
    {
        for (int round = 0; round < 400 && controller.IsSearching(); ++round)
            for (int i = 0; i < count; ++i)
                if (workers[i]->m_bBusy)
                    Complete(i);
    }
    const CSiteOutcome& OutcomeOf(const std::string& site, size_t record = 0)
    {
        return *std::next(controller.StartedSearches().begin(), static_cast<long>(record))->get()->SiteOutcome(site);
    }
    int BusyCount() const
    {
        int n = 0;
        for (const auto& w : workers)
            n += w->m_bBusy ? 1 : 0;
        return n;
    }

    FakePage page;
    FakeClock clock;
    FakeBrowser browsers[kMaxWorkers];
    std::unique_ptr<SearchWorker> workers[kMaxWorkers];
    int count = 0;
    SearchController controller { &page, &clock };
    int renders = 0;
    // "outbound date>return date" for each rewrite of a round trip's pairs.
    std::vector<std::string> pairPages;
    std::vector<std::pair<std::string, CSiteOutcome>> finished;
};

const char kTenSites[] = "春秋航空&上海航空&吉祥航空&东方航空&山东航空&中国国航&四川航空&厦门航空&海南航空&携程&";

} // namespace

TEST_F(Dispatch, ProgressNeverReachesHundred)
{
    page.form = std::string("天津,上海,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,") + kTenSites + ",";
    controller.OnSearch();
    ASSERT_TRUE(page.messages.empty()) << page.messages[0];
    EXPECT_EQ(page.calls.at(0).first, "setviewcompanys");
    EXPECT_EQ(BusyCount(), 6); // worker 7 only serves searches with 深圳航空
    EXPECT_TRUE(browsers[6].navigations.empty());

    std::vector<std::string> progress;
    for (int round = 0; round < 20 && controller.IsSearching(); ++round)
        for (int i = 0; i < 6; ++i)
            if (workers[i]->m_bBusy)
                Complete(i);
    for (const auto& p : page.CallsOf("setall"))
        progress.push_back(p.substr(0, p.find(';')));
    ASSERT_EQ(progress.size(), 10u);
    EXPECT_EQ(progress[0], "60%");
    EXPECT_EQ(progress[1], "70%");
    for (size_t i = 4; i < progress.size(); ++i)
        EXPECT_EQ(progress[i], "95%");
    EXPECT_EQ(page.CallsOf("setover").size(), 1u);
    EXPECT_FALSE(controller.IsSearching());
    EXPECT_EQ(renders, 10);
}

TEST_F(Dispatch, SiteChoiceFromTimetable)
{
    page.form = "天津,上海,TSN,SHA,2026-12-20,FALSE,FALSE,FALSE,,,";
    controller.OnSearch();
    EXPECT_EQ(page.calls.at(0).second.at(0), "东方航空&中国国航&携程&艺龙&");
    controller.OnStop();
    page.calls.clear();
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,,";
    controller.OnSearch();
    EXPECT_EQ(page.calls.at(0).second.at(0), "ALL");
    EXPECT_EQ(BusyCount(), 6); // "ALL" does not name 深圳航空, so worker 7 stays idle
}

TEST_F(Dispatch, PudongRepeatIsHandedOutAtOnceAndLongChainsFirst)
{
    controller.m_listTimetable.AddTail(
        { "FM9101", "上海航空", "天津滨海机场", "上海浦东机场", "09:00", "11:10", "1234567", "738", "" });
    page.form = std::string("天津,上海,TSN,SHA,2026-12-20,FALSE,FALSE,FALSE,,") + kTenSites + ",";
    controller.OnSearch();
    // Five of the ten sites are asked again for Pudong: 15 requests, 6 workers.
    // One short chain goes first, so that the first offer comes soon: a
    // one-page airline asked once, and of those one the timetable says flies
    // the route (厦门航空, last in the plan, would answer first with no flight).
    EXPECT_EQ(workers[0]->m_request.m_strSite, "上海航空");
    std::map<std::string, std::vector<int>> workerOf;
    for (int i = 1; i < 6; ++i)
        workerOf[workers[i]->m_request.m_strSite].push_back(i);
    ASSERT_EQ(workerOf["海南航空"].size(), 2u) << "the intermediate-page site and its repeat go first";
    const int hongqiao = workerOf["海南航空"][0], pudong = workerOf["海南航空"][1];
    EXPECT_FALSE(workers[hongqiao]->m_request.m_bPudongRepeat);
    EXPECT_TRUE(workers[pudong]->m_request.m_bPudongRepeat);
    EXPECT_NE(browsers[pudong].navigations.at(0).url.find("dstCity=PVG"), std::string::npos);
    EXPECT_NE(browsers[hongqiao].navigations.at(0).url.find("dstCity=SHA"), std::string::npos);
    // Then the agent's large page, then the sites asked twice, each repeat
    // right after its Hongqiao request; the other one-page airlines wait.
    EXPECT_EQ(workers[3]->m_request.m_strSite, "携程");
    for (int i = 4; i < 6; ++i) {
        const CUrlInfo& r = workers[i]->m_request;
        const std::set<std::string> askedTwice = { "吉祥航空", "东方航空", "山东航空", "中国国航" };
        EXPECT_EQ(askedTwice.count(r.m_strSite), 1u) << r.m_strSite;
        if (r.m_bPudongRepeat) {
            EXPECT_EQ(workers[i - 1]->m_request.m_strSite, r.m_strSite);
        }
    }

    // The Pudong answer alone finishes nothing: no progress, no outcome.
    Complete(pudong);
    Complete(pudong);
    EXPECT_TRUE(page.CallsOf("setall").empty());
    EXPECT_TRUE(finished.empty());

    CompleteAll();
    ASSERT_EQ(page.CallsOf("setover").size(), 1u);
    std::vector<std::string> progress;
    for (const auto& p : page.CallsOf("setall"))
        progress.push_back(p.substr(0, p.find(';')));
    ASSERT_EQ(progress.size(), 10u) << "one report per site, not per request";
    for (size_t i = 1; i < progress.size(); ++i)
        EXPECT_LE(std::stoi(progress[i - 1]), std::stoi(progress[i]));
    EXPECT_EQ(progress.back(), "95%");
    std::set<std::string> sites;
    for (const auto& [site, outcome] : finished) {
        EXPECT_TRUE(sites.insert(site).second) << site << " finished twice";
        EXPECT_EQ(outcome.m_nState, SiteState::None) << site;
    }
    EXPECT_EQ(sites.size(), 10u);
    EXPECT_EQ(page.CallsOf("setsiteoutcome").size(), 10u);
}

TEST_F(Dispatch, SerialRepeatsKeepTheOldOrderForMeasuring)
{
    controller.m_bSerialRepeats = true;
    page.form = "天津,上海,TSN,SHA,2026-12-20,FALSE,FALSE,FALSE,,东方航空&春秋航空&携程&,";
    controller.OnSearch();
    // Plan order: 春秋航空, 东方航空, 携程 on workers 1, 2, 3.
    ASSERT_EQ(workers[1]->m_request.m_strSite, "东方航空");
    EXPECT_EQ(BusyCount(), 3);
    Complete(1);
    EXPECT_TRUE(page.CallsOf("setall").empty()); // its site has not ended yet
    ASSERT_EQ(browsers[1].navigations.size(), 2u);
    EXPECT_NE(browsers[1].navigations[1].url.find("dstCity1=PVG"), std::string::npos);
    EXPECT_EQ(workers[1]->m_request.m_nRetries, 1); // reset to 2, then one navigation
    EXPECT_EQ(workers[1]->m_request.m_strArrCity, "上海浦东");
    EXPECT_TRUE(workers[1]->m_bBusy);
    Complete(1); // the Pudong answer: no third round
    EXPECT_FALSE(workers[1]->m_bBusy);
    EXPECT_EQ(browsers[1].navigations.size(), 2u);

    Complete(0); // 春秋航空 with SHA: never repeated
    EXPECT_EQ(browsers[0].navigations.size(), 1u);
    Complete(2);
    EXPECT_EQ(page.CallsOf("setover").size(), 1u);
    EXPECT_EQ(page.CallsOf("setall").size(), 3u);
}

TEST_F(Dispatch, EveryAirportOfBothCitiesIsAskedAtOnce)
{
    page.form = "北京,成都,PEK,CTU,2026-12-20,FALSE,FALSE,FALSE,,东方航空&春秋航空&,";
    controller.OnSearch();
    // 东方航空 flies from 大兴 and to 天府: four requests, each on a worker of
    // its own, at most three at the site at once; 春秋航空 serves neither.
    EXPECT_EQ(BusyCount(), 4);
    std::set<std::string> asked;
    int easternEnds = 0;
    auto endsOfEastern = [&] {
        return std::count_if(finished.begin(), finished.end(), [](const auto& f) { return f.first == "东方航空"; });
    };
    for (int round = 0; round < 10 && controller.IsSearching(); ++round) {
        for (int i = 0; i < 6; ++i) {
            const CUrlInfo& r = workers[i]->m_request;
            if (!workers[i]->m_bBusy || r.m_strSite != "东方航空")
                continue;
            const std::string& url = browsers[i].navigations.back().url;
            EXPECT_NE(url.find("orgCity1=" + r.m_strDepCode), std::string::npos) << url;
            EXPECT_NE(url.find("dstCity1=" + r.m_strArrCode), std::string::npos) << url;
            asked.insert(r.m_strDepCode + "-" + r.m_strArrCode + " " + r.m_strDepCity + "-" + r.m_strArrCity);
            // The site ends once, when its last airport has answered.
            EXPECT_EQ(endsOfEastern(), 0);
            Complete(i);
            ++easternEnds;
            break;
        }
        for (int i = 0; i < 6; ++i)
            if (workers[i]->m_bBusy && workers[i]->m_request.m_strSite == "春秋航空")
                Complete(i);
    }
    EXPECT_EQ(easternEnds, 4);
    EXPECT_EQ(asked,
        (std::set<std::string> {
            "PEK-CTU 北京-成都", "PKX-CTU 北京大兴-成都", "PEK-TFU 北京-成都天府", "PKX-TFU 北京大兴-成都天府" }));
    EXPECT_EQ(endsOfEastern(), 1);
    EXPECT_FALSE(controller.IsSearching());
}

TEST_F(Dispatch, ErrorPagesRetryThenParse)
{
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,春秋航空&,";
    controller.OnSearch();
    Complete(0, "", true, "connection reset");
    EXPECT_EQ(browsers[0].navigations.size(), 2u);
    Complete(0, "", true, "HTTP 500"); // no retries left: the error page goes to the parser
    EXPECT_EQ(browsers[0].navigations.size(), 2u);
    EXPECT_EQ(page.CallsOf("setover").size(), 1u);
    // The last page's error is the site's, not "no flights".
    EXPECT_EQ(OutcomeOf("春秋航空").m_nState, SiteState::Failed);
    EXPECT_EQ(OutcomeOf("春秋航空").m_strDetail, "HTTP 500");
    ASSERT_EQ(page.calls.at(page.calls.size() - 3).first, "setsiteoutcome"); // before its setall
    const auto& args = page.calls.at(page.calls.size() - 3).second;
    EXPECT_EQ(std::vector<std::string>(args.begin() + 1, args.end()),
        (std::vector<std::string> { "春秋航空", "failed", "0", "0.0", "HTTP 500", "http_status", "500", "" }));
}

TEST_F(Dispatch, ACrashedPageIsRetriedLikeAnErrorPage)
{
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,春秋航空&,";
    controller.OnSearch();
    LoadedPage crashed;
    crashed.load = PageLoad::kCrashed;
    crashed.error = OutcomeReason::BrowserCrashed;
    workers[0]->OnDocumentComplete(crashed);
    EXPECT_EQ(browsers[0].navigations.size(), 2u);
    workers[0]->OnDocumentComplete(crashed);
    EXPECT_EQ(page.CallsOf("setover").size(), 1u);
    EXPECT_EQ(OutcomeOf("春秋航空").m_nState, SiteState::Failed);
    EXPECT_EQ(OutcomeOf("春秋航空").m_strDetail, "browser page crashed");
    EXPECT_EQ(OutcomeOf("春秋航空").m_reason, COutcomeReason(OutcomeReason::BrowserCrashed));
}

TEST_F(Dispatch, EachWayOfEndingHasItsOutcome)
{
    // One site per worker: an answer without offers, an unreadable page, a
    // retried error page that then loads, a site never answering, and one
    // still waiting when the search is stopped.
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,春秋航空&上海航空&吉祥航空&东方航空&山东航空&,";
    controller.OnSearch();
    std::map<std::string, int> at;
    for (int i = 0; i < 5; ++i)
        at[workers[i]->m_request.m_strSite] = i;
    clock.now += 1;
    Complete(at["春秋航空"]);
    LoadedPage garbage;
    garbage.strUrl = "http://site/";
    garbage.bUnreadable = true;
    workers[at["上海航空"]]->OnDocumentComplete(garbage);
    Complete(at["吉祥航空"], "", true, "connection reset");
    Complete(at["吉祥航空"]);
    clock.now += 31;
    workers[at["东方航空"]]->OnCheckTimeout();
    ASSERT_TRUE(controller.IsSearching());
    controller.OnStop();

    struct Expected {
        const char* site;
        SiteState state;
        const char* detail;
    };
    const Expected expected[] = {
        { "春秋航空", SiteState::None, "" },
        { "上海航空", SiteState::Failed, "unreadable reply" },
        { "吉祥航空", SiteState::None, "" },
        { "东方航空", SiteState::TimedOut, "" },
        { "山东航空", SiteState::Stopped, "" },
    };
    ASSERT_EQ(finished.size(), 5u); // the records are gone after the stop: the hook saw every end
    for (const Expected& e : expected) {
        auto it = std::find_if(finished.begin(), finished.end(), [&](const auto& f) { return f.first == e.site; });
        ASSERT_NE(it, finished.end()) << e.site;
        EXPECT_EQ(it->second.m_nState, e.state) << e.site;
        EXPECT_EQ(it->second.m_strDetail, e.detail) << e.site;
    }
    auto timedOut = std::find_if(finished.begin(), finished.end(), [](const auto& f) { return f.first == "东方航空"; });
    EXPECT_DOUBLE_EQ(timedOut->second.m_dSeconds, 32.0); // from hand-out to the give-up
    EXPECT_TRUE(page.CallsOf("setover").empty());
}

TEST_F(Dispatch, RetryAsksOneSiteAgainForOneDate)
{
    page.form = "天津,广州,TSN,CAN,2026-12-20,TRUE,FALSE,FALSE,2026-12-22,春秋航空&上海航空&,";
    controller.OnSearch();
    clock.now += 31;
    controller.OnTimerTick(); // all four requests time out
    CompleteAll();
    ASSERT_FALSE(controller.IsSearching());
    ASSERT_EQ(OutcomeOf("上海航空", 1).m_nState, SiteState::TimedOut);
    const std::string returnPage = std::next(controller.StartedSearches().begin())->get()->m_strResultFile;

    EXPECT_FALSE(controller.RetrySite(returnPage, "南方航空")); // not asked in this search
    EXPECT_FALSE(controller.RetrySite("/nowhere.html", "上海航空"));
    ASSERT_TRUE(controller.RetrySite(returnPage, "上海航空"));
    EXPECT_FALSE(controller.RetrySite(returnPage, "春秋航空")); // one at a time
    EXPECT_EQ(BusyCount(), 1);
    EXPECT_EQ(OutcomeOf("上海航空", 1).m_nState, SiteState::Pending);
    const auto& request = std::find_if(std::begin(workers), std::end(workers), [](const auto& w) { return w->m_bBusy; })
                              ->get()
                              ->m_request;
    EXPECT_EQ(request.m_strSite, "上海航空");
    EXPECT_EQ(request.m_strDate, "2026-12-22");
    CompleteAll();
    EXPECT_EQ(OutcomeOf("上海航空", 1).m_nState, SiteState::None);
    EXPECT_EQ(OutcomeOf("上海航空", 0).m_nState, SiteState::TimedOut); // the other date is left alone
    EXPECT_EQ(page.CallsOf("setover").size(), 2u);
    EXPECT_FALSE(controller.RetrySite(returnPage, "上海航空")); // answered now: nothing to retry

    // Every answer of either leg rewrote the pairs of the two legs and told the page where they are.
    EXPECT_EQ(pairPages, std::vector<std::string>(5, "2026-12-20>2026-12-22"));
    const auto told = std::find_if(
        page.calls.rbegin(), page.calls.rend(), [](const auto& call) { return call.first == "setroundtrips"; });
    ASSERT_NE(told, page.calls.rend());
    ASSERT_EQ(told->second.size(), 3u);
    EXPECT_EQ(told->second[1].rfind(FileUrl(returnPage), 0), 0u) << told->second[1];
    EXPECT_NE(told->second[2].find("TSN_CAN_2026-12-20_ROUNDTRIP.html"), std::string::npos) << told->second[2];
}

TEST_F(Dispatch, IntermediatePages)
{
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,海南航空&深圳航空&,";
    controller.OnSearch();
    SearchWorker& shenzhen = *workers[6];
    SearchWorker& hainan = *workers[0];
    ASSERT_EQ(shenzhen.m_request.m_strSite, "深圳航空");
    ASSERT_EQ(hainan.m_request.m_strSite, "海南航空");
    Complete(0, "请稍候");
    EXPECT_TRUE(hainan.m_bBusy); // waits for the result page
    Complete(0, "航班查询结果");
    EXPECT_FALSE(hainan.m_bBusy);
    Complete(6, "温馨提示"); // a failed search is parsed at once
    EXPECT_FALSE(shenzhen.m_bBusy);
    EXPECT_EQ(page.CallsOf("setall").size(), 2u);
    EXPECT_EQ(page.CallsOf("setover").size(), 1u);
}

// Any page of a chain with a page between (海南航空) that fails or is garbage
// ends the request at once with why, instead of waiting out the time-out.
TEST_F(Dispatch, AFaultOnAnyPageOfAChainEndsItAtOnce)
{
    struct Case {
        const char* name;
        std::vector<const char*> before; // pages that load normally first (titles)
        bool error;
        bool unreadable;
        const char* detail;
        const char* expected;
    };
    const Case cases[] = {
        { "reset on the first page", {}, true, false, "connection reset", "connection reset" },
        { "status on the result page", { "请稍候" }, true, false, "HTTP 500", "HTTP 500" },
        { "garbage on the first page", {}, false, true, "", "unreadable reply" },
        { "garbage on the result page", { "请稍候" }, false, true, "", "unreadable reply" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,海南航空&,";
        controller.OnSearch();
        ASSERT_EQ(workers[0]->m_request.m_strSite, "海南航空");
        LoadedPage fault;
        fault.strUrl = "http://site/";
        fault.load = c.error ? PageLoad::kFailed : PageLoad::kLoaded;
        fault.error = COutcomeReason::FromDetail(c.detail);
        fault.bUnreadable = c.unreadable;
        // Error pages are loaded again while the request's retries last;
        // each retry starts the chain from its first page.
        for (int attempt = 0; attempt < (c.error ? 2 : 1); ++attempt) {
            for (const char* title : c.before) {
                Complete(0, title);
                ASSERT_TRUE(workers[0]->m_bBusy);
            }
            workers[0]->OnDocumentComplete(fault);
        }
        EXPECT_FALSE(workers[0]->m_bBusy);
        EXPECT_FALSE(controller.IsSearching());
        EXPECT_EQ(OutcomeOf("海南航空").m_nState, SiteState::Failed);
        EXPECT_EQ(OutcomeOf("海南航空").m_strDetail, c.expected);
    }
}

TEST_F(Dispatch, TimeoutAfterThirtySeconds)
{
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,春秋航空&,";
    controller.OnSearch();
    clock.now += 30;
    controller.OnTimerTick();
    EXPECT_TRUE(workers[0]->m_bBusy);
    clock.now += 1;
    controller.OnTimerTick();
    EXPECT_FALSE(workers[0]->m_bBusy);
    EXPECT_EQ(page.CallsOf("setall").size(), 1u);
    EXPECT_EQ(page.CallsOf("setover").size(), 1u);
    Complete(0); // a late page after the give-up finds no request... and reports nothing more
    EXPECT_EQ(page.CallsOf("setall").size(), 1u);
}

TEST_F(Dispatch, ALateEndOfAGivenUpLoadNeverReachesTheNextRequest)
{
    // Eight sites on six workers: a worker that gives up takes the seventh.
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,春秋航空&上海航空&吉祥航空&东方航空&山东航空&中国国航&"
                "四川航空&"
                "厦门航空&,";
    controller.OnSearch();
    const std::string hung = workers[0]->m_request.m_strSite;
    EngineStart(0);
    clock.now += 31;
    workers[0]->OnCheckTimeout();
    const std::string next = workers[0]->m_request.m_strSite;
    ASSERT_NE(next, hung);
    ASSERT_TRUE(workers[0]->m_bBusy);
    EngineEnd(0, true, "error page"); // the stopped page's end
    EXPECT_TRUE(workers[0]->m_bBusy);
    EXPECT_EQ(browsers[0].navigations.size(), 2u); // and no retry of the next request for it
    EngineStart(0);
    EngineEnd(0, false);
    EXPECT_EQ(OutcomeOf(hung).m_nState, SiteState::TimedOut);
    EXPECT_EQ(OutcomeOf(next).m_nState, SiteState::None);

    // A retry after an error page: that load had ended, so nothing late comes
    // and the retried load's end counts.
    const std::string retried = workers[1]->m_request.m_strSite;
    EngineStart(1);
    EngineEnd(1, true, "connection reset");
    ASSERT_EQ(browsers[1].navigations.size(), 2u);
    EngineStart(1);
    EngineEnd(1, false);
    EXPECT_EQ(OutcomeOf(retried).m_nState, SiteState::None);

    // Stopped, then searched again: the old search's last load ends late.
    EngineStart(2);
    controller.OnStop();
    controller.OnSearch();
    const size_t asked = browsers[2].navigations.size();
    const std::string fresh = workers[2]->m_request.m_strSite;
    EngineEnd(2, true, "error page");
    EXPECT_EQ(browsers[2].navigations.size(), asked);
    EngineStart(2);
    EngineEnd(2, false);
    EXPECT_EQ(OutcomeOf(fresh).m_nState, SiteState::None);
}

// A blocked site's check, passed by a person in the worker's own page: the
// site is asked again in that worker once its page has left the check.
TEST_F(Dispatch, APassedCheckAsksTheBlockedSiteAgainInTheSameWorker)
{
    char folderTemplate[] = "/tmp/farewise-dispatch-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    EXPECT_TRUE(Settings::Instance().Set("history.path", folder + "/history.sqlite"));
    CSearchHistory history(&clock);
    controller.SetHistory(&history);
    std::vector<bool> ended;
    controller.m_fnVerificationEnded = [&](bool passed) { ended.push_back(passed); };
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,春秋航空&东方航空&,";
    controller.OnSearch();
    int w = 0;
    while (workers[w]->m_request.m_strSite != "春秋航空")
        ++w;
    // The worker's request ended on a verification page, as its parser tells.
    LoadedPage challenge;
    challenge.strUrl = "http://site/";
    workers[w]->m_pageSign = PageSign::Challenge;
    workers[w]->OnDocumentComplete(challenge);
    CompleteAll();
    ASSERT_FALSE(controller.IsSearching());
    ASSERT_EQ(OutcomeOf("春秋航空").m_nState, SiteState::Blocked);
    const std::string file = controller.StartedSearches().front()->m_strResultFile;

    EXPECT_EQ(controller.BeginVerification(file, "东方航空"), nullptr); // not blocked
    EXPECT_EQ(controller.BeginVerification("/nowhere.html", "春秋航空"), nullptr);

    // Given up: the site stays blocked and the worker is free.
    ASSERT_EQ(controller.BeginVerification(file, "春秋航空"), workers[w].get());
    controller.CancelVerification();
    EXPECT_EQ(ended, std::vector<bool> { false });
    EXPECT_FALSE(workers[w]->m_bBusy);
    EXPECT_EQ(OutcomeOf("春秋航空").m_nState, SiteState::Blocked);

    // The worker's page loads the site's request again, for the check to show.
    ASSERT_EQ(controller.BeginVerification(file, "春秋航空"), workers[w].get());
    EXPECT_TRUE(workers[w]->IsVerifying());
    EXPECT_EQ(browsers[w].navigations.back().url, workers[w]->m_request.m_strUrl);
    EXPECT_EQ(controller.BeginVerification(file, "春秋航空"), nullptr); // one at a time
    EXPECT_FALSE(controller.RetrySite(file, "东方航空"));
    clock.now += 600;
    controller.OnTimerTick(); // a person takes their time
    EXPECT_TRUE(workers[w]->IsVerifying());
    const size_t outcomesBefore = page.CallsOf("setsiteoutcome").size();

    const size_t asked = browsers[w].navigations.size();
    Complete(w, "航班查询"); // no verification page: the check was passed
    EXPECT_EQ(ended, (std::vector<bool> { false, true }));
    EXPECT_FALSE(workers[w]->IsVerifying());
    ASSERT_TRUE(workers[w]->m_bBusy);
    EXPECT_EQ(workers[w]->m_request.m_strSite, "春秋航空");
    EXPECT_EQ(browsers[w].navigations.size(), asked + 1);
    ASSERT_EQ(page.CallsOf("setsiteoutcome").size(), outcomesBefore + 1);
    // The page hears the site is pending again (a "started" call may follow).
    auto lastOutcome = std::find_if(
        page.calls.rbegin(), page.calls.rend(), [](const auto& call) { return call.first == "setsiteoutcome"; });
    ASSERT_NE(lastOutcome, page.calls.rend());
    EXPECT_EQ(lastOutcome->second.at(2), "pending");
    EXPECT_TRUE(controller.IsSearching());
    Complete(w);
    EXPECT_FALSE(controller.IsSearching());
    const std::string answer = SiteStateName(OutcomeOf("春秋航空").m_nState);
    EXPECT_NE(answer, "blocked");
    EXPECT_EQ(OutcomeOf("东方航空").m_nState, SiteState::None); // the other site is left alone

    // The history keeps the answer that came after the check.
    CPriceHistory reader;
    std::string notice;
    ASSERT_TRUE(reader.Open(folder + "/history.sqlite", clock.now, &notice)) << notice;
    const auto searches = reader.Searches({});
    ASSERT_EQ(searches.size(), 1u);
    const std::vector<std::pair<std::string, std::string>> states = { { "春秋航空", answer }, { "东方航空", "none" } };
    EXPECT_EQ(searches[0].siteStates, states);
    std::filesystem::remove_all(folder);
}

TEST_F(Dispatch, StopSilencesEverything)
{
    page.form = "天津,上海,TSN,SHA,2026-12-20,FALSE,FALSE,FALSE,,,";
    controller.OnSearch();
    controller.OnStop();
    EXPECT_FALSE(controller.IsSearching());
    for (int i = 0; i < count; ++i)
        Complete(i);
    clock.now += 100;
    controller.OnTimerTick();
    EXPECT_TRUE(page.CallsOf("setall").empty());
    EXPECT_TRUE(page.CallsOf("setover").empty());
}

TEST_F(Dispatch, RecordsInOrderAndClickDuringSearch)
{
    page.form = "天津,广州,TSN,CAN,2026-12-20,TRUE,TRUE,TRUE,2026-12-22,春秋航空&,";
    controller.OnSearch();
    size_t callsBefore = page.calls.size();
    controller.OnSearch(); // a click while searching does nothing
    EXPECT_EQ(page.calls.size(), callsBefore);
    for (int round = 0; round < 20 && controller.IsSearching(); ++round)
        for (int i = 0; i < 6; ++i)
            if (workers[i]->m_bBusy)
                Complete(i);
    ASSERT_EQ(page.CallsOf("setover").size(), 1u);
    std::string files = page.calls.back().second.at(0);
    std::vector<std::string> dates;
    for (size_t p = files.find("TSN_CAN_"), q = files.find("CAN_TSN_");
         p != std::string::npos || q != std::string::npos;) {
        size_t at = std::min(p, q);
        dates.push_back(files.substr(at, 18));
        p = files.find("TSN_CAN_", at + 1);
        q = files.find("CAN_TSN_", at + 1);
        // each record names two files; skip its agent file
        size_t bar = files.find('|', at);
        if (p != std::string::npos && p < bar)
            p = files.find("TSN_CAN_", bar);
        if (q != std::string::npos && q < bar)
            q = files.find("CAN_TSN_", bar);
    }
    EXPECT_EQ(dates,
        (std::vector<std::string> { "TSN_CAN_2026-12-20", "CAN_TSN_2026-12-22", "TSN_CAN_2026-12-21",
            "TSN_CAN_2026-12-22", "TSN_CAN_2026-12-21", "TSN_CAN_2026-12-22", "TSN_CAN_2026-12-23",
            "TSN_CAN_2026-12-24" }));
    EXPECT_EQ(page.calls.back().second.at(1), "0|0|0|0|0|0|0|0|");
    EXPECT_EQ(page.calls.back().second.at(2), "");
}

// A site list naming no site would give plans without requests: refused
// before any record is made.
TEST_F(Dispatch, UnknownSiteIsRefusedBeforeAnyRequest)
{
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,某航空&,";
    controller.OnSearch();
    ASSERT_EQ(page.messages.size(), 1u);
    EXPECT_EQ(page.messages[0], "未知的查询网站：某航空!");
    EXPECT_EQ(BusyCount(), 0);
    EXPECT_TRUE(page.calls.empty());
    EXPECT_FALSE(controller.IsSearching());
}

TEST_F(Dispatch, RefusedFormShowsMessageAndStops)
{
    page.form = "天津,上海,TSN,SHA,2020-01-01,FALSE,FALSE,FALSE,,,";
    controller.OnSearch();
    ASSERT_EQ(page.messages.size(), 1u);
    EXPECT_EQ(page.messages[0], "出发日期错误：请选择今天或今天之后的日期!");
    EXPECT_FALSE(controller.IsSearching());
    EXPECT_TRUE(page.calls.empty());
}

TEST_F(Dispatch, DirectDownloadOffTheWindowThread)
{
    ManualRunner runner;
    for (auto& w : workers)
        w->SetBackgroundRunner(&runner);
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,西部航空&南方航空&,";
    controller.OnSearch();
    ASSERT_EQ(workers[0]->m_request.m_strSite, "南方航空");
    EXPECT_EQ(browsers[0].navigations[0].url, Setting("neutral_site"));
    // The neutral page, as the engine gives it: nothing of it is kept once
    // the download is under way (a scan's dates would each leave one).
    LoadedPage neutral;
    neutral.strUrl = Setting("neutral_site");
    neutral.load = PageLoad::kLoaded;
    neutral.pDocument = HtmlDocument::Parse("<html><body>neutral</body></html>");
    std::weak_ptr<HtmlDocument> document = neutral.pDocument;
    workers[0]->OnDocumentComplete(neutral);
    neutral.pDocument.reset();
    EXPECT_TRUE(document.expired()) << "the neutral page's document outlives its load";
    EXPECT_TRUE(workers[0]->m_bBusy); // still busy while its download runs
    EXPECT_EQ(runner.pending.size(), 1u);
    EXPECT_TRUE(page.CallsOf("setall").empty());
    runner.FinishAll();
    EXPECT_FALSE(workers[0]->m_bBusy);
    EXPECT_EQ(page.CallsOf("setall").size(), 1u);
    // Its download went to a port where nothing listens.
    EXPECT_EQ(OutcomeOf("南方航空").m_nState, SiteState::Failed);
    EXPECT_EQ(OutcomeOf("南方航空").m_strDetail, "connection refused");

    // A download that outlives a stop never reaches the page.
    Complete(1);
    controller.OnStop();
    runner.FinishAll();
    EXPECT_EQ(page.CallsOf("setall").size(), 1u);
    EXPECT_TRUE(page.CallsOf("setover").empty());
}

TEST_F(Dispatch, NeutralPageReloadsAreLimited)
{
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,南方航空&,";
    controller.OnSearch();
    Complete(0, "", true, "connection reset");
    Complete(0, "", true, "connection reset");
    EXPECT_EQ(browsers[0].navigations.size(), 3u);
    EXPECT_TRUE(workers[0]->m_bBusy);
    Complete(0, "", true, "connection reset"); // the third error page gives the request up
    EXPECT_FALSE(workers[0]->m_bBusy);
    EXPECT_EQ(browsers[0].navigations.size(), 3u);
    EXPECT_EQ(page.CallsOf("setover").size(), 1u);
    EXPECT_EQ(OutcomeOf("南方航空").m_nState, SiteState::Failed);
    EXPECT_EQ(OutcomeOf("南方航空").m_strDetail, "neutral page unavailable: connection reset");
    EXPECT_EQ(
        OutcomeOf("南方航空").m_reason, COutcomeReason(OutcomeReason::NeutralPageUnavailable, "connection reset"));
}

TEST_F(Dispatch, StoppedSearchKeepsItsAnswers)
{
    char folderTemplate[] = "/tmp/farewise-dispatch-XXXXXX";
    const std::string folder = mkdtemp(folderTemplate);
    EXPECT_TRUE(Settings::Instance().Set("history.path", folder + "/history.sqlite"));
    CSearchHistory history(&clock);
    controller.SetHistory(&history);
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,春秋航空&东方航空&携程&,";
    controller.OnSearch();
    ASSERT_EQ(BusyCount(), 3);

    // 春秋航空 answers (the fake page holds no flights); the other two are still asking.
    int spring = 0;
    while (workers[spring]->m_request.m_strSite != "春秋航空")
        ++spring;
    Complete(spring);
    clock.now += 4;
    controller.OnStop();
    EXPECT_EQ(history.TakeNotice(), "");

    CPriceHistory reader;
    std::string notice;
    ASSERT_TRUE(reader.Open(folder + "/history.sqlite", clock.now, &notice)) << notice;
    const auto searches = reader.Searches({});
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].tSearchedAt, 1'000'000);
    EXPECT_EQ(searches[0].strDate, "2026-12-20");
    const std::vector<std::pair<std::string, std::string>> states
        = { { "春秋航空", "none" }, { "东方航空", "stopped" }, { "携程", "stopped" } };
    EXPECT_EQ(searches[0].siteStates, states);
    std::filesystem::remove_all(folder);
}

TEST_F(Dispatch, AnyPoolSizeServesTheWholeSearch)
{
    // The last worker of two or more serves only searches naming 深圳航空,
    // as the seventh of seven did; a pool of one always serves.
    struct Case {
        int workers;
        bool namesShenzhen;
        int busyAtStart;
    };
    const Case cases[]
        = { { 1, true, 1 }, { 1, false, 1 }, { 7, true, 7 }, { 7, false, 6 }, { 16, true, 16 }, { 16, false, 15 } };
    const std::string sixteen = "春秋航空&上海航空&吉祥航空&南方航空&东方航空&山东航空&中国国航&四川航空&深圳航空&"
                                "厦门航空&海南航空&天津航空&金鹿航空&西部航空&携程&艺龙&";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, 深圳航空 " << c.namesShenzhen);
        UseWorkers(c.workers);
        finished.clear();
        page.calls.clear();
        std::string sites = sixteen;
        if (!c.namesShenzhen)
            sites.replace(sites.find("深圳航空&"), std::string("深圳航空&").size(), "");
        page.form = "天津,上海,TSN,SHA,2026-12-20,FALSE,FALSE,FALSE,," + sites + ",";
        controller.OnSearch();
        EXPECT_EQ(BusyCount(), c.busyAtStart);
        if (c.workers > 1 && !c.namesShenzhen) {
            EXPECT_FALSE(workers[c.workers - 1]->m_bBusy);
        }
        CompleteAll();
        EXPECT_FALSE(controller.IsSearching());
        EXPECT_EQ(page.CallsOf("setover").size(), 1u);
        EXPECT_EQ(finished.size(), c.namesShenzhen ? 16u : 15u);
        controller.OnStop();
    }
}

namespace {

// Which sites the busy workers are asking, and how many at each.
std::map<std::string, int> UnderWay(const std::unique_ptr<SearchWorker>* workers, int count)
{
    std::map<std::string, int> sites;
    for (int i = 0; i < count; ++i)
        if (workers[i]->m_bBusy)
            ++sites[workers[i]->m_request.m_strSite];
    return sites;
}

} // namespace

TEST_F(Dispatch, ThirtyDaysAskTheMonthSitesWithinThePerSiteCap)
{
    // 携程 never answers until 艺龙 is done: its queue, at the cap, must not
    // hold up 艺龙's, and no site ever has more than month.per_site under way.
    EXPECT_TRUE(Settings::Instance().Set("month.per_site", "3"));
    UseWorkers(16);
    page.form = "天津,上海,TSN,SHA,2026-12-20,FALSE,FALSE,FALSE,,,30,";
    controller.OnSearch();
    ASSERT_TRUE(page.messages.empty()) << page.messages[0];
    EXPECT_EQ(page.calls.at(0).second.at(0), "携程&艺龙&"); // the setting's sites, not the route's
    EXPECT_EQ(controller.PlannedRequests(), 60);
    EXPECT_EQ(UnderWay(workers, count), (std::map<std::string, int> { { "携程", 3 }, { "艺龙", 3 } }));

    std::vector<std::string> elongDates;
    for (int step = 0; step < 100; ++step) {
        int elong = -1;
        for (int i = 0; i < count && elong < 0; ++i)
            if (workers[i]->m_bBusy && workers[i]->m_request.m_strSite == "艺龙")
                elong = i;
        if (elong < 0)
            break;
        elongDates.push_back(workers[elong]->m_request.m_strDate);
        Complete(elong);
        const auto underWay = UnderWay(workers, count);
        EXPECT_EQ(underWay.at("携程"), 3) << "step " << step;
        EXPECT_LE(underWay.count("艺龙") ? underWay.at("艺龙") : 0, 3) << "step " << step;
    }
    ASSERT_EQ(elongDates.size(), 30u) << "艺龙 waited behind 携程";
    EXPECT_EQ(std::set<std::string>(elongDates.begin(), elongDates.end()).size(), 30u);

    // Now 携程 alone: still three at a time, in date order.
    std::vector<std::string> ctripDates;
    for (int step = 0; step < 100 && controller.IsSearching(); ++step) {
        EXPECT_LE(UnderWay(workers, count)["携程"], 3);
        for (int i = 0; i < count; ++i)
            if (workers[i]->m_bBusy) {
                ctripDates.push_back(workers[i]->m_request.m_strDate);
                Complete(i);
                break;
            }
    }
    EXPECT_EQ(std::set<std::string>(ctripDates.begin(), ctripDates.end()).size(), 30u);
    ASSERT_EQ(page.CallsOf("setover").size(), 1u);
    // Thirty records, in date order, one per date.
    const std::string files = page.calls.back().second.at(0);
    std::vector<std::string> dates;
    for (size_t at = files.find("TSN_SHA_"); at != std::string::npos; at = files.find("TSN_SHA_", files.find('|', at)))
        dates.push_back(files.substr(at + 8, 10));
    ASSERT_EQ(dates.size(), 30u);
    EXPECT_EQ(dates.front(), "2026-12-20");
    EXPECT_EQ(dates.back(), "2027-01-18");
    EXPECT_TRUE(std::is_sorted(dates.begin(), dates.end()));
    for (const auto& record : controller.StartedSearches()) {
        EXPECT_EQ(record->SiteOutcome("携程")->m_nState, SiteState::None);
        EXPECT_EQ(record->SiteOutcome("东方航空")->m_nState, SiteState::NotAsked);
    }
}

TEST_F(Dispatch, ThirtyDaysOfNamedSitesAndTheCapSetting)
{
    // Named sites win over the setting; a cap of one keeps each site to one
    // request while the pool has room for more.
    EXPECT_TRUE(Settings::Instance().Set("month.per_site", "1"));
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,春秋航空&携程&,30,";
    controller.OnSearch();
    EXPECT_EQ(page.calls.at(0).second.at(0), "春秋航空&携程&");
    EXPECT_EQ(UnderWay(workers, count), (std::map<std::string, int> { { "春秋航空", 1 }, { "携程", 1 } }));
    CompleteAll();
    EXPECT_EQ(page.CallsOf("setover").size(), 1u);
    EXPECT_EQ(controller.StartedSearches().size(), 30u);

    // Five dates or fewer: the route's own sites, as +4 天 asks them.
    EXPECT_TRUE(Settings::Instance().Set("month.per_site", "3"));
    page.calls.clear();
    page.form = "天津,上海,TSN,SHA,2026-12-20,FALSE,FALSE,FALSE,,,5,";
    controller.OnSearch();
    EXPECT_EQ(page.calls.at(0).second.at(0), "东方航空&中国国航&携程&艺龙&");
    EXPECT_EQ(controller.PlannedRequests(), 5 * 4);
}

// A verification page where a site shows its page between (海南航空, 深圳航空)
// ends the request at once as blocked, like one on its result page.
TEST_F(Dispatch, AVerificationPageOnAWaitingPageSiteIsBlockedAtOnce)
{
    const auto check
        = HtmlDocument::Parse(u8"<html><head><title>安全验证</title></head><body><h2>安全验证</h2>"
                              u8"<p>请输入验证码后继续。</p><form><input name=\"code\"></form></body></html>");
    LoadedPage challenge;
    challenge.strTitle = "安全验证";
    challenge.strUrl = "http://site/search";
    challenge.pDocument = check;
    struct Case {
        const char* name;
        bool waitingPageFirst;
    };
    for (const Case& c : { Case { "on the waiting page", false }, Case { "on the result page", true } }) {
        SCOPED_TRACE(c.name);
        page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,海南航空&深圳航空&,";
        controller.OnSearch();
        ASSERT_EQ(workers[0]->m_request.m_strSite, "海南航空");
        ASSERT_EQ(workers[6]->m_request.m_strSite, "深圳航空");
        for (int i : { 0, 6 }) {
            if (c.waitingPageFirst) {
                LoadedPage waiting;
                waiting.strTitle = "正在查询";
                waiting.pDocument = HtmlDocument::Parse(u8"<html><body><p>正在为您查询航班，请稍候</p></body></html>");
                workers[i]->OnDocumentComplete(waiting);
                ASSERT_TRUE(workers[i]->m_bBusy);
            }
            workers[i]->OnDocumentComplete(challenge);
            EXPECT_FALSE(workers[i]->m_bBusy);
        }
        EXPECT_FALSE(controller.IsSearching());
        for (const char* site : { "海南航空", "深圳航空" }) {
            EXPECT_EQ(OutcomeOf(site).m_nState, SiteState::Blocked) << site;
            EXPECT_EQ(OutcomeOf(site).m_strDetail, "verification required") << site;
        }
    }
}

// A host setting that can never be an address fails its site at once, naming
// it, instead of leaving the engine to drop the load and the site to time out.
TEST_F(Dispatch, AHostThatCanNeverBeAnAddressFailsAtOnce)
{
    ASSERT_TRUE(Settings::Instance().Set("spring.search_host", "256.1.1.1"));
    ASSERT_TRUE(Settings::Instance().Set("xiamen.search_host", "1.2.3.4.5:8110"));
    UseWorkers(1);
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,春秋航空&上海航空&厦门航空&,";
    controller.OnSearch();
    // Both ended before any navigation; the one worker serves the site that works.
    ASSERT_EQ(browsers[0].navigations.size(), 1u);
    EXPECT_EQ(workers[0]->m_request.m_strSite, "上海航空");
    EXPECT_EQ(OutcomeOf("春秋航空").m_nState, SiteState::Failed);
    EXPECT_EQ(OutcomeOf("春秋航空").m_strDetail, "host cannot be an address: 256.1.1.1");
    EXPECT_EQ(OutcomeOf("厦门航空").m_strDetail, "host cannot be an address: 1.2.3.4.5:8110");
    Complete(0);
    EXPECT_EQ(page.CallsOf("setover").size(), 1u);

    // Every site of the search: over at once. A directly asked site loads the
    // neutral page first, and that address is the one judged.
    ASSERT_TRUE(Settings::Instance().Set("neutral_site", "http://300.0.0.1/neutral.html"));
    page.calls.clear();
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,春秋航空&天津航空&,";
    controller.OnSearch();
    EXPECT_FALSE(controller.IsSearching());
    EXPECT_EQ(page.CallsOf("setover").size(), 1u);
    EXPECT_EQ(OutcomeOf("天津航空").m_strDetail, "host cannot be an address: 300.0.0.1");
    EXPECT_EQ(browsers[0].navigations.size(), 1u);
    // Its own address is named first.
    ASSERT_TRUE(Settings::Instance().Set("tianjin.search_host", "1.1.1.999:8112"));
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,天津航空&,";
    controller.OnSearch();
    EXPECT_EQ(OutcomeOf("天津航空").m_strDetail, "host cannot be an address: 1.1.1.999:8112");
}

// A small pool never leaves the healthy sites waiting behind hung ones: a
// request unanswered for a while lends its worker to a site that has not had
// its turn, and runs again, afresh and with its whole time, once every site
// has had one. The Pudong twin of a hung site waits with it.
TEST_F(Dispatch, AHungRequestLendsItsWorkerToTheSitesWaiting)
{
    UseWorkers(1);
    page.form = "天津,上海,TSN,SHA,2026-12-20,FALSE,FALSE,FALSE,,吉祥航空&东方航空&春秋航空&上海航空&,";
    controller.OnSearch();
    std::vector<std::string> handedOut;
    auto current = [&] {
        const CUrlInfo& r = workers[0]->m_request;
        return r.m_strSite + (r.m_bPudongRepeat ? " PVG" : "");
    };
    handedOut.push_back(current());
    Complete(0); // one short chain first
    handedOut.push_back(current());
    const std::string hung = workers[0]->m_request.m_strSite;
    ASSERT_EQ(hung, "吉祥航空");
    const int stops = browsers[0].stops;
    clock.now += SearchController::kPatienceSeconds - 1;
    controller.OnDispatchTick();
    ASSERT_EQ(current(), hung) << "lent before its patience ran out";
    clock.now += 1;
    controller.OnDispatchTick();
    EXPECT_EQ(browsers[0].stops, stops + 1); // its page stopped
    // The sites not yet asked, before the hung site's own twin, shortest
    // chains first while a site is set aside.
    while (current() != hung) {
        handedOut.push_back(current());
        Complete(0);
    }
    handedOut.push_back(current());
    EXPECT_EQ(handedOut,
        (std::vector<std::string> { "上海航空", "吉祥航空", "春秋航空", "东方航空 PVG", "东方航空", "吉祥航空" }));
    for (const char* site : { "上海航空", "东方航空", "春秋航空" })
        EXPECT_EQ(OutcomeOf(site).m_nState, SiteState::None) << site;
    EXPECT_EQ(OutcomeOf(hung).m_nState, SiteState::Pending);

    // Afresh: the chain from its first navigation, with the whole time-out;
    // and no other site waits now, so it is never set aside again.
    EXPECT_EQ(workers[0]->m_request.m_nRetries, 1);
    EXPECT_NE(browsers[0].navigations.back().url.find("SHA"), std::string::npos);
    clock.now += 30;
    controller.OnDispatchTick();
    controller.OnTimerTick();
    EXPECT_EQ(current(), hung);
    clock.now += 1;
    controller.OnTimerTick();
    EXPECT_EQ(current(), "吉祥航空 PVG");
    Complete(0);
    EXPECT_FALSE(controller.IsSearching());
    EXPECT_EQ(OutcomeOf(hung).m_nState, SiteState::TimedOut);
    EXPECT_EQ(page.CallsOf("setover").size(), 1u);
}

// With a pool of two and three hung sites, every healthy site is served while
// the hung ones wait, and the hung ones still end, timed out.
TEST_F(Dispatch, ThreeHungSitesOnTwoWorkers)
{
    UseWorkers(2);
    page.form = "天津,广州,TSN,CAN,2026-12-20,FALSE,FALSE,FALSE,,春秋航空&上海航空&吉祥航空&东方航空&山东航空&中国国航&"
                "四川航空&深圳航空&,";
    controller.OnSearch();
    ASSERT_EQ(BusyCount(), 2);
    std::set<std::string> hungSites;
    for (int i : { 0, 1 })
        hungSites.insert(workers[i]->m_request.m_strSite);
    // Two hung at the start; the first healthy site the lent workers take hangs too.
    for (int tick = 0; tick < 300 && controller.IsSearching(); ++tick) {
        clock.now += 1;
        controller.OnDispatchTick();
        if (tick % 5 == 4)
            controller.OnTimerTick();
        for (int i : { 0, 1 }) {
            if (!workers[i]->m_bBusy)
                continue;
            const std::string site = workers[i]->m_request.m_strSite;
            if (hungSites.size() < 3 && !hungSites.count(site))
                hungSites.insert(site);
            else if (!hungSites.count(site))
                Complete(i);
        }
    }
    ASSERT_EQ(hungSites.size(), 3u);
    EXPECT_FALSE(controller.IsSearching());
    for (const auto& [site, outcome] : finished) {
        if (hungSites.count(site))
            EXPECT_EQ(outcome.m_nState, SiteState::TimedOut) << site;
        else
            EXPECT_EQ(outcome.m_nState, SiteState::None) << site;
    }
    EXPECT_EQ(finished.size(), 8u);
    // Every healthy site ended before any hung one.
    size_t firstHung = 0;
    while (firstHung < finished.size() && !hungSites.count(finished[firstHung].first))
        ++firstHung;
    EXPECT_EQ(firstHung, 5u);
}
