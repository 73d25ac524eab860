// SPDX-License-Identifier: GPL-3.0-or-later
// A worker's browser: a hidden page on the workers' off-the-record profile. It
// loads what the worker asks for, silently, and reports each finished page
// with its document parsed into the program's document model.
#pragma once
#include "shell/load_gate.h"
#include "shell/search_worker.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

#include <atomic>
#include <memory>

class IBackgroundRunner;
enum class ProbeVerdict;

class QWebEngineProfile;

// The workers' request filter: the resource filter's rules, plus the Referer
// header of the main-frame request (a Referer set on the request itself is
// dropped by the engine).
class CWorkerRequestInterceptor final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWorkerRequestInterceptor)
public:
    explicit CWorkerRequestInterceptor(QObject* parent = nullptr);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Guarded: the engine calls the interceptor on its I/O thread.
    QByteArray m_referer;
    std::atomic<bool> m_bFilter { true };
};

class CWorkerPage final : public QWebEnginePage {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWorkerPage)
public:
    explicit CWorkerPage(QWebEngineProfile* profile, QObject* parent = nullptr);

protected:
    // Silent: the sites' script dialogs never show.
    void javaScriptAlert(const QUrl&, const QString&) override { }
    bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
    bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override { return false; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override { }
};

class CWorkerBrowser final : public QObject, public IBrowserBackend {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWorkerBrowser)
public:
    CWorkerBrowser(QWebEngineProfile* profile, QObject* parent = nullptr);
    ~CWorkerBrowser() override;

    // Also gives up a probe under way (see page_probe.h).
    void SetWorker(SearchWorker* worker);
    // Where probes of slow pages run; none: no probes.
    void SetProbeRunner(IBackgroundRunner* runner) { m_pProbeRunner = runner; }
    // The worker's page, for showing it to a person.
    QWebEnginePage* Page() const { return m_pPage; }
    void Navigate(
        const std::string& url, NavigateFlags flags, const std::string& headers, const std::string& body) override;
    void Stop() override;

private:
    void OnLoadEnded(bool ok, const QUrl& url);
    void OnRenderProcessTerminated();
    // A load still running after kProbeAfterMs: asks for the page once more
    // over the program's own HTTP path to learn its size and first bytes.
    void StartProbe();
    void OnProbeVerdict(uint64_t serial, ProbeVerdict verdict);
    void CancelProbe();
    // Something happened to the page's loads: a probe's late verdict is stale.
    void LoadsMoved();

    CWorkerPage* m_pPage;
    CWorkerRequestInterceptor* m_pInterceptor;
    SearchWorker* m_pWorker = nullptr;
    // Each navigation and stop gives up the loads before it: their late ends
    // and documents are dropped.
    CLoadGate m_loads;
    // The address the last navigation asked for; empty after a stop.
    QUrl m_asked;
    // Why the current load failed, as the engine reported it.
    int m_nHttpStatus = 0;
    int m_nNetError = 0;
    QString m_strLoadError;

    IBackgroundRunner* m_pProbeRunner = nullptr;
    QTimer m_probeTimer;
    // The load under way: its address, and the method, headers and body when it
    // is the navigation the worker asked for.
    QUrl m_loading;
    std::string m_strAskedHeaders;
    std::string m_strAskedBody;
    // Counts navigations, stops, starts and ends of loads.
    uint64_t m_nLoadSerial = 0;
    std::shared_ptr<std::atomic<bool>> m_pProbeCancelled;
};

// The custom scheme that answers blocked addresses with an empty page; must be
// registered before the application object exists.
void RegisterWorkerSchemes();
// The workers' shared off-the-record profile (created on first use, owned by `parent`).
QWebEngineProfile* WorkerProfile(QObject* parent);
// Chromium refuses to run as root with its sandbox on.
void PrepareWebEngineEnvironment();
