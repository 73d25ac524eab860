// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker_browser.h"

#include "platform/bounded_read.h"
#include "platform/http_fetch.h"
#include "platform/page_probe.h"
#include "platform/settings.h"
#include "qt_text.h"
#include "shell/request_outcome.h"
#include "shell/resource_filter.h"
#include "shell/shell_interfaces.h"

#include <QBuffer>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include <mutex>
#include <unistd.h>

namespace {

const char kEmptyScheme[] = "farewise-empty";

// Answers every request with an empty, successful reply: a blocked picture or
// style sheet arrives at once and the page goes on loading.
class CEmptySchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        auto* empty = new QBuffer(job);
        empty->open(QIODevice::ReadOnly);
        job->reply(QByteArrayLiteral("text/plain"), empty);
    }
};

std::mutex g_refererLock;

// Long enough that the pages of a healthy search have loaded by then (the
// simulated sites take well under a second, the slow real ones about one),
// short against the time-out, which a page over the cap or a reply of noise
// would otherwise use up.
constexpr int kProbeAfterMs = 2000;

} // namespace

void RegisterWorkerSchemes()
{
    QWebEngineUrlScheme scheme(kEmptyScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::CorsEnabled | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void PrepareWebEngineEnvironment()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The workers talk to booking sites only; the engine's own background
    // traffic would just fail on closed networks.
    // The engine's start-up report goes to stderr, where the command line
    // keeps its progress lines.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "qt.webenginecontext.info=false");
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--disable-background-networking"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --disable-background-networking --disable-component-update");
}

QWebEngineProfile* WorkerProfile(QObject* parent)
{
    static QWebEngineProfile* profile = nullptr;
    if (profile == nullptr) {
        profile = new QWebEngineProfile(parent); // no storage name: off the record
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        profile->installUrlSchemeHandler(kEmptyScheme, new CEmptySchemeHandler(profile));
        QObject::connect(profile, &QObject::destroyed, [] { profile = nullptr; });
    }
    return profile;
}

CWorkerRequestInterceptor::CWorkerRequestInterceptor(QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent)
{
    // Only for measuring what the filter saves (bench/search); not a setting.
    m_bFilter = qEnvironmentVariableIsEmpty("FAREWISE_BENCH_NO_FILTER");
}

void CWorkerRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // Runs on the engine's I/O thread.
    const std::string address = info.requestUrl().toEncoded().toStdString();
    if (m_bFilter && info.requestUrl().scheme() != QLatin1String(kEmptyScheme)
        && ResourceFilter::IsBlocked(address, Setting("home_site_name"))) {
        info.redirect(QUrl(QStringLiteral("farewise-empty:blocked")));
        return;
    }
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame) {
        std::lock_guard<std::mutex> guard(g_refererLock);
        if (!m_referer.isEmpty())
            info.setHttpHeader("Referer", m_referer);
    }
}

CWorkerPage::CWorkerPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
{
    setAudioMuted(true);
}

CWorkerBrowser::CWorkerBrowser(QWebEngineProfile* profile, QObject* parent)
    : QObject(parent)
    , m_pPage(new CWorkerPage(profile, this))
    , m_pInterceptor(new CWorkerRequestInterceptor(this))
{
    m_pPage->setUrlRequestInterceptor(m_pInterceptor);
    m_probeTimer.setSingleShot(true);
    m_probeTimer.setInterval(kProbeAfterMs);
    connect(&m_probeTimer, &QTimer::timeout, this, &CWorkerBrowser::StartProbe);
    // Every end of a load comes here with its address and, for a failure, why.
    connect(m_pPage, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        LoadsMoved();
        if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
            m_loading = info.url();
            m_probeTimer.start();
            m_loads.Started();
            m_nHttpStatus = 0;
            m_nNetError = 0;
            m_strLoadError.clear();
            return;
        }
        if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
                m_nHttpStatus = info.errorCode();
            else
                m_nNetError = info.errorCode();
            m_strLoadError = info.errorString();
        }
        OnLoadEnded(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus, info.url());
    });
    connect(m_pPage, &QWebEnginePage::renderProcessTerminated, this,
        [this](QWebEnginePage::RenderProcessTerminationStatus, int) { OnRenderProcessTerminated(); });
}

CWorkerBrowser::~CWorkerBrowser()
{
    CancelProbe();
    m_loads.Reset();
}

void CWorkerBrowser::SetWorker(SearchWorker* worker)
{
    m_pWorker = worker;
    if (worker == nullptr) {
        LoadsMoved();
        m_probeTimer.stop();
    }
}

// A hidden page's history is never shown, so the flags change nothing here.
void CWorkerBrowser::Navigate(
    const std::string& url, NavigateFlags, const std::string& headers, const std::string& body)
{
    m_loads.Reset();
    LoadsMoved();
    // Addresses carry percent-encoded GBK bytes: keep them exactly as they are.
    m_asked = QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::TolerantMode);
    m_loading = m_asked;
    m_strAskedHeaders = headers;
    m_strAskedBody = body;
    m_probeTimer.start();
    QWebEngineHttpRequest request(m_asked);
    QByteArray referer;
    size_t start = 0;
    while (start < headers.size()) {
        size_t end = headers.find("\r\n", start);
        std::string line = headers.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? headers.size() : end + 2;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        QByteArray name = QByteArray::fromStdString(line.substr(0, colon)).trimmed();
        QByteArray value = QByteArray::fromStdString(line.substr(colon + 1)).trimmed();
        if (name.compare("Referer", Qt::CaseInsensitive) == 0)
            referer = value;
        else
            request.setHeader(name, value);
    }
    {
        std::lock_guard<std::mutex> guard(g_refererLock);
        m_pInterceptor->m_referer = referer;
    }
    if (!body.empty()) {
        request.setMethod(QWebEngineHttpRequest::Post);
        request.setPostData(QByteArray::fromStdString(body));
    }
    m_pPage->load(request);
}

void CWorkerBrowser::Stop()
{
    m_loads.Reset();
    LoadsMoved();
    m_probeTimer.stop();
    m_asked.clear();
    m_pPage->triggerAction(QWebEnginePage::Stop);
}

void CWorkerBrowser::OnLoadEnded(bool ok, const QUrl& url)
{
    m_probeTimer.stop();
    // Decided now: by the time the document arrives, the next load may have started.
    const uint64_t load = m_loads.Ended(!m_asked.isEmpty() && url == m_asked);
    if (load == 0)
        return;
    const QString title = m_pPage->title();
    const QByteArray address = url.toEncoded();
    m_pPage->toHtml([this, load, ok, title, address](const QString& html) {
        if (!m_loads.IsCurrent(load) || m_pWorker == nullptr)
            return;
        // The engine reports why a load failed just after it reports the end
        // of the load; by the time the document arrives, both are known.
        const COutcomeReason error
            = ok ? COutcomeReason() : LoadErrorReason(m_nHttpStatus, m_nNetError, m_strLoadError.toStdString());
        LoadedPage page;
        page.strTitle = GbkFromQString(title);
        page.strUrl = address.toStdString();
        page.load = ok ? PageLoad::kLoaded : PageLoad::kFailed;
        page.error = error;
        // A page beyond the cap is not parsed (its document model alone would
        // take about ten times its size); the site fails as for a broken page.
        const std::string utf8 = html.toStdString();
        if (utf8.size() > kMaxDocumentBytes) {
            page.load = PageLoad::kFailed;
            page.error = { OutcomeReason::PageTooLarge, SizeText(kMaxDocumentBytes) };
            m_pWorker->OnDocumentComplete(page);
            return;
        }
        page.bUnreadable = LooksUnreadable(utf8);
        if (m_pWorker->IsVerifying())
            page.strText = ReplyTextFromBytes(utf8);
        page.pDocument = HtmlDocument::Parse(utf8);
        m_pWorker->OnDocumentComplete(page);
    });
}

void CWorkerBrowser::OnRenderProcessTerminated()
{
    // Deferred: the worker may load again at once, and the engine is still
    // inside its report of the crash.
    const uint64_t load = m_loads.Current();
    QTimer::singleShot(0, this, [this, load] {
        if (!m_loads.IsCurrent(load) || m_pWorker == nullptr)
            return;
        LoadedPage page;
        page.load = PageLoad::kCrashed;
        page.error = OutcomeReason::BrowserCrashed;
        m_pWorker->OnDocumentComplete(page);
    });
}

void CWorkerBrowser::LoadsMoved()
{
    ++m_nLoadSerial;
    CancelProbe();
}

void CWorkerBrowser::CancelProbe()
{
    if (m_pProbeCancelled)
        *m_pProbeCancelled = true;
    m_pProbeCancelled.reset();
}

void CWorkerBrowser::StartProbe()
{
    // While a person passes a site's check the page is theirs.
    if (m_pProbeRunner == nullptr || m_pWorker == nullptr || m_pWorker->IsVerifying() || m_loading.isEmpty()
        || m_pProbeCancelled)
        return;
    const QString scheme = m_loading.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    ProbeRequest request;
    request.strUrl = m_loading.toEncoded().toStdString();
    // The page's own next page (a refresh, a script's navigation) is a GET.
    if (m_loading == m_asked) {
        request.strHeaders = m_strAskedHeaders;
        request.strBody = m_strAskedBody;
        request.bPost = !m_strAskedBody.empty();
    }
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_pProbeCancelled = cancelled;
    auto verdict = std::make_shared<ProbeVerdict>(ProbeVerdict::kNone);
    const uint64_t serial = m_nLoadSerial;
    m_pProbeRunner->Run(
        [request = std::move(request), cancelled, verdict] {
            ProbeLimits limits;
            limits.nMaxBytes = kMaxDocumentBytes;
            *verdict = ProbePage(request, limits, *cancelled);
        },
        [this, serial, cancelled, verdict] {
            // The browser may be gone: only a probe not given up may touch it.
            if (!*cancelled)
                OnProbeVerdict(serial, *verdict);
        });
}

void CWorkerBrowser::OnProbeVerdict(uint64_t serial, ProbeVerdict verdict)
{
    m_pProbeCancelled.reset();
    if (serial != m_nLoadSerial || m_pWorker == nullptr || m_pWorker->IsVerifying() || verdict == ProbeVerdict::kNone)
        return;
    LoadedPage page;
    page.strUrl = m_loading.toEncoded().toStdString();
    if (verdict == ProbeVerdict::kTooLarge) {
        page.load = PageLoad::kFailed;
        page.error = { OutcomeReason::PageTooLarge, SizeText(kMaxDocumentBytes) };
    } else {
        page.bUnreadable = true;
    }
    // What the parser reads of a page it cannot have: nothing.
    page.pDocument = HtmlDocument::Parse(std::string_view());
    // The engine's own end of this load, when it comes, belongs to nobody.
    m_loads.Reset();
    LoadsMoved();
    m_asked.clear();
    m_pPage->triggerAction(QWebEnginePage::Stop);
    m_pWorker->OnDocumentComplete(page);
}
