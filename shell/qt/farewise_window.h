// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: a web view showing the splash, then data/index.html, over
// the window logic of SearchController. It hosts the worker browsers, drives
// their time-out clock, routes the page's clicks (through a web channel that
// only this page has) and runs the update check and the timetable dialog.
#pragma once
#include "desktop.h"
#include "page_bridge.h"
#include "shell/search_controller.h"
#include "site_clock.h"
#include "update_offer.h"
#include "verify_window.h"
#include "web_page.h"
#include "window_page.h"
#include "worker_set.h"

#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CFormMemory;
class CWatchPanel;
class CInstanceServer;
class QWebChannel;
class QWebEngineView;

class CFarewiseWindow final : public QWidget, public IPageHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFarewiseWindow)
public:
    static constexpr int kFirstTickMs = 1000;
    static constexpr int kTickMs = 5000;
    static constexpr int kWidth = 990;
    static constexpr int kHeight = 690;
    static constexpr int kMinWidth = 520;
    static constexpr int kMinHeight = 260;

    explicit CFarewiseWindow(IDesktop* desktop, QWidget* parent = nullptr);
    ~CFarewiseWindow() override;

    // Shows the splash, creates the workers and starts the timer.
    void OnInitDialog();

    // Where the window lands on a screen whose available area is `available`:
    // centred, never larger than the area.
    static QRect MainWindowRect(const QRect& available);
    // Where a window last left at `saved` opens again: inside `available`,
    // shrunk to fit it; an invalid `saved` is the first start's place.
    static QRect RestoredWindowRect(const QRect& saved, const QRect& available);
    // The window's title for the page's title (the route and how far its search is).
    static QString TitleForPage(const QString& pageTitle);
    // What the About box says (rich text): version, licence, files and links.
    static QString AboutText();
    // "Farewise 1.0.0 (...)" and the usage that --version and --help print.
    static QString VersionLine();
    static QString UsageText();
    // The per-user name of the single-instance server, made from the title.
    static QString InstanceServerName();
    // Fills the form with a trip ({"depCode", "arrCode", "date", ...}) and
    // searches it, as "再次搜索" of a watch does; waits for the page if need be.
    void OpenTrip(const QByteArray& tripJson);
    static QString WindowTitle();

    // IPageHost
    std::string GetElementValue(const std::string& id) override;
    void CallScript(const std::string& function, const std::vector<std::string>& args) override;
    void ShowMessage(const std::string& text) override;

    // The page's click handlers.
    void OnClick(const QString& id);
    void OnUpdate();
    void OnCompanion();
    void OnStatic();
    // "重试" on a site chip: "SITE,RESULT-FILE" in "RetryInputInfo".
    void OnRetry();
    // "去验证" on a blocked site's chip: "SITE,RESULT-FILE" in "RetryInputInfo".
    void OnVerify();
    // The window of a site's check while one is shown.
    CVerifyWindow* VerifyWindow() const { return m_pVerifyWindow; }
    void OnAbout();
    void LaunchUpdater();
    // Hands a web address to the user's browser; says so when nothing took it.
    void OpenWebLink(const QUrl& url);

    // Writes the offers of the record whose airline page is `resultFile` to a
    // file the user chooses, CSV or JSON by the name's ending.
    // `shown`: what the open page's filters show (see ExportOffers).
    void OnExportOffers(const QString& resultFile, const QString& shown = QString());

    SearchController& Controller() { return *m_pController; }
    CSearchHistory& History() { return m_history; }
    CWatchPanel& Watches() { return *m_pWatches; }
    CFormMemory& FormMemory() { return *m_pFormMemory; }
    QWebEngineView* View() { return m_pView; }
    QString FocusedElementId() const { return m_strFocusedId; }
    std::string UpdateUrl() const { return m_pUpdateOffer->UpdateUrl(); }

signals:
    // The window's page has completed and the window is shown.
    void pageReady();
    // Every call of a page function, after it was handed to the page (UTF-16).
    void scriptCalled(const QString& function, const QStringList& args);
    // The automatic update check has ended (offered: a new version was found).
    void autoUpdateCheckDone(bool offered);
    void restoreRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTimer();
    void LoadData();
    void OnDocumentComplete(bool ok);
    void ShowSplash();
    void InstallBridge();
    void StartInstanceServer();
    // A second start asked for the window.
    void Restore();
    bool IsInsideView(QObject* object) const;
    // Says once, after the current event, what went wrong with the price history.
    void ShowHistoryNotice();
    // Size, place and the folded form, kept in $XDG_CONFIG_HOME/farewise.
    void SaveWindowState();

    IDesktop* m_pDesktop;
    QWebEngineView* m_pView;
    CWindowPage* m_pWindowPage;
    QWebChannel* m_pChannel;
    CPageBridge* m_pBridge;
    QTimer m_timer;
    // The workers' time-outs leave out the spells this window kept its thread busy.
    CSiteClock m_clock;
    CHistoryClock m_historyClock;
    CSearchHistory m_history { &m_historyClock };
    // Made once the splash shows.
    std::unique_ptr<CWorkerSet> m_pWorkers;
    std::unique_ptr<SearchController> m_pController;
    CWebPage m_page;
    bool m_bPageStarted = false;
    bool m_bShown = false;
    QByteArray m_pendingTrip; // to open once the page is there
    QMap<QString, QString> m_values;
    // "" for a focused element without an id; null before the page said anything.
    QString m_strFocusedId;
    std::unique_ptr<CUpdateOffer> m_pUpdateOffer;
    CInstanceServer* m_pInstanceServer = nullptr;
    // The watched trips of the page and their background runs.
    CWatchPanel* m_pWatches = nullptr;
    // The last search's form and the recent routes.
    CFormMemory* m_pFormMemory = nullptr;
    QPointer<CVerifyWindow> m_pVerifyWindow;
    // The traveller's last choice: fold the form away once a search runs.
    bool m_bFoldAfterSearch = true;
};
