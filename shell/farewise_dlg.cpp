// SPDX-License-Identifier: GPL-3.0-or-later
#include "farewise_dlg.h"

#include "platform/gbk.h"
#include "platform/program_paths.h"
#include "presentation/result_pages.h"
#include "platform/settings.h"
#include "platform/text_ops.h"
#include "requests/search_plan.h"
#include "requests/url_encode.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

// The page host and the clock are kept as given and used by every search. The default renderer
// draws a record's result pages from the loaded city and timetable lists. OnWorkerDone skips
// drawing when m_fnRenderPages is empty, so the renderer can be replaced or emptied.
CFarewiseDlg::CFarewiseDlg(IPageHost* page, const IClock* clock) : m_pPage(page), m_pClock(clock)
{
    m_fnRenderPages = [](const CityList& cities, const TimetableList& timetable, CFarewiseInfo& record) {
        RenderResultPages(&cities, &timetable, record);
    };
}

CFarewiseDlg::~CFarewiseDlg()
{
    // Workers are stopped before the records are freed, because a busy worker points at its record
    // through m_pSearch.
    StopWorkers();
    ClearSearches();
}

void CFarewiseDlg::AttachWorkers(const std::array<CHtmlCtrl*, kWorkers>& workers)
{
    m_workers = workers;
}

// Resets the workers and the hand-out state. The timetable, full fares and city table are loaded
// only while still empty, so a second call keeps lists that are already loaded.
void CFarewiseDlg::LoadData()
{
    m_pCurrent = nullptr;
    m_bSearching = false;
    for (CHtmlCtrl* w : m_workers) {
        if (!w)
            continue;
        w->m_tStart = 0;
        w->m_hOwner = this;
        w->m_bBusy = false;
    }
    if (m_listTimetable.IsEmpty())
        LoadTimetable(m_listTimetable);
    if (m_listFares.IsEmpty())
        LoadFullPrices(m_listFares);
    if (m_listCities.IsEmpty())
        BuildCityTable(m_listCities);
}

void CFarewiseDlg::OnSearch()
{
    // A second search is ignored while one runs; m_bSearching is cleared by FinishSearch, OnStop
    // or a rejected form.
    if (m_bSearching)
        return;
    m_bSearching = true;
    // Old workers stop before the old records are cleared, since a running worker still points at
    // its record.
    StopWorkers();
    ClearSearches();
    m_pCurrent = nullptr;

    SearchForm form;
    // An empty message means the form passed and `form` is filled; otherwise the message is shown
    // and no search starts.
    std::string message = CheckSearchForm(m_pPage->GetElementValue("TicketInputInfo"), m_pClock->Today(), form);
    if (!message.empty()) {
        m_pPage->ShowMessage(message);
        m_bSearching = false;
        return;
    }

    std::string sites = form.strSites;
    // With no sites chosen, the companies flying the route are used, followed by two more sites.
    // When the timetable knows no company for the route, "ALL" is used instead.
    if (sites.empty()) {
        sites = FindRouteCompanies(m_listTimetable, form.strDepCity, form.strArrCity);
        sites = sites.empty() ? "ALL" : sites + "携程&艺龙&";
    }
    m_pPage->CallScript("setviewcompanys", {sites});
    // The result pages' folder ships with the program, but a fresh program
    // folder (or one the user cleaned) must not lose a search's pages.
    std::error_code ignored;
    std::filesystem::create_directories(AppDir() + "/data/ticketinfo", ignored);
    // The fare is looked up once with the outbound codes and given to every record, the return
    // leg's included.
    const std::string fare = FindFullPrice(m_listFares, form.strDepCode, form.strArrCode);

    auto add = [&](const std::string& depCity, const std::string& arrCity, const std::string& depCode,
                   const std::string& arrCode, const std::string& date) {
        auto record = std::make_unique<CFarewiseInfo>(depCity, arrCity, depCode, arrCode, date, sites);
        BuildSearchPlan(*record);
        record->m_strFullPrice = fare;
        m_listSearches.push_back(std::move(record));
    };
    add(form.strDepCity, form.strArrCity, form.strDepCode, form.strArrCode, form.strDate);
    // Records are queued in this order: the outbound date, the return, then the following days.
    // For example, date D with bThreeDay gives D, D+1 and D+2, and bFiveDay gives D through D+4.
    if (form.bReturn)
        add(form.strArrCity, form.strDepCity, form.strArrCode, form.strDepCode, form.strReturnDate);
    if (form.bThreeDay)
        for (int i = 1; i <= 2; ++i)
            add(form.strDepCity, form.strArrCity, form.strDepCode, form.strArrCode, ShiftDate(form.strDate, i));
    if (form.bFiveDay)
        for (int i = 1; i <= 4; ++i)
            add(form.strDepCity, form.strArrCity, form.strDepCode, form.strArrCode, ShiftDate(form.strDate, i));

    bool anyRequest = false;
    for (const auto& record : m_listSearches)
        anyRequest = anyRequest || record->m_nRequests > 0;
    // At least one record was added above, so the back() below always exists.
    if (!anyRequest) {
        // Nothing to ask: the search is over at once instead of waiting for a
        // report that can never come.
        while (!m_listSearches.empty()) {
            m_listStarted.push_back(std::move(m_listSearches.front()));
            m_listSearches.pop_front();
        }
        m_pCurrent = m_listStarted.back().get();
        FinishSearch();
        return;
    }
    // Worker 6 takes part only when the sites include that airline; workers 0 to 5 each take a
    // first request, which starts them.
    if (txt::Find(sites, "深圳航空") >= 0)
        AssignNextRequest(m_workers[6]);
    for (int i = 0; i < 6; ++i)
        AssignNextRequest(m_workers[static_cast<size_t>(i)]);
}

// Gives the worker the next URL, moving on to the next queued record once the current one has none
// left. The m_handOut mutex keeps two workers from taking the same URL. When nothing is left, the
// worker stays idle.
void CFarewiseDlg::AssignNextRequest(CHtmlCtrl* worker)
{
    if (!worker)
        return;
    std::lock_guard<std::mutex> guard(m_handOut);
    if ((m_pCurrent == nullptr || m_pCurrent->m_listUrls.IsEmpty()) && !m_listSearches.empty()) {
        m_listStarted.push_back(std::move(m_listSearches.front()));
        m_listSearches.pop_front();
        m_pCurrent = m_listStarted.back().get();
    }
    if (m_pCurrent == nullptr || m_pCurrent->m_listUrls.IsEmpty())
        return;
    worker->m_pSearch = m_pCurrent;
    worker->m_request = *m_pCurrent->m_listUrls.RemoveHead();
    // m_tStart and m_bBusy mark the worker as running; OnWorkerDone reads m_bBusy across all
    // workers to decide whether the search is over.
    worker->m_tStart = m_pClock->Now();
    worker->m_bBusy = true;
    worker->StartRequest(Setting("neutral_site"));
}

void CFarewiseDlg::OnWorkerDone(CHtmlCtrl* worker)
{
    // A worker whose record pointer was cleared by StopWorkers is ignored, so a report that
    // arrives after a stop changes nothing.
    if (worker == nullptr || m_pCurrent == nullptr || worker->m_pSearch == nullptr)
        return;
    CFarewiseInfo& record = *worker->m_pSearch;
    if (m_fnRenderPages)
        m_fnRenderPages(m_listCities, m_listTimetable, record);

    // The site status goes from GBK to UTF-8 and is URL-encoded before it reaches the page script.
    const std::string siteStatus = UrlEncode(Utf8FromGbk(record.FormatSiteStatus()));
    char progress[32];
    // Progress is the share of planned requests no longer queued. With 10 planned and 3 left, 100
    // - 3*100/10 = 70%. A record with no requests shows 100%.
    if (record.m_nRequests == 0)
        std::snprintf(progress, sizeof progress, "100%%");
    else
        std::snprintf(progress, sizeof progress, "%d%%",
                      100 - static_cast<int>(record.m_listUrls.GetCount() * 100 / record.m_nRequests));
    std::string progressText = progress;
    // Full progress is shown as 95%; only FinishSearch reports the end, through setover.
    if (progressText == "100%")
        progressText = "95%";
    progressText += ";" + record.m_strMinPrice + ";" + record.m_strAgentMinPrice + ";";
    const std::string files = record.m_strResultFile + ";" + record.m_strAgentFile;
    m_pPage->CallScript("setall", {files, progressText, siteStatus});

    CUrlInfo& request = worker->m_request;
    // For the airlines listed, a request that names the code "SHA" is sent again with "PVG" and
    // the other Shanghai airport's name. m_nPages is set to 1 or 2 depending on the airline.
    if (txt::Find(request.m_strUrl, "SHA") >= 0 || txt::Find(request.m_strPostData, "SHA") >= 0) {
        const std::string& site = request.m_strSite;
        int pages = 0;
        if (site == "吉祥航空" || site == "东方航空" || site == "山东航空" || site == "中国国航")
            pages = 1;
        else if (site == "深圳航空" || site == "海南航空")
            pages = 2;
        if (pages > 0) {
            request.m_nPages = pages;
            txt::Replace(request.m_strUrl, "SHA", "PVG");
            txt::Replace(request.m_strPostData, "SHA", "PVG");
            txt::Replace(request.m_strDepCity, "上海虹桥", "上海浦东");
            txt::Replace(request.m_strArrCity, "上海虹桥", "上海浦东");
            // No new request is handed out here, because the worker is busy again with the rerun.
            RerunRequest(worker);
            return;
        }
    }

    // The search ends only when the current record has no URLs left, no record is queued and no
    // worker is busy.
    if (m_pCurrent->m_listUrls.IsEmpty() && m_listSearches.empty()) {
        bool anyBusy = false;
        for (CHtmlCtrl* w : m_workers)
            anyBusy = anyBusy || (w && w->m_bBusy);
        if (!anyBusy) {
            FinishSearch();
            return;
        }
    }
    AssignNextRequest(worker);
}

// Each started record gives its result file and agent file joined by ";", with records separated
// by "|"; the ticket counts follow the same order. For example, two records give "a;b|c;d|" and
// "12|0|".
void CFarewiseDlg::FinishSearch()
{
    m_bSearching = false;
    std::string files, counts;
    for (const auto& record : m_listStarted) {
        files += record->m_strResultFile + ";" + record->m_strAgentFile + "|";
        counts += std::to_string(record->m_listTickets.GetCount()) + "|";
    }
    m_pPage->CallScript("setover", {files, counts, ""});
}

void CFarewiseDlg::RerunRequest(CHtmlCtrl* worker)
{
    worker->m_tStart = m_pClock->Now();
    worker->m_bBusy = true;
    // A rerun gets two retries and its own site setting, unlike a first request.
    worker->m_request.m_nRetries = 2;
    worker->StartRequest(Setting("neutral_site_retry"));
}

// Clearing m_pSearch unties each worker from its record before ClearSearches frees it.
void CFarewiseDlg::StopWorkers()
{
    for (CHtmlCtrl* w : m_workers) {
        if (!w)
            continue;
        w->Stop();
        w->m_request.m_strUrl.clear();
        w->m_bBusy = false;
        w->m_pSearch = nullptr;
    }
}

void CFarewiseDlg::ClearSearches()
{
    // Frees every record, both queued and started; the workers must already be stopped.
    m_listSearches.clear();
    m_listStarted.clear();
    m_pCurrent = nullptr;
}

void CFarewiseDlg::OnStop()
{
    // Unlike OnClose, this also clears m_bSearching, so a new search can begin.
    m_bSearching = false;
    StopWorkers();
    ClearSearches();
}

void CFarewiseDlg::OnClose()
{
    StopWorkers();
    ClearSearches();
}

// Counts the requests planned across started and queued records, not the ones still left.
int CFarewiseDlg::PlannedRequests() const
{
    int requests = 0;
    for (const auto* list : {&m_listStarted, &m_listSearches})
        for (const auto& record : *list)
            requests += record->m_nRequests;
    return requests;
}

void CFarewiseDlg::OnTimerTick()
{
    // Each worker checks its own time-out; empty slots are skipped.
    for (CHtmlCtrl* w : m_workers)
        if (w)
            w->OnCheckTimeout();
}
