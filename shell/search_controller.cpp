// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_controller.h"

#include "platform/gbk.h"
#include "platform/program_paths.h"
#include "platform/settings.h"
#include "platform/site_registry.h"
#include "platform/text_ops.h"
#include "presentation/offer_cells.h"
#include "presentation/result_pages.h"
#include "presentation/round_trip_page.h"
#include "requests/search_plan.h"
#include "requests/url_encode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace {

// A record's two pages as the window's page knows them. File addresses are
// plain ASCII: they pass the script call's text unchanged whatever the
// folder's name, and a ";" or "|" in it cannot split them.
std::string PageFiles(const CFarewiseInfo& record)
{
    return FileUrl(record.m_strResultFile) + ";" + FileUrl(record.m_strAgentFile);
}

// How long a request's chain of answers is, roughly: an intermediate page
// and its wait, an agent's page (every airline's offers: the largest page of
// a search), a download after the neutral page, a site asked twice.
int ChainWeight(const CUrlInfo& request, bool askedTwice)
{
    const bool agent = IsAgentSite(request.m_strSite);
    return (request.m_nPages >= 2 ? 3 : 0) + (agent ? 2 : 0) + (SearchWorker::IsDirectSite(request.m_strSite) ? 1 : 0)
        + (askedTwice ? 1 : 0);
}

// "携程&艺龙&": every agent site, as a form's site text names them.
std::string AgentSitesText()
{
    std::string text;
    for (const SiteInfo& site : SiteRegistry())
        if (site.IsAgent())
            text += std::string(site.m_szKey) + "&";
    return text;
}

// A search whose site text names such a site starts the seventh worker too.
bool NamesExtraWorkerSite(const std::string& sites)
{
    for (const SiteInfo& site : SiteRegistry())
        if (site.m_bExtraWorker && txt::Find(sites, site.m_szKey) >= 0)
            return true;
    return false;
}

// Whether the timetable has a flight of the site's airline from the route's
// departure city to its arrival city (the airports named after their city).
bool FliesRoute(const TimetableList& timetable, const std::string& site, const Route& route)
{
    const SiteInfo* row = FindSite(site);
    if (row == nullptr || row->m_szDesignator == nullptr || route.m_strDepCity.empty() || route.m_strArrCity.empty())
        return false;
    const std::string designator = row->m_szDesignator;
    for (const CAirlineStaticInfo& flight : timetable)
        if (flight.m_strFlightNo.compare(0, designator.size(), designator) == 0
            && txt::Find(flight.m_strDepAirport, route.m_strDepCity) == 0
            && txt::Find(flight.m_strArrAirport, route.m_strArrCity) == 0)
            return true;
    return false;
}

std::string FormatSeconds(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", seconds);
    return text;
}

} // namespace

SearchController::SearchController(IPageHost* page, const IClock* clock)
    : m_pPage(page)
    , m_pClock(clock)
{
    m_bSerialRepeats = std::getenv("FAREWISE_BENCH_SERIAL_REPEATS") != nullptr;
    m_fnRenderPages = [](const CityList& cities, const TimetableList& timetable, CFarewiseInfo& record) {
        RenderResultPages(&cities, &timetable, record);
    };
    m_fnRenderRoundTrips = [](const CityList& cities, const CFarewiseInfo& outbound, const CFarewiseInfo& back) {
        RenderRoundTripPage(&cities, outbound, back);
    };
}

SearchController::~SearchController()
{
    StopWorkers();
    ClearSearches();
}

void SearchController::AttachWorkers(std::vector<SearchWorker*> workers) { m_workers = std::move(workers); }

void SearchController::LoadData()
{
    m_pCurrent = nullptr;
    m_bSearching = false;
    for (SearchWorker* w : m_workers)
        if (w)
            w->Attach(this);
    if (m_listTimetable.IsEmpty())
        LoadTimetable(m_listTimetable);
    if (m_listFares.IsEmpty())
        LoadFullPrices(m_listFares);
    if (m_listCities.IsEmpty())
        BuildCityTable(m_listCities);
}

void SearchController::OnSearch()
{
    if (m_bSearching)
        return;
    m_bSearching = true;
    StopWorkers();
    ClearSearches();
    m_pCurrent = nullptr;
    bool extraWorker = false;
    if (!PlanSearch(extraWorker)) {
        m_bSearching = false;
        return;
    }
    Dispatch(extraWorker);
}

bool SearchController::PlanSearch(bool& extraWorker)
{
    SearchForm form;
    std::string message = CheckSearchForm(m_pPage->GetElementValue("TicketInputInfo"), m_pClock->Today(), form);
    if (!message.empty()) {
        m_pPage->ShowMessage(message);
        return false;
    }
    const std::string sites = ChooseSites(form);
    m_pPage->CallScript("setviewcompanys", { sites });
    PrepareResultFolder();
    BuildRecords(form, sites);
    TellHistorySearchStarted();
    extraWorker = NamesExtraWorkerSite(sites);
    return true;
}

std::string SearchController::ChooseSites(const SearchForm& form) const
{
    std::string sites = form.strSites;
    if (sites.empty() && std::max(form.nDays, 1) > kMostFullSearchDates)
        sites = MonthSites();
    if (sites.empty()) {
        sites = FindRouteCompanies(m_listTimetable, form.strDepCity, form.strArrCity);
        sites = sites.empty() ? "ALL" : sites + AgentSitesText();
    }
    return sites;
}

void SearchController::PrepareResultFolder()
{
    // The result pages' folder ships with a portable program, but a fresh
    // program folder (or one the user cleaned) and the per-user folder of an
    // installed copy must not lose a search's pages.
    // A folder that cannot be made is said once, as a page that cannot be
    // written is, instead of every page failing silently.
    ForgetPageWarnings();
    if (const Status prepared = PrepareResultDir(); !prepared)
        ReportPageWarning(GbkFromUtf8(prepared.Message()));
}

void SearchController::BuildRecords(const SearchForm& form, const std::string& sites)
{
    const std::string fare = FindFullPrice(m_listFares, form.strDepCode, form.strArrCode);
    m_nPerSiteCap = MonthPerSite();
    auto add = [&](const Route& leg) {
        auto record = std::make_unique<CFarewiseInfo>(leg, sites);
        BuildSearchPlan(*record);
        record->m_strFullPrice = fare;
        std::vector<CUrlInfo> plan;
        while (auto request = record->m_listUrls.RemoveHead())
            plan.push_back(std::move(*request));
        PrepareHandOut(*record, std::move(plan), m_listSearches.empty());
        m_listSearches.push_back(std::move(record));
    };
    const Route route = form.GetRoute();
    const auto outwardOn = [&](int days) { return route.OneWayOn(ShiftDate(route.m_strDate, days)); };
    add(route.OneWayOn(route.m_strDate));
    if (form.bReturn) {
        add(route.Return());
        m_pOutbound = std::prev(m_listSearches.end(), 2)->get();
        m_pReturn = m_listSearches.back().get();
    }
    if (form.bThreeDay)
        for (int i = 1; i <= 2; ++i)
            add(outwardOn(i));
    if (form.bFiveDay)
        for (int i = 1; i <= 4; ++i)
            add(outwardOn(i));
    for (int i = 1; i < form.nDays; ++i)
        add(outwardOn(i));
}

void SearchController::TellHistorySearchStarted()
{
    if (m_pHistory == nullptr)
        return;
    std::vector<const CFarewiseInfo*> records;
    for (const auto& record : m_listSearches)
        records.push_back(record.get());
    m_pHistory->OnSearchStarted(records);
}

void SearchController::Dispatch(bool extraWorker)
{
    // Nothing to ask: the search is over at once instead of waiting for a
    // report that can never come.
    if (PlannedRequests() == 0) {
        FinishSearch();
        return;
    }
    StartWorkers(extraWorker);
}

size_t SearchController::RegularWorkers() const { return m_workers.size() == 1 ? 1 : m_workers.size() - 1; }

SearchWorker* SearchController::ExtraWorker() const { return m_workers.size() >= 2 ? m_workers.back() : nullptr; }

bool SearchController::WorkerInUse(size_t index) const { return index < RegularWorkers() || m_bExtraWorkerInUse; }

void SearchController::StartWorkers(bool extraWorker)
{
    if (m_workers.empty())
        return;
    m_bExtraWorkerInUse = extraWorker && ExtraWorker() != nullptr;
    if (m_bExtraWorkerInUse)
        AssignNextRequest(ExtraWorker());
    for (size_t i = 0; i < RegularWorkers(); ++i)
        AssignNextRequest(m_workers[i]);
}

int ChooseWorkerToLend(
    const std::vector<BusyWorker>& busy, bool anyWorkerFree, bool siteWaiting, int64_t patienceSeconds)
{
    if (anyWorkerFree || !siteWaiting)
        return -1;
    int chosen = -1;
    for (size_t i = 0; i < busy.size(); ++i)
        if (busy[i].bMayLend && busy[i].nRanSeconds >= patienceSeconds
            && (chosen < 0 || busy[i].nRanSeconds > busy[static_cast<size_t>(chosen)].nRanSeconds))
            chosen = static_cast<int>(i);
    return chosen;
}

bool SearchController::HasSetAside(const std::string& site) const
{
    return std::any_of(m_setAside.begin(), m_setAside.end(),
        [&](const SetAsideRequest& aside) { return aside.request.m_strSite == site; });
}

int SearchController::UnderWayAt(const std::string& site) const
{
    auto it = m_underWay.find(site);
    return it == m_underWay.end() ? 0 : it->second;
}

bool SearchController::AnySiteWaiting() const
{
    for (const auto* list : { &m_listStarted, &m_listSearches })
        for (const auto& record : *list)
            for (const CUrlInfo& queued : record->m_listUrls)
                if (UnderWayAt(queued.m_strSite) == 0 && !HasSetAside(queued.m_strSite))
                    return true;
    return false;
}

bool SearchController::TakeNextRequest(CFarewiseInfo*& record, CUrlInfo& request, bool waitingSiteOnly, bool& fresh)
{
    // The first request whose site is below its cap: a site whose requests
    // wait at its cap never holds back the others, and its own turn comes
    // back first as soon as one of them ends. A site that held a worker
    // without an answer comes after every other.
    // Once a site has hung (a request is set aside, or a worker is lent to
    // the waiting sites), the shortest chains go first (the last of a
    // record's hand-out order): the longest ones, the agents among them, are
    // as likely to hang again, and the healthy sites should not wait for that.
    const bool shortestFirst = waitingSiteOnly || !m_setAside.empty();
    auto firstAllowed = [shortestFirst](const CFarewiseInfo& r, auto&& allowed) -> long {
        long index = 0, found = -1;
        for (const CUrlInfo& queued : r.m_listUrls) {
            if (allowed(queued.m_strSite)) {
                found = index;
                if (!shortestFirst)
                    break;
            }
            ++index;
        }
        return found;
    };
    auto take = [&](CFarewiseInfo& r, long index) {
        record = &r;
        request = *r.m_listUrls.RemoveAt(index);
        ++m_underWay[request.m_strSite];
        m_pCurrent = &r;
        return true;
    };
    auto takeFirst = [&](auto&& allowed) {
        for (auto& started : m_listStarted)
            if (const long index = firstAllowed(*started, allowed); index >= 0)
                return take(*started, index);
        // Records start in order: the ones passed over (their sites at the
        // cap) start with the one that has something to hand out.
        for (auto it = m_listSearches.begin(); it != m_listSearches.end(); ++it) {
            const long index = firstAllowed(**it, allowed);
            if (index < 0)
                continue;
            auto end = std::next(it);
            for (auto moving = m_listSearches.begin(); moving != end;) {
                m_listStarted.push_back(std::move(*moving));
                moving = m_listSearches.erase(moving);
            }
            return take(*m_listStarted.back(), index);
        }
        return false;
    };
    auto belowCap = [this](const std::string& site) { return UnderWayAt(site) < m_nPerSiteCap; };
    fresh = true;
    if (takeFirst([&](const std::string& site) {
            return belowCap(site) && !HasSetAside(site) && (!waitingSiteOnly || UnderWayAt(site) == 0);
        }))
        return true;
    if (waitingSiteOnly)
        return false;
    for (auto it = m_setAside.begin(); it != m_setAside.end(); ++it) {
        if (!belowCap(it->request.m_strSite))
            continue;
        record = it->pRecord;
        request = std::move(it->request);
        m_setAside.erase(it);
        ++m_underWay[request.m_strSite];
        m_pCurrent = record;
        fresh = false;
        return true;
    }
    return takeFirst(belowCap);
}

bool SearchController::AnyRequestQueued() const
{
    if (!m_setAside.empty())
        return true;
    for (const auto* list : { &m_listStarted, &m_listSearches })
        for (const auto& record : *list)
            if (!record->m_listUrls.IsEmpty())
                return true;
    return false;
}

void SearchController::AssignNextRequest(SearchWorker* worker, bool waitingSiteOnly)
{
    if (!worker || worker->IsBusy())
        return;
    std::unique_lock<std::mutex> guard(m_handOut);
    CFarewiseInfo* record = nullptr;
    CUrlInfo request;
    bool fresh = true;
    if (!TakeNextRequest(record, request, waitingSiteOnly, fresh))
        return;
    SiteProgress& progress = m_siteProgress[{ record, request.m_strSite }];
    if (progress.tHandOutMs < 0) {
        progress.tHandOutMs = m_pClock->NowMs();
        // The window's month grid shows which dates are being asked.
        m_pPage->CallScript("setsitestarted", { PageFiles(*record), request.m_strSite });
    }
    m_running[worker] = { m_pClock->Now(), fresh };
    worker->Begin(record, std::move(request));
    guard.unlock();
    // Its address can never be reached: it ends now, as any request ends.
    if (worker->EndedAtStart())
        OnWorkerDone(worker);
}

void SearchController::OnDispatchTick()
{
    if (!m_bSearching)
        return;
    for (;;) {
        std::vector<BusyWorker> busy;
        std::vector<SearchWorker*> holders;
        bool anyFree = false;
        for (size_t i = 0; i < m_workers.size(); ++i) {
            SearchWorker* w = m_workers[i];
            if (w == nullptr || !WorkerInUse(i) || w->IsVerifying())
                continue;
            auto running = m_running.find(w);
            if (!w->IsBusy() || running == m_running.end()) {
                anyFree = anyFree || !w->IsBusy();
                continue;
            }
            busy.push_back({ m_pClock->Now() - running->second.tStart, running->second.bMayLend });
            holders.push_back(w);
        }
        const int chosen = ChooseWorkerToLend(busy, anyFree, AnySiteWaiting(), kPatienceSeconds);
        if (chosen < 0)
            return;
        SearchWorker* lender = holders[static_cast<size_t>(chosen)];
        CFarewiseInfo* record = lender->Search();
        CUrlInfo request = lender->SetAside();
        m_running.erase(lender);
        if (auto it = m_underWay.find(request.m_strSite); it != m_underWay.end() && --it->second <= 0)
            m_underWay.erase(it);
        m_setAside.push_back({ record, std::move(request) });
        AssignNextRequest(lender, true);
    }
}

void SearchController::PrepareHandOut(CFarewiseInfo& record, std::vector<CUrlInfo> requests, bool shortFirst)
{
    std::vector<std::pair<int, CUrlInfo>> ordered;
    for (CUrlInfo& request : requests) {
        // A city's second airport is asked in requests of their own, beside
        // the first one.
        std::vector<CUrlInfo> repeats
            = m_bSerialRepeats ? std::vector<CUrlInfo>() : SecondAirportRequests(record, request);
        const int weight = ChainWeight(request, !repeats.empty());
        ordered.emplace_back(weight, std::move(request));
        for (CUrlInfo& repeat : repeats)
            ordered.emplace_back(weight, std::move(repeat));
    }
    if (!m_bSerialRepeats) {
        std::stable_sort(
            ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // The longest chains first make the whole search short, but the first
        // offer would wait for one of them: one short chain goes ahead. Of the
        // shortest, a site that flies the route: one that answers "no
        // flights" first shows no offer.
        if (shortFirst && ordered.size() > 2) {
            auto first = ordered.end() - 1;
            const Route route = record.GetRoute();
            for (auto it = ordered.rbegin(); it != ordered.rend() && it->first == first->first; ++it)
                if (FliesRoute(m_listTimetable, it->second.m_strSite, route)) {
                    first = std::prev(it.base());
                    break;
                }
            std::rotate(ordered.begin(), first, std::next(first));
        }
    }
    for (auto& [weight, request] : ordered) {
        ++m_siteProgress[{ &record, request.m_strSite }].nOpen;
        if (CSiteOutcome* outcome = record.SiteOutcome(request.m_strSite))
            outcome->m_nState = SiteState::Pending;
        record.m_listUrls.AddTail(std::move(request));
    }
}

void SearchController::OnWorkerDone(SearchWorker* worker)
{
    if (worker == nullptr || m_pCurrent == nullptr || worker->Search() == nullptr)
        return;
    m_running.erase(worker);
    CFarewiseInfo& record = *worker->Search();
    const CUrlInfo& request = worker->Request();
    const std::string site = request.m_strSite;
    SiteProgress& progress = m_siteProgress[{ &record, site }];
    const CSiteOutcome& end = worker->RequestEnd();
    progress.sofar = progress.bEnded ? CombineSiteOutcomes(progress.sofar, end) : end;
    // The request's offers were appended just now, as its answer was read:
    // the airports they are at (a city's two airports, an agent's many).
    const long added = std::min<long>(std::max(end.m_nOffers, 0), record.m_listTickets.GetCount());
    for (long n = record.m_listTickets.GetCount() - added; n < record.m_listTickets.GetCount(); ++n) {
        const CTicketInfo& offer = *record.m_listTickets.GetAt(n);
        progress.airports.insert(AirportCodeOf(m_listCities, offer.m_strDepPlace, offer.m_strDepCode) + "-"
            + AirportCodeOf(m_listCities, offer.m_strArrPlace, offer.m_strArrCode));
    }
    if (end.m_nState == SiteState::Blocked)
        m_blockedBy[{ &record, site }] = worker;
    progress.bEnded = true;

    if (m_bSerialRepeats) {
        // The old order: the second airports on the worker of the first request.
        std::vector<CUrlInfo>& next = m_serialRepeats[worker];
        if (!request.m_bPudongRepeat)
            next = SecondAirportRequests(record, request);
        if (!next.empty()) {
            CUrlInfo repeat = std::move(next.front());
            next.erase(next.begin());
            m_running[worker] = { m_pClock->Now(), true };
            worker->Rerun(std::move(repeat));
            if (worker->EndedAtStart())
                OnWorkerDone(worker);
            return;
        }
    }
    if (auto it = m_underWay.find(site); it != m_underWay.end() && --it->second <= 0)
        m_underWay.erase(it);
    if (--progress.nOpen <= 0)
        EndSite(record, site, progress.sofar);

    if (!AnyRequestQueued()) {
        bool anyBusy = false;
        for (SearchWorker* w : m_workers)
            anyBusy = anyBusy || (w && w->IsBusy());
        if (!anyBusy) {
            FinishSearch();
            return;
        }
    }
    AssignNextRequest(worker);
    // The request that ended may have freed its site for workers that found
    // every queued request's site at its cap.
    for (size_t i = 0; i < m_workers.size(); ++i)
        if (WorkerInUse(i))
            AssignNextRequest(m_workers[i]);
}

void SearchController::EndSite(CFarewiseInfo& record, const std::string& site, CSiteOutcome outcome)
{
    const auto key = SiteKey { &record, site };
    auto it = m_siteProgress.find(key);
    if (it != m_siteProgress.end() && it->second.tHandOutMs >= 0)
        outcome.m_dSeconds = static_cast<double>(m_pClock->NowMs() - it->second.tHandOutMs) / 1000.0;
    // "PEK-CTU PKX-TFU": the pairs of airports the site's offers fly between.
    std::string airports;
    if (it != m_siteProgress.end())
        for (const std::string& pair : it->second.airports)
            airports += (airports.empty() ? "" : " ") + pair;
    m_siteProgress.erase(key);
    if (CSiteOutcome* slot = record.SiteOutcome(site))
        *slot = outcome;
    if (m_pHistory)
        m_pHistory->OnSiteFinished(record, site, outcome);
    if (m_fnSiteFinished)
        m_fnSiteFinished(record, site, outcome);
    const COutcomeReason reason = outcome.Reason();
    m_pPage->CallScript("setsiteoutcome",
        { PageFiles(record), site, SiteStateName(outcome.m_nState), std::to_string(outcome.m_nOffers),
            FormatSeconds(outcome.m_dSeconds), outcome.m_strDetail, reason.Code(), reason.m_strArg, airports });
    if (outcome.m_nState != SiteState::Stopped)
        ReportProgress(record);
}

void SearchController::ReportProgress(CFarewiseInfo& record)
{
    if (m_fnRenderPages)
        m_fnRenderPages(m_listCities, m_listTimetable, record);

    const std::string siteStatus = UrlEncode(Utf8FromGbk(record.FormatSiteStatus()));
    // Requests not yet handed out; a second airport's request is part of its site's one.
    long waiting = 0;
    for (const CUrlInfo& request : record.m_listUrls)
        waiting += request.m_bPudongRepeat ? 0 : 1;
    int percent = 100;
    if (record.m_nRequests > 0)
        percent -= static_cast<int>(std::min<long>(waiting, record.m_nRequests) * 100 / record.m_nRequests);
    // Every request handed out is not the record finished: its last answers
    // are still awaited, and only the end of the search says so.
    if (percent == 100)
        percent = kHandedOutPercent;
    const std::string progressText
        = std::to_string(percent) + "%;" + record.m_strMinPrice + ";" + record.m_strAgentMinPrice + ";";
    const std::string files = PageFiles(record);
    m_pPage->CallScript("setall", { files, progressText, siteStatus });
    ReportRoundTrips(record);
}

void SearchController::ReportRoundTrips(const CFarewiseInfo& record)
{
    if (m_pOutbound == nullptr || m_pReturn == nullptr || (&record != m_pOutbound && &record != m_pReturn))
        return;
    if (m_fnRenderRoundTrips)
        m_fnRenderRoundTrips(m_listCities, *m_pOutbound, *m_pReturn);
    m_pPage->CallScript("setroundtrips",
        { PageFiles(*m_pOutbound), PageFiles(*m_pReturn), FileUrl(RoundTripPagePath(m_pOutbound->m_strResultFile)) });
}

void SearchController::StopUnfinishedSites()
{
    for (auto* list : { &m_listStarted, &m_listSearches }) {
        for (auto& record : *list) {
            for (size_t i = 0; i < record->m_siteOutcome.size(); ++i) {
                if (record->m_siteOutcome[i].m_nState != SiteState::Pending)
                    continue;
                const std::string& site = record->m_strSiteName[i];
                CSiteOutcome outcome;
                outcome.m_nState = SiteState::Stopped;
                auto it = m_siteProgress.find({ record.get(), site });
                if (it != m_siteProgress.end()) {
                    // Offers an ended Hongqiao request found stay counted.
                    if (it->second.bEnded && it->second.sofar.m_nOffers > 0)
                        outcome.m_nOffers = it->second.sofar.m_nOffers;
                }
                EndSite(*record, site, outcome);
            }
        }
    }
    m_siteProgress.clear();
}

CFarewiseInfo* SearchController::FindStarted(const std::string& resultFile)
{
    auto found = std::find_if(
        m_listStarted.begin(), m_listStarted.end(), [&](const auto& r) { return r->m_strResultFile == resultFile; });
    return found == m_listStarted.end() ? nullptr : found->get();
}

bool SearchController::RetrySite(const std::string& resultFile, const std::string& site)
{
    if (m_bSearching || m_pVerifying != nullptr)
        return false;
    CFarewiseInfo* record = FindStarted(resultFile);
    const CSiteOutcome* outcome = record ? record->SiteOutcome(site) : nullptr;
    if (outcome == nullptr || !SiteUnanswered(outcome->m_nState))
        return false;
    return AskSiteAgain(*record, site, nullptr);
}

bool SearchController::AskSiteAgain(CFarewiseInfo& record, const std::string& site, SearchWorker* first)
{
    CFarewiseInfo plan(record.GetRoute(), site + "&");
    BuildSearchPlan(plan);
    std::vector<CUrlInfo> requests;
    while (auto request = plan.m_listUrls.RemoveHead())
        requests.push_back(std::move(*request));
    if (requests.empty())
        return false;
    *record.SiteOutcome(site) = CSiteOutcome();
    m_blockedBy.erase({ &record, site });
    PrepareHandOut(record, std::move(requests), false);
    m_bSearching = true;
    m_pCurrent = &record;
    // A site asked again after its check goes first to the worker whose
    // cookies passed it.
    AssignNextRequest(first);
    const SiteInfo* row = FindSite(site);
    StartWorkers(row != nullptr && row->m_bExtraWorker);
    return true;
}

SearchWorker* SearchController::BeginVerification(const std::string& resultFile, const std::string& site)
{
    if (m_bSearching || m_pVerifying != nullptr)
        return nullptr;
    CFarewiseInfo* record = FindStarted(resultFile);
    const CSiteOutcome* outcome = record ? record->SiteOutcome(site) : nullptr;
    if (outcome == nullptr || outcome->m_nState != SiteState::Blocked)
        return nullptr;
    CFarewiseInfo plan(record->GetRoute(), site + "&");
    BuildSearchPlan(plan);
    auto request = plan.m_listUrls.RemoveHead();
    if (!request)
        return nullptr;
    // The worker whose page met the check, when it is known.
    auto blocked = m_blockedBy.find({ record, site });
    SearchWorker* worker = blocked != m_blockedBy.end() ? blocked->second : m_workers[0];
    if (worker == nullptr)
        return nullptr;
    m_pVerifying = worker;
    m_pVerifyRecord = record;
    m_strVerifySite = site;
    worker->BeginVerification(record, std::move(*request));
    return worker;
}

void SearchController::CancelVerification()
{
    SearchWorker* worker = m_pVerifying;
    if (worker == nullptr)
        return;
    m_pVerifying = nullptr;
    worker->CancelVerification();
    if (m_fnVerificationEnded)
        m_fnVerificationEnded(false);
}

void SearchController::OnVerificationLeft(SearchWorker* worker)
{
    if (worker != m_pVerifying)
        return;
    m_pVerifying = nullptr;
    if (m_fnVerificationEnded)
        m_fnVerificationEnded(true);
    // Said first: the answer may come before the hand-out returns.
    CFarewiseInfo& record = *m_pVerifyRecord;
    m_pPage->CallScript("setsiteoutcome", { PageFiles(record), m_strVerifySite, "pending", "0", "", "" });
    // The same worker asks first, with the cookies the check left.
    if (!AskSiteAgain(record, m_strVerifySite, worker)) {
        const COutcomeReason reason(OutcomeReason::VerificationRequired);
        m_pPage->CallScript("setsiteoutcome",
            { PageFiles(record), m_strVerifySite, "blocked", "0", "", reason.Detail(), reason.Code(), "" });
    }
}

void SearchController::FinishSearch()
{
    m_bSearching = false;
    // Records with nothing to ask were never reached by the hand-out.
    while (!m_listSearches.empty()) {
        m_listStarted.push_back(std::move(m_listSearches.front()));
        m_listSearches.pop_front();
    }
    if (m_pCurrent == nullptr && !m_listStarted.empty())
        m_pCurrent = m_listStarted.back().get();
    std::string files, counts;
    for (const auto& record : m_listStarted) {
        files += PageFiles(*record) + "|";
        counts += std::to_string(record->m_listTickets.GetCount()) + "|";
    }
    m_pPage->CallScript("setover", { files, counts, "" });
}

void SearchController::StopWorkers()
{
    CancelVerification();
    for (SearchWorker* w : m_workers)
        if (w)
            w->Release();
    m_underWay.clear();
    m_setAside.clear();
    m_running.clear();
}

void SearchController::ClearSearches()
{
    m_blockedBy.clear();
    m_setAside.clear();
    m_listSearches.clear();
    m_listStarted.clear();
    m_siteProgress.clear();
    m_pCurrent = nullptr;
    m_pOutbound = nullptr;
    m_pReturn = nullptr;
}

void SearchController::OnStop()
{
    m_bSearching = false;
    StopWorkers();
    StopUnfinishedSites();
    ClearSearches();
}

void SearchController::OnClose()
{
    StopWorkers();
    StopUnfinishedSites();
    ClearSearches();
}

int SearchController::PlannedRequests() const
{
    int requests = 0;
    for (const auto* list : { &m_listStarted, &m_listSearches })
        for (const auto& record : *list)
            requests += record->m_nRequests;
    return requests;
}

void SearchController::OnTimerTick()
{
    for (SearchWorker* w : m_workers)
        if (w)
            w->OnCheckTimeout();
}
