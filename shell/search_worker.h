// SPDX-License-Identifier: GPL-3.0-or-later
// A worker browser's logic: loads one site request at a time, waits through
// intermediate pages, repeats after error pages, gives up after 30 seconds and
// hands finished pages to the parser dispatch. The page loading itself belongs
// to a browser backend (the Qt one, or a test's fake).
#pragma once
#include "parsers/parser_worker.h"
#include "records/site_outcome.h"
#include "shell_interfaces.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

class SearchWorker;

// The search controller, as a worker sees it.
class IWorkerOwner {
public:
    virtual ~IWorkerOwner() = default;
    // WM_USER+101: the worker finished its request (parsed, timed out or given up).
    virtual void OnWorkerDone(SearchWorker* worker) = 0;
    // A worker showing a site's check to a person loaded a page that is no
    // verification page: the check was passed (or the site asks no more).
    virtual void OnVerificationLeft(SearchWorker* worker) { (void)worker; }
};

// How the browser ended a page load.
enum class PageLoad {
    kLoaded,
    kFailed, // the browser could not load the address and shows its own error page
    kCrashed, // the page's renderer ended before the page could be read
};

// What a completed page looked like to the browser.
struct LoadedPage {
    bool bComplete = true;
    bool bHasDocument = true;
    std::string strTitle; // GBK
    std::string strUrl; // GBK
    PageLoad load = PageLoad::kLoaded;
    // Why it failed: "HTTP 500", "connection reset" (see LoadErrorReason).
    COutcomeReason error;
    // The page is no text a site sends (see LooksUnreadable).
    bool bUnreadable = false;
    // The page as a direct download reads a reply (GBK); only while a person
    // passes a site's check, where a directly asked site's answer is shown.
    std::string strText;
    std::shared_ptr<HtmlDocument> pDocument;
};

// One worker: a hidden browser and its request (formerly CHtmlCtrl, a browser control).
class SearchWorker : public CParserWorker {
public:
    SearchWorker(IBrowserBackend* browser, const IClock* clock);

    void OnDocumentComplete(const LoadedPage& page);
    // WM_USER+102.
    void OnCheckTimeout();
    // The navigation hook (formerly OnBeforeNavigate2): true when the navigation is to be
    // cancelled ("app:" links).
    bool OnNavigationRequested(const std::string& address);
    void NavigateTo(
        const std::string& address, NavigateFlags flags, const std::string& headers, const std::string& body);
    void Stop();

    std::shared_ptr<HtmlDocument> GetHtmlDocument() override { return m_pDocument; }
    void NotifyOwnerDone() override;

    // Who hears that a request ended; the worker starts idle.
    void Attach(IWorkerOwner* owner);
    // Runs direct downloads off the window's thread; none: run them in place.
    void SetBackgroundRunner(IBackgroundRunner* runner) { m_pRunner = runner; }
    // The browser's cookies for a host ("a=1; b=2"), which the direct
    // downloads send too: a check passed in the browser holds for them.
    void SetCookieSource(std::function<std::string(const std::string& host)> cookies)
    {
        m_fnCookies = std::move(cookies);
    }

    // Takes `request` for `record` and starts loading it; its time-out runs from now.
    void Begin(CFarewiseInfo* record, CUrlInfo request);
    // Starts `request` again on this worker at once (a Pudong repeat after its
    // Hongqiao request, kept on the same worker), with the retry neutral page.
    void Rerun(CUrlInfo request);
    // Loads the site's request for a person to pass its check: no time-out,
    // and the pages are only looked at until one is no verification page.
    void BeginVerification(CFarewiseInfo* record, CUrlInfo request);
    // The person gave up: the page stops and the worker is free.
    void CancelVerification();
    // Stops whatever the worker does and forgets its request and record.
    void Release();
    // Stops the request under way without ending it and hands it back as it
    // was given, for another worker to start afresh later.
    CUrlInfo SetAside();
    // The request just given could not even start (its address can never
    // be reached): it has ended, and RequestEnd says why.
    bool EndedAtStart() const { return m_bEndedAtStart; }

    bool IsBusy() const { return m_bBusy; }
    bool IsVerifying() const { return m_bVerifying; }
    const CUrlInfo& Request() const { return m_request; }
    CFarewiseInfo* Search() const { return m_pSearch; }
    // How the last request ended, for the owner's OnWorkerDone.
    const CSiteOutcome& RequestEnd() const { return m_requestEnd; }

    // The four sites whose parser makes the request itself.
    static bool IsDirectSite(const std::string& site);
    static constexpr int kTimeoutSeconds = 30;
    static constexpr int kMaxNeutralReloads = 2;

private:
    // False, with the request ended, when the address to load can never be reached.
    bool StartRequest(const std::string& neutralAddress);
    void RunParserInBackground();
    // Whether the site's parser reads `page` as a verification page; nothing reaches a record.
    bool ShowsChallenge(const LoadedPage& page) const;
    void GiveUp(SiteState state, const COutcomeReason& reason);
    // Reports the end StartRequest just set.
    void EndNow();

    IWorkerOwner* m_hOwner = nullptr;
    int64_t m_tStart = 0;
    // The request as it was handed out, for SetAside.
    CUrlInfo m_requestGiven;
    bool m_bEndedAtStart = false;
    IBackgroundRunner* m_pRunner = nullptr;
    std::function<std::string(const std::string& host)> m_fnCookies;
    // Grows whenever the worker's request is given up or replaced, so that a
    // download still under way for an older request is thrown away.
    uint64_t m_nGeneration = 0;
    CSiteOutcome m_requestEnd;
    // The page shows a site's check to a person.
    bool m_bVerifying = false;
    IBrowserBackend* m_pBrowser;
    const IClock* m_pClock;
    std::shared_ptr<HtmlDocument> m_pDocument;
    int m_nNeutralReloads = 0;
    // The pages of the request's chain, for a retry that starts it again.
    int m_nChainPages = 1;
    // The page handed to the parser, and the record's offers (appended, and
    // dropped for their price) before it ran.
    LoadedPage m_parsedPage;
    long m_nOffersBefore = 0;
    int m_nUnreadableBefore = 0;
};
