// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's logic without the window: the search command, the hand-out
// of site requests to the workers (seven unless the setting `search.workers`
// says otherwise), the handling of their reports and the stop. The Qt window
// and the headless command line both drive it.
#pragma once
#include "records/city_table.h"
#include "records/records.h"
#include "records/timetable.h"
#include "search_form.h"
#include "search_history.h"
#include "search_settings.h"
#include "search_worker.h"
#include "shell_interfaces.h"

#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

// One busy worker as the lending rule sees it.
struct BusyWorker {
    // Since its request started, on the site clock.
    int64_t nRanSeconds = 0;
    // Its request was never set aside before (each request is set aside once at most).
    bool bMayLend = false;
};

// Which busy worker sets its request aside so that a site still waiting for
// its first turn can start: of those that may, the one that has run longest,
// once it has run `patienceSeconds`. -1 when no site waits, a worker is free,
// or no request has run that long: a pool of any size serves every site
// early, and a hung site costs the others that long at most.
int ChooseWorkerToLend(
    const std::vector<BusyWorker>& busy, bool anyWorkerFree, bool siteWaiting, int64_t patienceSeconds);

// The search controller (formerly CFarewiseDlg, the main window's dialog class).
class SearchController : public IWorkerOwner {
public:
    // How often the pool looks for a site kept waiting behind hung requests.
    static constexpr int kDispatchTickMs = 1000;
    // How long a request may run before its worker may serve a waiting site:
    // a third of its time-out, more than a slow but healthy site takes.
    static constexpr int kPatienceSeconds = 10;

    SearchController(IPageHost* page, const IClock* clock);
    ~SearchController() override;

    // Gives the window its workers (not owned; one or more). The last of two or
    // more serves only searches that name a site needing one more worker, as
    // the seventh of the seven always did.
    void AttachWorkers(std::vector<SearchWorker*> workers);
    void LoadData();

    // The click on "ButtonSearch".
    void OnSearch();
    // The click on "ButtonStop".
    void OnStop();
    // The window's close: stops everything, keeps the result files.
    void OnClose();
    // Asks one site again for one record of the finished search (the record
    // whose airline page is `resultFile`), when that site timed out or
    // failed. False when there is nothing to ask again.
    bool RetrySite(const std::string& resultFile, const std::string& site);
    // Lets a person pass the check of a site that was blocked in one record
    // of the finished search (the record whose airline page is `resultFile`):
    // its worker loads the site's request again, for the page to be shown.
    // The worker, or null when there is nothing to pass.
    SearchWorker* BeginVerification(const std::string& resultFile, const std::string& site);
    // The person gave up: the worker stops, the site stays blocked.
    void CancelVerification();
    // Called when a check shown to a person ends: passed (the page has left
    // it; the site is asked again right after) or not (given up, or a new
    // search or the close took the worker back).
    std::function<void(bool passed)> m_fnVerificationEnded;
    // Every site still waiting for an answer ends as stopped.
    void StopUnfinishedSites();
    // The 5-second tick: every worker checks its time-out.
    void OnTimerTick();
    // The one-second tick: when every worker is held by a request that has
    // gone unanswered for a while and a site has not had its turn yet, such
    // a request is set aside (to run again, from its start, once every site
    // has had one) and its worker serves that site.
    void OnDispatchTick();

    void OnWorkerDone(SearchWorker* worker) override;
    void OnVerificationLeft(SearchWorker* worker) override;
    void StopWorkers();
    void ClearSearches();

    bool IsSearching() const { return m_bSearching; }
    const std::list<std::unique_ptr<CFarewiseInfo>>& StartedSearches() const { return m_listStarted; }
    // The requests the plans of the current search held when they were built.
    int PlannedRequests() const;

    // Where each search and each site's answer are kept (not owned; none: nowhere).
    void SetHistory(CSearchHistory* history) { m_pHistory = history; }

    // Rewrites a record's two result pages and its lowest prices.
    std::function<void(const CityList&, const TimetableList&, CFarewiseInfo&)> m_fnRenderPages;
    // With a return date, after either leg's pages: rewrites the page of the
    // two legs' cheapest pairs.
    std::function<void(const CityList&, const CFarewiseInfo& outbound, const CFarewiseInfo& back)> m_fnRenderRoundTrips;
    // Called on the window's thread each time a site of a record has finished
    // (every request when it is asked for a second airport too), and for each site a
    // stop or close ended before it answered, with the outcome just stored on
    // the record.
    std::function<void(const CFarewiseInfo&, const std::string& site, const CSiteOutcome&)> m_fnSiteFinished;
    // A second airport's requests wait on the worker of the first request and
    // the plan order is kept, as searches were run before; for measurements only.
    bool m_bSerialRepeats = false;
    // At most this many requests under way at one site (`month.per_site`,
    // read when a search starts).
    int m_nPerSiteCap = 3;

    CityList m_listCities;
    TimetableList m_listTimetable;
    TimetableList m_listFares;

private:
    // A site of a record while it is being asked.
    struct SiteProgress {
        int nOpen = 0; // requests not yet ended
        int64_t tHandOutMs = -1; // the first hand-out
        bool bEnded = false; // some request has ended
        CSiteOutcome sofar;
        std::set<std::string> airports; // "PEK-CTU" of each offer found so far
    };
    using SiteKey = std::pair<const CFarewiseInfo*, std::string>;

    // A record's progress while its last requests are under way.
    static constexpr int kHandedOutPercent = 95;

    // Reads the form and makes the search's records and their plans (said to
    // the history); false, with the reason shown, when the form is refused.
    // `extraWorker`: the sites named need the extra worker.
    bool PlanSearch(bool& extraWorker);
    // The form's sites, or the default ones for its route and dates.
    std::string ChooseSites(const SearchForm& form) const;
    void PrepareResultFolder();
    void BuildRecords(const SearchForm& form, const std::string& sites);
    void TellHistorySearchStarted();
    // Hands the planned requests out, or ends a search that has none.
    void Dispatch(bool extraWorker);
    // The workers every search uses; with two or more, the last is the extra
    // worker, kept for the sites that need one more (`search.workers` counts
    // it: the default 7 is six workers and the extra one; 1 is one worker that
    // serves every search).
    size_t RegularWorkers() const;
    // The extra worker, or null with a single worker.
    SearchWorker* ExtraWorker() const;
    // `waitingSiteOnly`: only a request of a site with nothing under way
    // (a worker lent to such a site).
    void AssignNextRequest(SearchWorker* worker, bool waitingSiteOnly = false);
    void FinishSearch();
    CFarewiseInfo* FindStarted(const std::string& resultFile);
    // Hands a site's requests for a record out again, starting with `first`.
    bool AskSiteAgain(CFarewiseInfo& record, const std::string& site, SearchWorker* first);
    // Puts the second airports' requests beside their first ones and the longest
    // chains first (after one short chain when `shortFirst`, so that the first
    // offer comes soon); counts every site's requests.
    void PrepareHandOut(CFarewiseInfo& record, std::vector<CUrlInfo> requests, bool shortFirst);
    // Hands out the first requests of a search or a retry.
    void StartWorkers(bool extraWorker);
    // The next request, in hand-out order, of a site below its cap, taken
    // from its record (started in order as their requests are reached).
    // Sites with a request set aside wait until the others are handed out,
    // and meanwhile the shortest chains go first; `fresh` is false for a
    // request that was set aside.
    bool TakeNextRequest(CFarewiseInfo*& record, CUrlInfo& request, bool waitingSiteOnly, bool& fresh);
    // Whether some queued request belongs to a site with nothing under way
    // and nothing set aside: a site that has not had its turn.
    bool AnySiteWaiting() const;
    bool HasSetAside(const std::string& site) const;
    int UnderWayAt(const std::string& site) const;
    bool AnyRequestQueued() const;
    bool WorkerInUse(size_t index) const;
    void EndSite(CFarewiseInfo& record, const std::string& site, CSiteOutcome outcome);
    void ReportProgress(CFarewiseInfo& record);
    // A leg of a round trip has new offers: its pairs page and the window's tab.
    void ReportRoundTrips(const CFarewiseInfo& record);

    IPageHost* m_pPage;
    const IClock* m_pClock;
    std::vector<SearchWorker*> m_workers;
    // The last worker of two or more serves the current search too.
    bool m_bExtraWorkerInUse = false;
    std::list<std::unique_ptr<CFarewiseInfo>> m_listSearches;
    std::list<std::unique_ptr<CFarewiseInfo>> m_listStarted;
    CFarewiseInfo* m_pCurrent = nullptr;
    // The two legs of a search with a return date (owned by the lists above).
    const CFarewiseInfo* m_pOutbound = nullptr;
    const CFarewiseInfo* m_pReturn = nullptr;
    CSearchHistory* m_pHistory = nullptr;
    bool m_bSearching = false;
    // Serialises the hand-out of requests.
    std::mutex m_handOut;
    std::map<SiteKey, SiteProgress> m_siteProgress;
    // With m_bSerialRepeats: the second-airport requests each worker still runs.
    std::map<SearchWorker*, std::vector<CUrlInfo>> m_serialRepeats;
    // Requests under way per site, against m_nPerSiteCap.
    std::map<std::string, int> m_underWay;
    // Requests a worker gave up for a waiting site, as they were handed out.
    struct SetAsideRequest {
        CFarewiseInfo* pRecord;
        CUrlInfo request;
    };
    std::deque<SetAsideRequest> m_setAside;
    // When each busy worker's request started (site clock), and whether it may be set aside.
    struct Running {
        int64_t tStart = 0;
        bool bMayLend = false;
    };
    std::map<const SearchWorker*, Running> m_running;
    // The worker whose request a site blocked, per record (its page saw the check).
    std::map<SiteKey, SearchWorker*> m_blockedBy;
    // The worker showing a check to a person, and for which record and site.
    SearchWorker* m_pVerifying = nullptr;
    CFarewiseInfo* m_pVerifyRecord = nullptr;
    std::string m_strVerifySite;
};
