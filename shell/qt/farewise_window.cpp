// SPDX-License-Identifier: GPL-3.0-or-later
#include "farewise_window.h"

#include "airline_static_dlg.h"
#include "form_memory.h"
#include "history/history_path.h"
#include "instance_server.h"
#include "key_policy.h"
#include "offers_export_dialog.h"
#include "page_script.h"
#include "platform/program_paths.h"
#include "platform/qt/program_icon.h"
#include "platform/settings.h"
#include "presentation/result_pages.h"
#include "presentation/timetable_page.h"
#include "program_identity.h"
#include "qt_text.h"
#include "shell/app_startup.h"
#include "verify_window.h"
#include "watch_panel.h"
#include "window_log.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <unistd.h>
#include <utility>

// Only warnings are printed by default; the qCInfo traces need the "farewise.window" category
// enabled.
Q_LOGGING_CATEGORY(lcWindow, "farewise.window", QtWarningMsg)

// resources/window/bridge.js and splash.html, compiled in.
extern const unsigned char* const farewise_bridge_script_data;
extern const std::size_t farewise_bridge_script_size;
extern const unsigned char* const farewise_splash_page_data;
extern const std::size_t farewise_splash_page_size;

namespace {

// Element ids of the window page's buttons. BridgeScriptSource hands them to the bridge script as
// a JavaScript array literal.
const char* const kPageIds[] = { "ButtonOK", "ButtonCancel", "ButtonSearch", "ButtonStop", "ButtonSKB", "ButtonUpdate",
    "ButtonBBS", "ButtonStatic", "ButtonRetry", "ButtonMonth", "ButtonVerify", "ButtonAbout" };

// Joins Qt's qwebchannel.js and the embedded bridge text into one injected script, with the
// channel library first. The bridge's %1 is filled with the id list, for example
// "['ButtonOK','ButtonCancel',...]". When qwebchannel.js cannot be opened, only the bridge text is
// injected and a warning is logged.
QString BridgeScriptSource()
{
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString source;
    if (channelJs.open(QIODevice::ReadOnly))
        source = QString::fromUtf8(channelJs.readAll());
    else
        qCWarning(lcWindow) << "qwebchannel.js is missing from Qt's resources";
    QStringList ids;
    for (const char* id : kPageIds)
        ids << QStringLiteral("'%1'").arg(QLatin1String(id));
    return source + QStringLiteral("\n")
        + EmbeddedText(farewise_bridge_script_data, farewise_bridge_script_size)
              .arg(QStringLiteral("[%1]").arg(ids.join(QLatin1Char(','))));
}

} // namespace

// Starts frameless so the splash shows without a frame; OnDocumentComplete later turns it into a
// normal window. The view, page, channel and bridge are Qt children of this widget. The controller
// and update offer are owned through unique_ptr and released in a fixed order by the destructor.
CFarewiseWindow::CFarewiseWindow(IDesktop* desktop, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_pDesktop(desktop)
    , m_pView(new QWebEngineView(this))
    , m_pWindowPage(new CWindowPage(this))
    , m_pChannel(new QWebChannel(this))
    , m_pBridge(new CPageBridge(this))
    , m_pController(std::make_unique<SearchController>(this, &m_clock))
    , m_pUpdateOffer(std::make_unique<CUpdateOffer>(desktop, this))
{
    // Set on the application, so that the timetable dialog and the message
    // boxes carry it too.
    QApplication::setWindowIcon(ProgramIcon(QStringFromPath(PageDir())));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pView);
    m_pView->setPage(m_pWindowPage);
    m_pView->setContextMenuPolicy(Qt::NoContextMenu);
    connect(m_pWindowPage, &QWebEnginePage::loadFinished, this, &CFarewiseWindow::OnDocumentComplete);
    connect(m_pWindowPage, &CWindowPage::webLinkRequested, this, &CFarewiseWindow::OpenWebLink, Qt::QueuedConnection);
    // Queued: the channel delivers a click inside the engine's own task, and a
    // dialog with a web view, run modally from there, would never load.
    connect(
        m_pBridge, &CPageBridge::clicked, this,
        [this](const QString& id, const QString& ticket, const QString& timetable, const QString& retry) {
            // The three form strings the page sends with each click are kept in m_values.
            // GetElementValue reads them back under these names for OnStatic, OnRetry and
            // OnVerify.
            m_values[QStringLiteral("TicketInputInfo")] = ticket;
            m_values[QStringLiteral("StaticInputInfo")] = timetable;
            m_values[QStringLiteral("RetryInputInfo")] = retry;
            OnClick(id);
        },
        Qt::QueuedConnection);
    // The id of the page element with focus, which eventFilter passes to JudgeWindowKey.
    connect(m_pBridge, &CPageBridge::focusMoved, this, [this](const QString& id) { m_strFocusedId = id; });
    // Queued like the clicks: the save dialog is modal.
    connect(m_pBridge, &CPageBridge::exportRequested, this, &CFarewiseWindow::OnExportOffers, Qt::QueuedConnection);
    // Each fold toggle is saved at once. SaveWindowState does nothing until the window has been
    // shown.
    connect(m_pBridge, &CPageBridge::foldChanged, this, [this](bool folded) {
        m_bFoldAfterSearch = folded;
        SaveWindowState();
    });
    // The page's title names the route and its search's progress.
    connect(m_pWindowPage, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        // Ignored while the splash is up, so the splash page's title never reaches the window.
        if (m_bShown)
            setWindowTitle(TitleForPage(title));
    });
    // The bridge reaches the history through a function returning this window's member, and reads
    // times from m_historyClock.
    m_pBridge->m_fnHistory = [this]() -> CSearchHistory* { return &m_history; };
    m_pBridge->m_pHistoryClock = &m_historyClock;
    m_pController->SetHistory(&m_history);
    // The controller reports the end of a verification here, and the open verify window, if any,
    // is finished.
    m_pController->m_fnVerificationEnded = [this](bool) {
        if (m_pVerifyWindow)
            m_pVerifyWindow->Finish();
    };
    // m_timer drives OnTimer: first a short tick to load the page, then the regular tick started
    // in LoadData.
    connect(&m_timer, &QTimer::timeout, this, &CFarewiseWindow::OnTimer);
    // Lends a hung site's worker to a site still waiting for its turn.
    auto* dispatchTick = new QTimer(this);
    connect(dispatchTick, &QTimer::timeout, this, [this] { m_pController->OnDispatchTick(); });
    dispatchTick->start(SearchController::kDispatchTickMs);
    connect(m_pUpdateOffer.get(), &CUpdateOffer::backgroundCheckDone, this, &CFarewiseWindow::autoUpdateCheckDone);
    connect(m_pUpdateOffer.get(), &CUpdateOffer::accepted, this, &CFarewiseWindow::LaunchUpdater);
    connect(m_pUpdateOffer.get(), &CUpdateOffer::webLinkRequested, this, &CFarewiseWindow::OpenWebLink);
    InstallBridge();
    // The watch panel is told whether a user search runs and where to send messages. It is also a
    // child of this window, but it is deleted explicitly in the destructor.
    m_pWatches = new CWatchPanel(
        this, [this] { return m_pController->IsSearching(); }, [this](const std::string& text) { ShowMessage(text); },
        this);
    m_pWatches->Install(m_pChannel, m_pWindowPage);
    // The last search's form and the recent routes, for the next start.
    m_pFormMemory = new CFormMemory(&m_clock, this);
    m_pFormMemory->Install(m_pChannel, m_pWindowPage);
    // A click on one of this window's own notifications needs no channel.
    m_pWatches->SetTripOpener([this](const QByteArray& trip) { OpenTrip(trip); });
    // Installed on the application, so key presses for every object pass through eventFilter,
    // including the engine's widgets inside the view.
    qApp->installEventFilter(this);
    // The handler captures this; the destructor clears it before the window goes.
    SetPageWarningHandler([this](const std::string& text) {
        // Pages are written on the window's thread only.
        m_pDesktop->Message(this, QStringLiteral("Warning"), QStringFromGbk(text), IDesktop::Buttons::Ok);
    });
}

// Order matters: the verify window shows a worker's page, so it goes first. The filter and warning
// handler are removed while the window still exists. The timer stops so no tick reaches a
// half-destroyed controller. The update offer is released before the controller and the controller
// before the workers, whose pages it uses.
CFarewiseWindow::~CFarewiseWindow()
{
    // Before the workers' pages go: it shows one of them.
    delete m_pVerifyWindow;
    qApp->removeEventFilter(this);
    SetPageWarningHandler(nullptr);
    m_timer.stop();
    delete m_pWatches;
    m_pController->OnClose();
    if (m_pWorkers)
        m_pWorkers->Detach();
    // An update check still waiting for the home site ends at once.
    m_pUpdateOffer.reset();
    m_pController.reset();
    m_pWorkers.reset();
}

QString CFarewiseWindow::WindowTitle() { return QStringFromGbk(kMainWindowTitle); }

QString CFarewiseWindow::InstanceServerName() { return ProgramInstanceName(); }

// Rejects text that CheckedTripJson does not accept. Before the page is bound, only the latest
// trip is kept and opened from OnDocumentComplete. Otherwise the window is raised; the trip is
// searched only when no user search is running.
void CFarewiseWindow::OpenTrip(const QByteArray& tripJson)
{
    const QByteArray trip = CheckedTripJson(tripJson);
    if (trip.isEmpty()) {
        qCWarning(lcWindow) << "a trip to open that is no trip:" << tripJson.left(200);
        return;
    }
    if (!m_page.IsBound()) {
        // Opened once the page is there.
        m_pendingTrip = trip;
        return;
    }
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // The user's own search is never cut short for it.
    if (m_pController->IsSearching()) {
        qCInfo(lcWindow) << "a search runs; the trip is not searched:" << trip;
        return;
    }
    qCInfo(lcWindow) << "opening the trip" << trip;
    // The text was parsed and written again by the JSON writer: it is data, not script.
    m_pView->page()->runJavaScript(
        QStringLiteral("window.farewiseForm && window.farewiseForm.search(%1);").arg(QString::fromUtf8(trip)));
}

// Centres a kWidth by kHeight window in the available area, shrunk to fit. When the area is
// narrower than kWidth, the width becomes the area's and the horizontal offset is 0.
QRect CFarewiseWindow::MainWindowRect(const QRect& available)
{
    const QSize size = QSize(kWidth, kHeight).boundedTo(available.size());
    const int x = (available.width() - size.width()) / 2;
    const int y = (available.height() - size.height()) / 2;
    return QRect(available.topLeft() + QPoint(x, y), size);
}

// Falls back to the centred default for an invalid saved rect or an empty area. The size is first
// raised to the minimum and then capped at the area. The position is clamped so the whole window
// stays inside; for example, a 400-wide window saved at x 1800 on a 1920-wide area starting at 0
// moves to x 1520. Because the size never exceeds the area, each clamp's lower bound never exceeds
// its upper bound.
QRect CFarewiseWindow::RestoredWindowRect(const QRect& saved, const QRect& available)
{
    if (!saved.isValid() || available.isEmpty())
        return MainWindowRect(available);
    const QSize least = QSize(kMinWidth, kMinHeight).boundedTo(available.size());
    const QSize size = saved.size().expandedTo(least).boundedTo(available.size());
    const int x = std::clamp(saved.x(), available.left(), available.left() + available.width() - size.width());
    const int y = std::clamp(saved.y(), available.top(), available.top() + available.height() - size.height());
    return QRect(QPoint(x, y), size);
}

// For a page title "T" the result is "T - " followed by WindowTitle(). Blank titles, the program's
// own name, and file: or about: addresses give WindowTitle() alone.
QString CFarewiseWindow::TitleForPage(const QString& pageTitle)
{
    const QString title = pageTitle.trimmed();
    // The page's own name (or none yet) is the program's.
    if (title.isEmpty() || title == QStringLiteral("云翼宝") || title.startsWith(QLatin1String("file:"))
        || title.startsWith(QLatin1String("about:")))
        return WindowTitle();
    return title + QStringLiteral(" - ") + WindowTitle();
}

namespace {

QString WindowStateFile() { return QStringFromPath(ConfigDir()) + QStringLiteral("/window.conf"); }

} // namespace

// Skipped before the window was first shown, so the splash's size is never saved. When maximized,
// the normal geometry is stored, so that after a restart the unmaximized size is the one the user
// last had.
void CFarewiseWindow::SaveWindowState()
{
    if (!m_bShown)
        return;
    // The config folder is created before the settings file in it is written.
    QDir().mkpath(QStringFromPath(ConfigDir()));
    QSettings state(WindowStateFile(), QSettings::IniFormat);
    state.setValue(QStringLiteral("window/geometry"), isMaximized() ? normalGeometry() : geometry());
    state.setValue(QStringLiteral("window/maximized"), isMaximized());
    state.setValue(QStringLiteral("page/foldAfterSearch"), m_bFoldAfterSearch);
    state.sync();
    // The status is checked after sync, so a failed write is logged instead of passing silently.
    if (state.status() != QSettings::NoError)
        qCWarning(lcWindow) << "cannot save the window's place in" << state.fileName();
}

void CFarewiseWindow::InstallBridge()
{
    // The channel belongs to this page alone; the workers' pages never see it.
    m_pChannel->registerObject(QStringLiteral("farewise"), m_pBridge);
    // The channel is attached in the page's main world, where the injected bridge script runs.
    m_pWindowPage->setWebChannel(m_pChannel, QWebEngineScript::MainWorld);
    InsertPageScript(m_pWindowPage, QStringLiteral("farewise-bridge"), BridgeScriptSource());
}

void CFarewiseWindow::ShowSplash()
{
    // The splash is 430 by 245. The move puts its centre on the area's centre (215 and 122 are
    // half its size, rounded down). With no screen, a 1024 by 768 area is assumed.
    m_pView->setHtml(
        EmbeddedText(farewise_splash_page_data, farewise_splash_page_size), QUrl(QStringLiteral("about:blank")));
    resize(430, 245);
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    move(area.center() - QPoint(215, 122));
    show();
}

// Shows the splash, reports any settings problem, creates the search workers and attaches them to
// the controller. m_bPageStarted is false, so the first timer tick loads the real page.
void CFarewiseWindow::OnInitDialog()
{
    ShowSplash();
    // A setting the search cannot use is said once; the search then runs as
    // it would without it.
    if (const auto problem = CheckSearchSettings())
        ShowMessage(DescribeProblemGbk(*problem));
    m_pWorkers = std::make_unique<CWorkerSet>(this, &m_clock, SearchWorkerCount());
    m_pController->AttachWorkers(m_pWorkers->Workers());
    m_bPageStarted = false;
    m_timer.start(kFirstTickMs);
}

// The timer is stopped while the controller loads its data, then restarted at the regular period.
// The splash is hidden here and the window stays hidden until the page has loaded.
void CFarewiseWindow::LoadData()
{
    m_timer.stop();
    m_pController->LoadData();
    hide();
    m_timer.start(kTickMs);
}

// The first tick loads data, starts loading index.html from PageDir(), and starts the update check
// and the watches, exactly once. Every tick, the first included, then goes to the controller.
void CFarewiseWindow::OnTimer()
{
    if (!m_bPageStarted) {
        LoadData();
        const QString page = QStringFromPath(PageDir()) + QStringLiteral("/index.html");
        m_pView->load(QUrl::fromLocalFile(page));
        m_bPageStarted = true;
        m_pUpdateOffer->StartBackgroundCheck();
        m_pWatches->Start();
    }
    m_pController->OnTimerTick();
}

// Runs once the main page has finished loading. The splash's own load is ignored because
// m_bPageStarted is still false. After the first bind, later loads return early. A failed load is
// only logged; the page is still bound and the window shown.
void CFarewiseWindow::OnDocumentComplete(bool ok)
{
    if (!m_bPageStarted || m_page.IsBound())
        return;
    if (!ok)
        qCWarning(lcWindow) << "the window's page did not load:" << m_pView->url();
    m_page.Bind(m_pWindowPage);
    // Shown, placed and titled once; later loads of the page leave it alone.
    if (!m_bShown) {
        m_bShown = true;
        // Changing the flags drops the frameless splash look. The show calls below make the window
        // visible again.
        setWindowFlags(Qt::Window);
        const QSettings state(WindowStateFile(), QSettings::IniFormat);
        const QRect saved = state.value(QStringLiteral("window/geometry")).toRect();
        m_bFoldAfterSearch = state.value(QStringLiteral("page/foldAfterSearch"), true).toBool();
        // The screen the window was last on, if it is still there.
        QScreen* on = saved.isValid() ? QGuiApplication::screenAt(saved.center()) : nullptr;
        // When the saved centre lies on no current screen, the window's own screen is used. With
        // no screen at all, an area of kWidth by kHeight at the origin is assumed.
        if (!on)
            on = screen();
        const QRect area = on ? on->availableGeometry() : QRect(0, 0, kWidth, kHeight);
        setMinimumSize(QSize(kMinWidth, kMinHeight).boundedTo(area.size()));
        const QRect place = RestoredWindowRect(saved, area);
        resize(place.size());
        move(place.topLeft());
        setWindowTitle(TitleForPage(m_pWindowPage->title()));
        // The instance server starts only now, so a second start during the splash finds no
        // listener and runs on.
        StartInstanceServer();
        if (state.value(QStringLiteral("window/maximized"), false).toBool())
            showMaximized();
        else
            showNormal();
        raise();
        activateWindow();
        QApplication::alert(this);
    }
    // Both calls do nothing if the page lacks the function. The fold state sent is the one just
    // read from the state file.
    m_pWindowPage->runJavaScript(QStringLiteral("window.farewiseRestoreFold && window.farewiseRestoreFold(%1);")
                                     .arg(m_bFoldAfterSearch ? QStringLiteral("true") : QStringLiteral("false")));
    // Before a trip to open: that trip is the newer wish. The text is the JSON
    // writer's, from checked values: data, not script.
    m_pWindowPage->runJavaScript(
        QStringLiteral("window.farewiseRestoreForm && window.farewiseRestoreForm(%1);").arg(m_pFormMemory->PageJson()));
    // The keys go to the page, whose departure city has the focus.
    m_pView->setFocus(Qt::ActiveWindowFocusReason);
    qCInfo(lcWindow) << "page ready";
    emit pageReady();
    // std::exchange empties m_pendingTrip as it hands the trip over, so the trip is opened once.
    if (!m_pendingTrip.isEmpty())
        OpenTrip(std::exchange(m_pendingTrip, QByteArray()));
}

// The instance server is a Qt child of this window. Trips from a second start go to OpenTrip, and
// plain starts go to Restore.
void CFarewiseWindow::StartInstanceServer()
{
    m_pInstanceServer = new CInstanceServer(this);
    connect(m_pInstanceServer, &CInstanceServer::tripRequested, this, &CFarewiseWindow::OpenTrip);
    connect(m_pInstanceServer, &CInstanceServer::raiseRequested, this, &CFarewiseWindow::Restore);
    m_pInstanceServer->Start(InstanceServerName());
}

void CFarewiseWindow::Restore()
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    qCInfo(lcWindow) << "restore requested by a second start";
    emit restoreRequested();
}

// Walks up the parent chain, so widgets the engine creates inside the view also count.
bool CFarewiseWindow::IsInsideView(QObject* object) const
{
    for (QObject* o = object; o; o = o->parent())
        if (o == m_pView)
            return true;
    return false;
}

// Key presses outside the view, and those JudgeWindowKey passes, go on as usual. Every other
// verdict consumes the key. Only close and quit act, after the current event has been handled.
bool CFarewiseWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !IsInsideView(watched))
        return QWidget::eventFilter(watched, event);
    const KeyVerdict verdict = JudgeWindowKey(*static_cast<QKeyEvent*>(event), m_strFocusedId);
    if (verdict == KeyVerdict::kPass)
        return QWidget::eventFilter(watched, event);
    if (verdict == KeyVerdict::kCloseWindow || verdict == KeyVerdict::kQuit) {
        // Queued: the key's own event must end before the window does.
        const bool quit = verdict == KeyVerdict::kQuit;
        QMetaObject::invokeMethod(
            this,
            [this, quit] {
                close();
                if (quit)
                    QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    }
    return true;
}

// The state is saved while the window is still shown. The controller is closed and the timer
// stopped before the close is accepted.
void CFarewiseWindow::closeEvent(QCloseEvent* event)
{
    SaveWindowState();
    m_pController->OnClose();
    m_timer.stop();
    event->accept();
}

// Gives an empty string for ids that no click has stored.
std::string CFarewiseWindow::GetElementValue(const std::string& id)
{
    return GbkFromQString(m_values.value(QStringFromGbk(id)));
}

// After "setviewcompanys" or "setover", any pending history notice is shown. Only
// "setviewcompanys" also records the form as the one to restore next start. scriptCalled carries
// the function and arguments converted from GBK.
void CFarewiseWindow::CallScript(const std::string& function, const std::vector<std::string>& args)
{
    m_page.CallJScript(function, args);
    if (function == "setviewcompanys" || function == "setover")
        ShowHistoryNotice();
    // The form passed its checks: the one to come back to.
    if (function == "setviewcompanys")
        m_pFormMemory->OnSearchAccepted();
    QStringList list;
    for (const std::string& a : args)
        list << QStringFromGbk(a);
    emit scriptCalled(QStringFromGbk(function), list);
}

void CFarewiseWindow::ShowMessage(const std::string& text)
{
    m_pDesktop->Message(this, QString(), QStringFromGbk(text), IDesktop::Buttons::Ok);
}

void CFarewiseWindow::ShowHistoryNotice()
{
    // TakeNotice hands the notice over, so each notice is shown once.
    const std::string notice = m_history.TakeNotice();
    if (notice.empty())
        return;
    // The box opens from the event loop after the current call returns, so the script call is not
    // held inside a modal box.
    QTimer::singleShot(0, this, [this, notice] { ShowMessage(notice); });
}

void CFarewiseWindow::OnExportOffers(const QString& resultFile, const QString& shown)
{
    ExportOffers(m_pDesktop, this, *m_pController, resultFile, shown);
}

// The ids match kPageIds. Search and the thirty-day search share one path: the background watch
// yields, the controller searches, and any offer of the remembered form is dropped.
void CFarewiseWindow::OnClick(const QString& id)
{
    qCInfo(lcWindow) << "click" << id;
    // "30天低价" is a search whose form asks for thirty dates.
    if (id == QLatin1String("ButtonSearch") || id == QLatin1String("ButtonMonth")) {
        // A background watch run makes way for the user's own search.
        m_pWatches->OnUserSearch();
        m_pController->OnSearch();
        m_pFormMemory->DropOffer();
    } else if (id == QLatin1String("ButtonStop"))
        m_pController->OnStop();
    else if (id == QLatin1String("ButtonStatic"))
        OnStatic();
    else if (id == QLatin1String("ButtonUpdate"))
        OnUpdate();
    else if (id == QLatin1String("ButtonSKB"))
        OnCompanion();
    else if (id == QLatin1String("ButtonRetry"))
        OnRetry();
    else if (id == QLatin1String("ButtonVerify"))
        OnVerify();
    else if (id == QLatin1String("ButtonAbout"))
        OnAbout();
    // ButtonOK, ButtonCancel and ButtonBBS do nothing: the window stays open.
}

void CFarewiseWindow::OnUpdate() { m_pUpdateOffer->CheckNow(); }

// The timer is stopped before the updater starts so no tick runs while the window closes. The
// update URL is the updater's single argument.
void CFarewiseWindow::LaunchUpdater()
{
    m_timer.stop();
    const QString program = QStringFromPath(AppDir()) + QLatin1Char('/') + QString::fromUtf8(kUpdaterFileName);
    m_pDesktop->StartProgram(program, { QString::fromStdString(m_pUpdateOffer->UpdateUrl()) });
    close();
}

// The fully encoded form is what the browser receives and what the fallback box shows for copying.
void CFarewiseWindow::OpenWebLink(const QUrl& url)
{
    const QString address = url.toString(QUrl::FullyEncoded);
    qCInfo(lcWindow) << "opening in the browser:" << address;
    if (!m_pDesktop->OpenWebPage(address))
        m_pDesktop->ShowUnopenedAddress(this, address);
}

QString CFarewiseWindow::VersionLine()
{
    // The version and build-date macros are joined to the literal at compile time, so both must
    // expand to string literals.
    return QStringLiteral("Farewise " FAREWISE_VERSION " (built " FAREWISE_BUILD_DATE ")");
}

QString CFarewiseWindow::UsageText()
{
    return QStringLiteral("Usage: Farewise [--set KEY=VALUE]...\n"
                          "\n"
                          "Searches the booking sites of fourteen airlines and two travel agents at once\n"
                          "and shows their fares side by side in a window.\n"
                          "\n"
                          "Options:\n"
                          "  --set KEY=VALUE   override a setting for this run (repeatable); the file named\n"
                          "                    in FAREWISE_SETTINGS (KEY=VALUE lines) is read first\n"
                          "  --help            print this help and exit\n"
                          "  --version         print the version and exit\n"
                          "  -RegServer, -UnregServer, -RegServerPerUser, -UnregServerPerUser\n"
                          "                    write or remove the program's keys in\n"
                          "                    $XDG_CONFIG_HOME/farewise/keys and exit\n"
                          "  -Embedding, -Automation\n"
                          "                    exit at once\n"
                          "\n"
                          "In the window, F1 lists the keys.\n"
                          "\n"
                          "Example:\n"
                          "  Farewise --set history.enabled=0\n");
}

// The multi-argument arg fills markers by number, not by their place in the text: %9 gets
// UserStateDir() even though it comes before %8, the home site. Every path and the home address
// are HTML-escaped; the paths are also wrapped in code tags.
QString CFarewiseWindow::AboutText()
{
    const auto folder = [](const std::string& path) {
        return QStringLiteral("<code>%1</code>").arg(QStringFromPath(path).toHtmlEscaped());
    };
    const QString home = QString::fromStdString(Setting("home_site")).toHtmlEscaped();
    return QStringLiteral("<h3>云翼宝 Farewise %1</h3>"
                          "<p>同时查询十四家航空公司官网和两家旅行网站的实时票价。</p>"
                          "<p>构建日期 %2<br>许可证：GNU 通用公共许可证第 3 版或更新版本 (GPL-3.0-or-later)</p>"
                          "<p><b>文件保存位置</b><br>"
                          "程序：%3<br>页面文件：%4<br>搜索结果页面：%5<br>价格历史：%6<br>设置与窗口位置：%7<br>"
                          "上次的搜索和最近的航线：%9</p>"
                          "<p><a href=\"%8\">云翼宝官网</a> · "
                          "<a href=\"https://www.gnu.org/licenses/gpl-3.0.html\">许可证全文</a></p>")
        .arg(QStringLiteral(FAREWISE_VERSION), QStringLiteral(FAREWISE_BUILD_DATE), folder(AppDir()), folder(PageDir()),
            folder(ResultDir()), folder(HistoryDatabasePath()), folder(ConfigDir()), home, folder(UserStateDir()));
}

void CFarewiseWindow::OnAbout()
{
    m_pDesktop->Message(this, QStringLiteral("关于云翼宝"), AboutText(), IDesktop::Buttons::Ok);
}

// When the companion program is missing, OK in the box opens the companion site. When it is
// present, it is started and this window is minimized and closed with its timer stopped.
void CFarewiseWindow::OnCompanion()
{
    const QString companion = QStringFromPath(AppDir()) + QLatin1Char('/') + QStringFromGbk(kCompanionFileName);
    if (!QFileInfo(companion).isFile()) {
        const QString text = QStringLiteral(
            "这个版本中没有包含\"铁旅宝程序\"。\n\n如果你需要查询火车时刻的话，可访问铁旅宝官网下载查询软件。\n\n"
            "按\"确认\"去铁旅宝官网下载程序。");
        if (m_pDesktop->Message(this, QStringLiteral("提示"), text, IDesktop::Buttons::OkCancel))
            OpenWebLink(QUrl(QStringFromGbk(Setting("companion_site"))));
        return;
    }
    m_timer.stop();
    m_pDesktop->StartProgram(companion, {});
    showMinimized();
    close();
}

// The timetable query comes from the page's StaticInputInfo; a non-empty message from the check
// stops here. A result folder that cannot be prepared is only logged, and the page is still
// rendered to TimetablePagePath().
void CFarewiseWindow::OnStatic()
{
    TimetableQuery query;
    const std::string message = CheckTimetableQuery(GetElementValue("StaticInputInfo"), query);
    if (!message.empty()) {
        ShowMessage(message);
        return;
    }
    CAirlineStaticDlg dialog(this);
    dialog.m_strDepCity = query.m_strDepCity;
    dialog.m_strArrCity = query.m_strArrCity;
    dialog.m_strMode = query.m_strMode;
    if (const Status prepared = PrepareResultDir(); !prepared)
        qCWarning(lcWindow) << prepared.Message().c_str();
    RenderTimetablePage(m_pController->m_listTimetable, query, TimetablePagePath());
    dialog.m_strPagePath = TimetablePagePath();
    // Run modally, which is why the click connection in the constructor is queued.
    dialog.exec();
}

void CFarewiseWindow::OnRetry()
{
    const std::string value = GetElementValue("RetryInputInfo");
    const size_t comma = value.find(',');
    if (comma == std::string::npos)
        return;
    // The page names the record by its airline page's address.
    m_pController->RetrySite(PathFromFileUrl(value.substr(comma + 1)), value.substr(0, comma));
}

// At most one verify window at a time, and only once workers exist. When the worker has no page,
// the verification just begun is cancelled so the controller does not wait on it.
void CFarewiseWindow::OnVerify()
{
    const std::string value = GetElementValue("RetryInputInfo");
    const size_t comma = value.find(',');
    if (comma == std::string::npos || m_pVerifyWindow || !m_pWorkers)
        return;
    const std::string site = value.substr(0, comma);
    SearchWorker* worker = m_pController->BeginVerification(PathFromFileUrl(value.substr(comma + 1)), site);
    if (worker == nullptr)
        return;
    QWebEnginePage* page = m_pWorkers->PageOf(worker);
    if (page == nullptr) {
        m_pController->CancelVerification();
        return;
    }
    // The worker's own page, so the check is passed with its cookies.
    m_pVerifyWindow = new CVerifyWindow(page, QStringFromGbk(site), this);
    // Giving up cancels the verification. A finished verification instead reaches the window
    // through m_fnVerificationEnded.
    m_pVerifyWindow->m_fnGivenUp = [this] { m_pController->CancelVerification(); };
    m_pVerifyWindow->show();
    m_pVerifyWindow->raise();
    m_pVerifyWindow->activateWindow();
}
