// SPDX-License-Identifier: GPL-3.0-or-later
// The window's watched trips: "关注" and the watch list of its page, and the
// runs of due watches in the background while the window is open. A run
// searches with an engine of its own (the same window logic and worker
// browsers, its own seven pages), so the user's own search never shares a
// worker with it; it starts only while the user is not searching, and a
// search the user starts stops it (the watch stays due).
#pragma once
#include "dbus_notifier.h"
#include "history/history_path.h"
#include "search_engine.h"
#include "shell/run_lock.h"
#include "shell/search_history.h"
#include "shell/watch_run.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

class QWebChannel;
class QWebEnginePage;

class CWatchPanel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWatchPanel)
public:
    // How often the window looks for due watches.
    static constexpr int kCheckMs = 60 * 1000;

    // `userSearching` tells whether the window's own search runs; `message`
    // shows a message box owned by the window (GBK text).
    CWatchPanel(QObject* profileOwner, std::function<bool()> userSearching,
        std::function<void(const std::string&)> message, QObject* parent = nullptr);
    ~CWatchPanel() override;

    // Registers the panel on the page's channel and adds the script that
    // links it to the page's events and showwatches().
    void Install(QWebChannel* channel, QWebEnginePage* page);
    // What a click on a notification's "查看" does with the trip.
    void SetTripOpener(std::function<void(const QByteArray&)> opener) { m_notifier.SetOpener(std::move(opener)); }
    // Starts looking for due watches (the first look soon after), and for
    // changes of the history by other programs (a watch run from the timer).
    void Start();

    // The page's requests: {"action": "add"|"run"|"remove"|"list", "id", "form", "below"}; an
    // add may also hold "dateTo", "flight", "departAfter" and "departBefore".
    Q_INVOKABLE void request(const QString& json);
    // The window's own search is about to start.
    void OnUserSearch();

    // The list as the page gets it (UTF-8 JSON).
    QString ListJson();
    // The watch whose search runs now, or 0.
    int64_t RunningWatch() const;
    // Notifications that reached the desktop.
    int Delivered() const { return m_notifier.Delivered(); }

signals:
    void changed(const QString& json);
    // A background run has folded its search into the watch.
    void runFinished(qint64 watchId);

private:
    struct CRun;
    class CRunPage;
    // The watches' store; with `write`, only where the history can be changed now.
    bool OpenStore(bool write = false);
    // Runs a change of the store; a failed write (a full disk) is said and closes the store.
    bool Guarded(const std::function<void()>& change);
    void CheckDue();
    bool StartRun(std::deque<int64_t> ids);
    void StartNext();
    void OnSearchOver();
    void EndRun(bool completed);
    void Publish();
    // Reads the list again and hands it to the page when it changed: a watch
    // run of another program (`farewise-cli watch run` from the timer) writes
    // the same history.
    void PublishIfChanged();
    void WatchHistoryFiles();
    void Add(const QString& form, const std::optional<long>& below, const CWatchChoice& choice);

    QObject* m_pProfileOwner;
    std::function<bool()> m_fnUserSearching;
    std::function<void(const std::string&)> m_fnMessage;
    CHistoryClock m_clock;
    CPriceHistory m_history;
    std::unique_ptr<CWatchStore> m_pStore;
    CDBusWatchNotifier m_notifier;
    std::unique_ptr<CWatchRunner> m_pRunner;
    CRunLock m_lock;
    std::unique_ptr<CRun> m_pRun;
    QTimer m_timer;
    QString m_strMessage;
    // The list the page was last given.
    QString m_strPublished;
    QFileSystemWatcher m_files;
    // Changes come in bursts (a search stores every site's answer): read once they settle.
    QTimer m_reread;
};
