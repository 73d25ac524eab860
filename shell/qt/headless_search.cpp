// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless_search.h"

#include "dbus_notifier.h"
#include "engine_noise_filter.h"
#include "presentation/result_pages.h"
#include "qt_text.h"
#include "search_engine.h"
#include "shell/search_controller.h"
#include "worker_browser.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Turns each "%XX" into the byte with hex value XX and copies everything else, '+' included:
// "a%20b" becomes "a b", while a '%' with fewer than two characters after it, as in "a%4", is
// copied as it stands.
std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The page of a window that is not there: it holds the form and turns the
// script calls into progress lines and the end of the search.
class CHeadlessPage final : public IPageHost {
public:
    CHeadlessPage(std::string form, std::function<void(const std::string&)> progress, QEventLoop* loop)
        : m_strForm(std::move(form))
        , m_onProgress(std::move(progress))
        , m_pLoop(loop)
    {
    }
    // Only the form is answered; any other id gets an empty string.
    std::string GetElementValue(const std::string& id) override { return id == "TicketInputInfo" ? m_strForm : ""; }
    void CallScript(const std::string& function, const std::vector<std::string>& args) override
    {
        // Only a three-argument "setall" makes a line: its second argument is the progress, its
        // third the percent-encoded UTF-8 site list, turned into GBK like the rest of the line.
        if (function == "setall" && args.size() == 3 && m_onProgress)
            m_onProgress(ProgressLine(args[1], GbkFromUtf8(PercentDecode(args[2]))));
        // m_bOver also tells RunHeadlessSearch that the search ended before its loop ran.
        if (function == "setover") {
            m_bOver = true;
            m_pLoop->quit();
        }
    }
    // The last message wins; a message present after OnSearch means the search was refused.
    void ShowMessage(const std::string& text) override { m_strMessage = text; }

    bool m_bOver = false;
    std::string m_strMessage;

private:
    // "site counts, progress %, lowest prices" from what the page is given.
    static std::string ProgressLine(const std::string& progress, const std::string& sites)
    {
        // Only pieces followed by ';' are kept. Example: progress "3/5;1200;1100;" and sites
        // "CA,1200;MU,-1;" give "CA:1200 | 3/5 | 最低价 1200 / 代理最低价 1100"; MU is left out for its
        // -1, as is any entry without a comma.
        std::vector<std::string> parts;
        size_t start = 0;
        for (size_t semi = progress.find(';'); semi != std::string::npos; semi = progress.find(';', start)) {
            parts.push_back(progress.substr(start, semi - start));
            start = semi + 1;
        }
        std::string answered;
        start = 0;
        for (size_t semi = sites.find(';'); semi != std::string::npos; semi = sites.find(';', start)) {
            std::string entry = sites.substr(start, semi - start);
            start = semi + 1;
            size_t comma = entry.rfind(',');
            if (comma != std::string::npos && entry.substr(comma + 1) != "-1")
                answered += (answered.empty() ? "" : " ") + entry.substr(0, comma) + ":" + entry.substr(comma + 1);
        }
        // A progress without ';' is shown whole.
        std::string line = answered + " | " + (parts.empty() ? progress : parts[0]);
        // This file is not compiled for GBK: the words are converted like the sites.
        if (parts.size() >= 3)
            line += " | " + GbkFromUtf8("最低价 ") + parts[1] + " / " + GbkFromUtf8("代理最低价 ") + parts[2];
        return line;
    }

    std::string m_strForm;
    std::function<void(const std::string&)> m_onProgress;
    QEventLoop* m_pLoop;
};

Status EngineAvailable()
{
    // QTWEBENGINE_PROCESS_PATH takes precedence over Qt's library-executables directory; only
    // whether that file is executable is checked.
    QString process = qEnvironmentVariable("QTWEBENGINE_PROCESS_PATH");
    if (process.isEmpty())
        process = QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath) + QStringLiteral("/QtWebEngineProcess");
    if (QFileInfo(process).isExecutable())
        return Status::Ok();
    return { StatusCode::NotFound, "无法启动浏览器引擎：找不到 " + process.toStdString() };
}

} // namespace

struct CHeadlessEngineScope::Impl {
    // Declared before the engine so that it also keeps the engine's last words out.
    std::unique_ptr<CEngineNoiseFilter> quiet;
    std::unique_ptr<QApplication> app;
    Status available;
};

CHeadlessEngineScope::CHeadlessEngineScope()
    : m_p(std::make_unique<Impl>())
{
    // With an application already running, the scope owns nothing and Available returns a
    // default-constructed Status.
    if (QCoreApplication::instance())
        return;
    // Offscreen lets the search run without a display, unless the caller chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PrepareWebEngineEnvironment();
    m_p->available = EngineAvailable();
    if (!m_p->available)
        return;
    RegisterWorkerSchemes();
    // This attribute has to be set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Static, because QApplication keeps the argc and argv it is given for as long as it lives.
    static int argc = 1;
    static char name[] = "farewise-cli";
    static char* argv[] = { name, nullptr };
    // A filter is added only when none is active yet.
    if (!CEngineNoiseFilter::Active())
        m_p->quiet = std::make_unique<CEngineNoiseFilter>();
    m_p->app = std::make_unique<QApplication>(argc, argv);
}

CHeadlessEngineScope::~CHeadlessEngineScope() = default;

Status CHeadlessEngineScope::Available() const { return m_p->available; }

std::unique_ptr<IWatchNotifier> CreateDesktopNotifier() { return std::make_unique<CDBusWatchNotifier>(); }

int OpenDesktopNotifications(const IWatchNotifier* notifier)
{
    const auto* desktop = dynamic_cast<const CDBusWatchNotifier*>(notifier);
    // Any other notifier, or none, opens 0.
    return desktop ? desktop->Open() : 0;
}

void WaitForDesktopAnswers(IWatchNotifier* notifier, int timeoutMs)
{
    if (auto* desktop = dynamic_cast<CDBusWatchNotifier*>(notifier))
        desktop->WaitForAnswers(timeoutMs);
}

HeadlessSearchResult RunHeadlessSearch(const HeadlessSearchOptions& options)
{
    HeadlessSearchResult result;
    std::unique_ptr<CHeadlessEngineScope> ownEngine;
    // A running application is used as it is; only an engine made here is checked for
    // availability.
    if (!QCoreApplication::instance())
        ownEngine = std::make_unique<CHeadlessEngineScope>();
    if (ownEngine) {
        if (const Status available = ownEngine->Available(); !available) {
            result.strMessage = available.Message();
            result.outcome = HeadlessSearchResult::Outcome::EngineUnavailable;
            return result;
        }
    }

    // Loop, page, clock and owner are declared before the engine so that they outlive it.
    QEventLoop loop;
    CHeadlessPage page(options.strForm, options.onProgress, &loop);
    SystemClock clock;
    // Owns the workers' profile: it goes with the engine it served.
    QObject owner;
    CSearchEngine engine(&page, &clock, &owner);
    SearchController* controller = &engine.Controller();

    controller->m_fnSiteFinished = options.onSiteFinished;
    // The handler holds result by reference; it is cleared before returning.
    SetPageWarningHandler([&result](const std::string& text) { result.pageErrors.push_back(text); });

    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&] {
        timedOut = true;
        loop.quit();
    });
    // A limit of zero or less means no time limit.
    if (options.nTimeoutSeconds > 0)
        limit.start(options.nTimeoutSeconds * 1000);

    controller->OnSearch();
    if (page.m_strMessage.empty() && options.onStarted)
        options.onStarted(controller->PlannedRequests());
    if (!page.m_strMessage.empty()) {
        result.outcome = HeadlessSearchResult::Outcome::Refused;
        result.strMessage = page.m_strMessage;
    } else {
        // A quit() made before exec() would not end it, so the loop runs only while "setover" has
        // not been seen.
        if (!page.m_bOver)
            loop.exec();
        // When the limit ran out, workers and unfinished sites are stopped so that the records
        // keep what arrived.
        if (timedOut && !page.m_bOver) {
            result.outcome = HeadlessSearchResult::Outcome::TimedOut;
            controller->StopWorkers();
            controller->StopUnfinishedSites();
        }
    }
    // A page missing at the end is news only when no failure was said yet.
    const bool failureSaid = !result.pageErrors.empty();
    for (const auto& record : controller->StartedSearches()) {
        // A record whose sites were all cut short (or that had nothing to
        // ask) has no pages yet; the result names them, so they are written
        // with what arrived.
        controller->m_fnRenderPages(controller->m_listCities, controller->m_listTimetable, *record);
        for (const std::string& file : { record->m_strResultFile, record->m_strAgentFile })
            if (std::error_code error; !failureSaid && !std::filesystem::exists(file, error))
                result.pageErrors.push_back("cannot write the result page " + GbkFromUtf8(file)); // messages are GBK
        result.records.push_back(*record);
    }
    // The history notice and flag are read while the engine still exists.
    result.strHistoryNotice = engine.History().TakeNotice();
    result.bHistoryNotStored = engine.History().NotStored();
    SetPageWarningHandler(nullptr);
    return result;
}
