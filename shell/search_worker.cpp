// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_worker.h"

#include "host_check.h"
#include "parsers/page_signs.h"
#include "parsers/parser_framework.h"
#include "platform/settings.h"
#include "platform/site_registry.h"
#include "platform/text_ops.h"
#include "request_outcome.h"

#include <cctype>
#include <utility>

namespace {

// Adds what a parser run on a scratch record found to the real record, with
// the same counting rules as if it had run on the real one.
void MergeInto(CFarewiseInfo& target, const CFarewiseInfo& scratch)
{
    for (const CTicketInfo& offer : scratch.m_listTickets)
        target.m_listTickets.AddTail(offer);
    for (size_t i = 0; i < scratch.m_strSiteName.size(); ++i) {
        target.m_nSiteUnreadable[i] += scratch.m_nSiteUnreadable[i];
        int found = scratch.m_nSiteCount[i];
        if (found < 0)
            continue;
        target.CountSiteOffers(scratch.m_strSiteName[i], 0);
        if (found > 0)
            target.CountSiteOffers(scratch.m_strSiteName[i], found);
    }
}

// Offers dropped for an unreadable price, whichever site they were counted under.
int UnreadablePrices(const CFarewiseInfo* record)
{
    int total = 0;
    if (record != nullptr)
        for (int n : record->m_nSiteUnreadable)
            total += n;
    return total;
}

} // namespace

SearchWorker::SearchWorker(IBrowserBackend* browser, const IClock* clock)
    : m_pBrowser(browser)
    , m_pClock(clock)
{
    m_request.m_strUrl.clear();
}

bool SearchWorker::IsDirectSite(const std::string& site)
{
    const SiteInfo* row = FindSite(site);
    return row != nullptr && row->IsDirect();
}

void SearchWorker::NavigateTo(
    const std::string& address, NavigateFlags flags, const std::string& headers, const std::string& body)
{
    if (m_pBrowser)
        m_pBrowser->Navigate(address, flags, headers, body);
}

void SearchWorker::Stop()
{
    if (m_pBrowser)
        m_pBrowser->Stop();
    ++m_nGeneration;
    m_pDocument.reset();
}

void SearchWorker::Attach(IWorkerOwner* owner)
{
    m_hOwner = owner;
    m_tStart = 0;
    m_bBusy = false;
}

void SearchWorker::Begin(CFarewiseInfo* record, CUrlInfo request)
{
    m_pSearch = record;
    m_request = std::move(request);
    m_requestGiven = m_request;
    m_tStart = m_pClock->Now();
    m_bBusy = true;
    // The repeat loads the second neutral page, as it did on its Hongqiao worker.
    m_bEndedAtStart = !StartRequest(Setting(m_request.m_bPudongRepeat ? "neutral_site_retry" : "neutral_site"));
}

void SearchWorker::Rerun(CUrlInfo request)
{
    m_request = std::move(request);
    m_tStart = m_pClock->Now();
    m_bBusy = true;
    m_request.m_nRetries = 2;
    m_requestGiven = m_request;
    m_bEndedAtStart = !StartRequest(Setting("neutral_site_retry"));
}

void SearchWorker::BeginVerification(CFarewiseInfo* record, CUrlInfo request)
{
    m_pSearch = record;
    m_request = std::move(request);
    m_tStart = 0;
    m_bBusy = true;
    m_bVerifying = true;
    StartRequest(Setting("neutral_site"));
}

void SearchWorker::CancelVerification()
{
    m_bVerifying = false;
    Stop();
    m_bBusy = false;
}

void SearchWorker::Release()
{
    Stop();
    m_request.m_strUrl.clear();
    m_bBusy = false;
    m_pSearch = nullptr;
}

CUrlInfo SearchWorker::SetAside()
{
    CUrlInfo request = m_requestGiven;
    Release();
    return request;
}

bool SearchWorker::StartRequest(const std::string& neutralAddress)
{
    if (m_bVerifying) {
        // The site's own answer, a directly asked one's too: that is where its check is.
        ++m_nGeneration;
        m_pageSign = PageSign::Unknown;
        NavigateTo(m_request.m_strUrl, NavigateFlags::kNoHistory, m_request.m_strHeaders, m_request.m_strPostData);
        return true;
    }
    ++m_nGeneration;
    m_nChainPages = m_request.m_nPages;
    m_nNeutralReloads = 0;
    m_fetchStatus = FetchStatus();
    m_nFetches = 0;
    m_pageSign = PageSign::Unknown;
    m_requestEnd = CSiteOutcome();
    const bool neutral = !m_request.m_strPostData.empty() && IsDirectSite(m_request.m_strSite);
    // The engine drops an address it can never reach without a word: the
    // request would wait out its whole time-out for nothing. A directly asked
    // site is named by its own address before the neutral page's.
    std::string host = HostThatCannotBeAddress(m_request.m_strUrl);
    if (host.empty() && neutral)
        host = HostThatCannotBeAddress(neutralAddress);
    if (!host.empty()) {
        m_bBusy = false;
        m_requestEnd.m_nState = SiteState::Failed;
        m_requestEnd.SetReason(COutcomeReason(OutcomeReason::HostNotAddress, host));
        return false;
    }
    if (m_request.m_strPostData.empty()) {
        --m_request.m_nRetries;
        NavigateTo(m_request.m_strUrl, NavigateFlags::kNone, "", "");
    } else if (neutral) {
        NavigateTo(neutralAddress, NavigateFlags::kNone, "", "");
    } else {
        --m_request.m_nRetries;
        NavigateTo(m_request.m_strUrl, NavigateFlags::kNoHistory, m_request.m_strHeaders, m_request.m_strPostData);
    }
    return true;
}

void SearchWorker::OnDocumentComplete(const LoadedPage& page)
{
    if (!page.bComplete || m_request.m_nPages == 0 || m_request.m_strUrl.empty() || !page.bHasDocument)
        return;
    // A page that completes after its request was given up (time-out, stop)
    // belongs to nobody: parsing it would report the request twice.
    if (!m_bBusy)
        return;
    if (m_bVerifying) {
        if (ShowsChallenge(page))
            return;
        m_bVerifying = false;
        m_bBusy = false;
        if (m_hOwner)
            m_hOwner->OnVerificationLeft(this);
        return;
    }

    // A crashed page counts as an error page: the retry limits below bound
    // what follows, so a crash never hangs a request.
    const bool errorPage = page.load != PageLoad::kLoaded;
    if (errorPage && IsDirectSite(m_request.m_strSite) && !m_request.m_strPostData.empty()) {
        // The neutral page of a direct site failed: load it again without using
        // up the request's retries, but not for ever.
        if (m_nNeutralReloads >= kMaxNeutralReloads) {
            GiveUp(SiteState::Failed, { OutcomeReason::NeutralPageUnavailable, page.error.Detail() });
            return;
        }
        ++m_nNeutralReloads;
        m_pBrowser->Stop();
        m_tStart = m_pClock->Now();
        int reloads = m_nNeutralReloads;
        if (!StartRequest(Setting("neutral_site"))) {
            EndNow();
            return;
        }
        m_nNeutralReloads = reloads;
        return;
    }
    if (errorPage && m_request.m_nRetries > 0) {
        m_pBrowser->Stop();
        m_tStart = m_pClock->Now();
        // The chain starts again from its first page.
        m_request.m_nPages = m_nChainPages;
        if (!StartRequest(Setting("neutral_site")))
            EndNow();
        return;
    }
    // An error page or garbage on any page of a chain ends the request now:
    // the page the chain waits for will never follow it.
    if (errorPage || page.bUnreadable)
        m_request.m_nPages = 1;
    if (m_request.m_nPages >= 2) {
        const SiteInfo* site = FindSite(m_request.m_strSite);
        const char* finalTitle = site ? site->m_szFinalTitle : nullptr;
        if (finalTitle != nullptr) {
            // A verification page in place of the page between is the end of
            // the chain too: the result page will not follow it.
            if (txt::Find(page.strTitle, finalTitle) >= 0 || (page.pDocument && IsChallengePage(*page.pDocument))) {
                m_request.m_nPages = 0;
            } else {
                --m_request.m_nPages;
                return;
            }
        }
    }
    if (m_request.m_nPages > 0)
        --m_request.m_nPages;

    m_pDocument = page.pDocument;
    m_parsedPage = page;
    m_parsedPage.pDocument.reset();
    m_nOffersBefore = m_pSearch ? m_pSearch->m_listTickets.GetCount() : 0;
    m_nUnreadableBefore = UnreadablePrices(m_pSearch);
    m_bBusy = false;
    if (m_pRunner != nullptr && IsDirectSite(m_request.m_strSite) && m_pSearch != nullptr) {
        // The download is the answer; the neutral page's document would
        // otherwise stay alive until this worker's next request.
        m_pDocument.reset();
        RunParserInBackground();
        return;
    }
    ParseSiteResult(*this);
    m_pDocument.reset();
}

void SearchWorker::RunParserInBackground()
{
    // The worker stays busy while its download runs, so no other request is
    // handed to it and the time-out still applies.
    m_bBusy = true;
    const uint64_t generation = m_nGeneration;
    // The parser runs away from the window's thread on a worker of its own:
    // a copy of the request, and a record of its own to fill.
    auto detached = std::make_shared<CParserWorker>();
    const CFarewiseInfo& real = *m_pSearch;
    auto scratch = std::make_shared<CFarewiseInfo>(real.GetRoute(), real.m_strSites);
    detached->m_request = m_request;
    detached->m_pSearch = scratch.get();
    if (const SiteInfo* site = FindSite(m_request.m_strSite); site != nullptr && m_fnCookies) {
        std::string host = Setting(std::string(site->m_szSlug) + ".search_host");
        detached->m_strCookies = m_fnCookies(host.substr(0, host.find(':')));
    }
    m_pRunner->Run([detached]() { ParseSiteResult(*detached); },
        [this, detached, scratch, generation]() {
            // Stopped, timed out or given another request meanwhile:
            // nothing of the old request may reach a record.
            if (generation != m_nGeneration || !m_bBusy || m_pSearch == nullptr)
                return;
            m_nOffersBefore = m_pSearch->m_listTickets.GetCount();
            m_nUnreadableBefore = UnreadablePrices(m_pSearch);
            MergeInto(*m_pSearch, *scratch);
            m_fetchStatus = detached->m_fetchStatus;
            m_nFetches = detached->m_nFetches;
            m_pageSign = detached->m_pageSign;
            m_bBusy = false;
            NotifyOwnerDone();
        });
}

bool SearchWorker::ShowsChallenge(const LoadedPage& page) const
{
    if (page.load != PageLoad::kLoaded || m_pSearch == nullptr)
        return false;
    CFarewiseInfo scratch(m_pSearch->GetRoute(), m_pSearch->m_strSites);
    CSavedPageWorker probe;
    probe.m_request = m_request;
    probe.m_pSearch = &scratch;
    probe.m_pDocument = page.pDocument;
    // A directly asked site's reply, shown as a page here.
    probe.m_strReply = page.strText;
    ParseSiteResult(probe);
    return probe.m_pageSign == PageSign::Challenge;
}

void SearchWorker::EndNow()
{
    if (m_pBrowser)
        m_pBrowser->Stop();
    ++m_nGeneration;
    m_bBusy = false;
    if (m_hOwner)
        m_hOwner->OnWorkerDone(this);
}

void SearchWorker::GiveUp(SiteState state, const COutcomeReason& reason)
{
    if (m_pBrowser)
        m_pBrowser->Stop();
    ++m_nGeneration;
    m_bBusy = false;
    m_requestEnd = CSiteOutcome();
    m_requestEnd.m_nState = state;
    m_requestEnd.SetReason(reason);
    if (m_hOwner)
        m_hOwner->OnWorkerDone(this);
}

void SearchWorker::OnCheckTimeout()
{
    if (m_tStart == 0 || !m_bBusy || m_bVerifying)
        return;
    int64_t elapsed = m_pClock->Now() - m_tStart;
    if (elapsed > kTimeoutSeconds)
        GiveUp(SiteState::TimedOut, {});
}

bool SearchWorker::OnNavigationRequested(const std::string& address)
{
    if (address.size() < 4)
        return false;
    std::string scheme = address.substr(0, 4);
    for (char& c : scheme)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "app:";
}

void SearchWorker::NotifyOwnerDone()
{
    // The parser has run: what it found, and what the page or download was.
    RequestEvidence evidence;
    evidence.nOffers = m_pSearch ? static_cast<int>(m_pSearch->m_listTickets.GetCount() - m_nOffersBefore) : 0;
    evidence.bErrorPage = m_parsedPage.load != PageLoad::kLoaded;
    evidence.pageError = m_parsedPage.error;
    evidence.bPageUnreadable = m_parsedPage.bUnreadable;
    evidence.nFetches = m_nFetches;
    evidence.fetch = m_fetchStatus;
    evidence.nUnreadablePrices = UnreadablePrices(m_pSearch) - m_nUnreadableBefore;
    evidence.pageSign = m_pageSign;
    m_requestEnd = DecideRequestOutcome(evidence);
    if (m_hOwner)
        m_hOwner->OnWorkerDone(this);
}
