// SPDX-License-Identifier: GPL-3.0-or-later
#include "watch_panel.h"

#include "page_script.h"
#include "qt_text.h"
#include "shell/search_form.h"
#include "shell/watch_json.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

// Serves the page's watch list and runs due watches in the background, one search at a time.
// Requests arrive in request(), change the store under Guarded and end in Publish, which emits the
// list JSON through changed; PublishIfChanged emits only a list that differs, after a look for due
// watches or a settled burst of history file changes. A run holds the run lock and a queue of
// watch ids; StartNext gives each watch its own CRunPage and CSearchEngine, and the page's setover
// queues OnSearchOver, which folds the results in and moves on. Store and runner open lazily and
// close together when a write fails.
Q_LOGGING_CATEGORY(lcWatch, "farewise.watch", QtWarningMsg)

// resources/window/watch_panel.js, compiled in.
extern const unsigned char* const farewise_watch_panel_script_data;
extern const std::size_t farewise_watch_panel_script_size;

namespace {

// This file is not compiled for GBK: the program's texts are converted, ours are UTF-16.
QString RouteText(const std::string& depCity, const std::string& arrCity, const std::string& date)
{
    return QStringFromGbk(depCity) + QStringLiteral(" → ") + QStringFromGbk(arrCity) + QLatin1Char(' ')
        + QStringFromGbk(date);
}

QString RouteText(const CWatchInfo& w)
{
    QString text = RouteText(w.m_strDepCity, w.m_strArrCity, w.m_strDate);
    if (w.IsFlexible())
        text += QStringLiteral(" 至 ") + QStringFromGbk(w.m_strDateTo).mid(5);
    return text;
}

// Why the popover's range, flight or departure window cannot be watched.
QString ChoiceRefusal(WatchChoiceFault fault)
{
    switch (fault) {
    case WatchChoiceFault::RangeBackwards:
        return QStringLiteral("关注日期错误：截止日期不能早于出发日期!");
    case WatchChoiceFault::RangeTooLong:
        return QStringLiteral("关注日期错误：一个关注最多 %1 天!").arg(kMaxWatchDays);
    case WatchChoiceFault::RangeWithReturn:
        return QStringLiteral("关注一段日期时只看去程，请取消返程或只关注一天!");
    case WatchChoiceFault::BadFlight:
        return QStringLiteral("航班号错误：应如 MU5101!");
    case WatchChoiceFault::BadDepartAfter:
    case WatchChoiceFault::BadDepartBefore:
        return QStringLiteral("起飞时段错误：时刻应如 08:30!");
    case WatchChoiceFault::AfterPastBefore:
        return QStringLiteral("起飞时段错误：开始时刻不能晚于结束时刻!");
    case WatchChoiceFault::None:
        break;
    }
    // None gives an empty text.
    return {};
}

const char kCannotChange[] = "价格历史暂时无法写入（磁盘已满或被占用），关注的航线暂不能更改。";

} // namespace

// The page of a background run: it holds the watch's form and reports the
// end of the search; nothing of the run reaches the window's page.
class CWatchPanel::CRunPage final : public IPageHost {
public:
    CRunPage(std::string form, std::function<void()> over)
        : m_strForm(std::move(form))
        , m_fnOver(std::move(over))
    {
    }
    // Only the form field is read; any other id gives an empty value, so the engine sees nothing
    // but the watch's search form.
    std::string GetElementValue(const std::string& id) override { return id == "TicketInputInfo" ? m_strForm : ""; }
    void CallScript(const std::string& function, const std::vector<std::string>&) override
    {
        // Every other script call the engine makes is dropped.
        if (function == "setover")
            m_fnOver();
    }
    // Only the last message is kept; StartNext reads it right after OnSearch to tell a refused
    // form from a search under way.
    void ShowMessage(const std::string& text) override { m_strRefusal = text; }
    std::string m_strRefusal;

private:
    std::string m_strForm;
    std::function<void()> m_fnOver;
};

// One background run: the watch ids still to search, the watch under way (0 before the first
// starts), and that watch's page and engine, which exist only while its search runs.
struct CWatchPanel::CRun {
    std::deque<int64_t> queue;
    int64_t nWatchId = 0;
    std::unique_ptr<CRunPage> page;
    std::unique_ptr<CSearchEngine> engine;
};

CWatchPanel::CWatchPanel(QObject* profileOwner, std::function<bool()> userSearching,
    std::function<void(const std::string&)> message, QObject* parent)
    : QObject(parent)
    , m_pProfileOwner(profileOwner)
    , m_fnUserSearching(std::move(userSearching))
    , m_fnMessage(std::move(message))
{
    m_timer.setInterval(kCheckMs);
    connect(&m_timer, &QTimer::timeout, this, &CWatchPanel::CheckDue);
    // Restarting a single-shot timer pushes it back, so the list is read 700 ms after the last
    // change of a burst.
    m_reread.setSingleShot(true);
    m_reread.setInterval(700);
    connect(&m_reread, &QTimer::timeout, this, &CWatchPanel::PublishIfChanged);
    const auto changed = [this] {
        // A file replaced or removed is no longer watched: watch it again.
        WatchHistoryFiles();
        m_reread.start();
    };
    // Both the files and their folder are watched, so a file created anew, such as the write-ahead
    // log, is still noticed through the folder.
    connect(&m_files, &QFileSystemWatcher::fileChanged, this, changed);
    connect(&m_files, &QFileSystemWatcher::directoryChanged, this, changed);
}

CWatchPanel::~CWatchPanel()
{
    // The timer stops first so no look for due watches begins during teardown; EndRun(false) stops
    // a search mid-way and frees the lock.
    m_timer.stop();
    EndRun(false);
}

int64_t CWatchPanel::RunningWatch() const { return m_pRun ? m_pRun->nWatchId : 0; }

void CWatchPanel::Install(QWebChannel* channel, QWebEnginePage* page)
{
    // The page's script reaches request() through the name watches.
    channel->registerObject(QStringLiteral("watches"), this);
    InsertPageScript(page, QStringLiteral("farewise-watches"),
        EmbeddedText(farewise_watch_panel_script_data, farewise_watch_panel_script_size));
}

void CWatchPanel::Start()
{
    m_timer.start();
    // The minute timer's first tick would come a full minute after Start; this first look comes
    // after five seconds.
    QTimer::singleShot(5000, this, &CWatchPanel::CheckDue);
    WatchHistoryFiles();
}

void CWatchPanel::WatchHistoryFiles()
{
    if (!HistoryEnabled())
        return;
    const QString file = QStringFromPath(HistoryDatabasePath());
    // The folder is always watched; the database and its -wal file only once they exist, since a
    // path that does not exist cannot be added.
    QStringList paths { QFileInfo(file).absolutePath() };
    // Another program's writes land in the write-ahead log first.
    for (const QString& path : { file, file + QStringLiteral("-wal") })
        if (QFileInfo::exists(path))
            paths << path;
    // Paths already watched are skipped, because this runs again on every change.
    const QStringList watched = m_files.files() + m_files.directories();
    for (const QString& path : paths)
        if (!watched.contains(path))
            m_files.addPath(path);
}

bool CWatchPanel::OpenStore(bool write)
{
    // A history that could only be read is opened again for a change: the
    // disk may have room again.
    if (m_pStore && write && !m_history.CanWrite()) {
        // The runner refers to the store and the store to the open history, so they go first, in
        // that order, before it closes.
        m_pRunner.reset();
        m_pStore.reset();
        m_history.Close();
    }
    if (!m_pStore) {
        if (!HistoryEnabled())
            return false;
        std::string notice;
        const bool opened = m_history.Open(HistoryDatabasePath(), m_clock.Now(), &notice);
        // A damaged file is moved aside by whichever opens it first: say so in
        // the window's box, as the window's own searches would. A file that
        // cannot be written now is said by the searches; the background runs
        // wait for it without a box each time.
        if (!notice.empty() && (!opened || m_history.CanWrite()))
            m_fnMessage(notice);
        if (!opened)
            return false;
        m_pStore = std::make_unique<CWatchStore>(m_history.Db());
        m_pRunner = std::make_unique<CWatchRunner>(*m_pStore, m_clock, WatchIntervalMinutes());
    }
    // A read only needs the store to exist; a write also needs the history writable now, so a
    // store opened read-only still serves the list but refuses changes.
    return !write || m_history.CanWrite();
}

QString CWatchPanel::ListJson()
{
    nlohmann::json watches = nlohmann::json::array();
    // Opened for reading only, so the list shows even while the history cannot be written.
    if (OpenStore())
        for (const CWatchInfo& w : m_pStore->List())
            watches.push_back(WatchJson(w, *m_pRunner, m_clock));
    else
        m_strMessage = QStringLiteral("价格记录已关闭或无法打开，关注的航线保存在其中。");
    // running is null while RunningWatch gives 0, otherwise the id of the watch being searched;
    // message carries the panel's last notice.
    const nlohmann::json list
        = { { "watches", watches }, { "running", RunningWatch() ? nlohmann::json(RunningWatch()) : nlohmann::json() },
              { "message", m_strMessage.toStdString() } };
    // The replace handler turns bytes that are not valid UTF-8 into the replacement character
    // instead of throwing.
    return QString::fromStdString(list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

bool CWatchPanel::Guarded(const std::function<void()>& change)
{
    // Only a CSqliteError is caught; any other exception leaves this method. On that error the
    // notice goes to m_strMessage and runner, store and history close in that order, so the next
    // OpenStore opens them afresh.
    try {
        change();
        return true;
    } catch (const CSqliteError& e) {
        // A full disk met half-way: what was stored stays, the change waits.
        const HistoryFault fault = ClassifyHistoryError(e);
        m_strMessage = QStringFromGbk(HistoryFaultNotice(fault, HistoryDatabasePath(), e.what()));
        m_pRunner.reset();
        m_pStore.reset();
        m_history.Close();
        return false;
    }
}

void CWatchPanel::Publish()
{
    // Emits even an unchanged list, so after each request the page gets its answer and the latest
    // message.
    m_strPublished = ListJson();
    emit changed(m_strPublished);
}

void CWatchPanel::PublishIfChanged()
{
    // The whole JSON text is compared, so a change of the message alone also counts.
    const QString json = ListJson();
    if (json == m_strPublished)
        return;
    m_strPublished = json;
    emit changed(json);
}

void CWatchPanel::request(const QString& json)
{
    // Malformed JSON gives an empty object: action is then empty, nothing matches, and only
    // Publish runs, as for list.
    const QJsonObject r = QJsonDocument::fromJson(json.toUtf8()).object();
    const QString action = r.value(QStringLiteral("action")).toString();
    // A missing or non-numeric id gives 0, which run and remove refuse; a fractional one is
    // truncated.
    const auto id = static_cast<int64_t>(r.value(QStringLiteral("id")).toDouble());
    if (action == QLatin1String("add")) {
        const QJsonValue below = r.value(QStringLiteral("below"));
        CWatchChoice choice;
        choice.strDateTo = GbkFromQString(r.value(QStringLiteral("dateTo")).toString());
        choice.strFlight = GbkFromQString(r.value(QStringLiteral("flight")).toString());
        choice.strDepartAfter = GbkFromQString(r.value(QStringLiteral("departAfter")).toString());
        choice.strDepartBefore = GbkFromQString(r.value(QStringLiteral("departBefore")).toString());
        Add(r.value(QStringLiteral("form")).toString(),
            below.isDouble() && below.toDouble() >= 1 ? std::optional<long>(static_cast<long>(below.toDouble()))
                                                      : std::nullopt,
            choice);
    } else if (action == QLatin1String("run") && id > 0) {
        // A run never starts while the user's own search runs; StartRun fails when a run is under
        // way, the store cannot be written or the lock is held elsewhere.
        if (m_fnUserSearching())
            m_strMessage = QStringLiteral("请等您的搜索结束后再查询关注的航线。");
        else if (!StartRun({ id }))
            m_strMessage = QStringLiteral("关注的航线正在查询中，请稍候。");
    } else if (action == QLatin1String("remove") && id > 0) {
        // Removing needs the history writable now, not just readable.
        if (OpenStore(true))
            Guarded([&] { m_pStore->Remove(id); });
        else
            m_strMessage = QString::fromUtf8(kCannotChange);
    }
    Publish();
}

void CWatchPanel::Add(const QString& form, const std::optional<long>& below, const CWatchChoice& choice)
{
    // A store that exists but cannot be written gets the cannot-change notice; no store at all
    // gets the closed-or-unopened one.
    if (!OpenStore(true)) {
        m_fnMessage(GbkFromQString(m_pStore ? QString::fromUtf8(kCannotChange)
                                            : QStringLiteral("价格记录已关闭或无法打开，无法保存关注的航线。")));
        return;
    }
    SearchForm checked;
    // The form is checked as a search would be, against today; a refusal is already GBK and is
    // shown as is.
    const std::string refusal = CheckSearchForm(GbkFromQString(form), m_clock.Today(), checked);
    if (!refusal.empty()) {
        m_fnMessage(refusal);
        return;
    }
    CWatchInfo watch = WatchFromForm(checked, below, m_clock.Now());
    // The popover's choices are applied to the watch built from the form; a fault among them is
    // shown and nothing is saved.
    if (const WatchChoiceFault fault = ApplyWatchChoice(watch, choice); fault != WatchChoiceFault::None) {
        m_fnMessage(GbkFromQString(ChoiceRefusal(fault)));
        return;
    }
    // The form's own sites, or (智能选择) the search's choice; a long range
    // asks the month scan's sites.
    watch.m_strSites = DefaultWatchSites(watch, "");
    // A failed write leaves its notice in m_strMessage and skips the added message; request still
    // publishes afterwards.
    if (!Guarded([&] { m_pStore->Add(watch); }))
        return;
    m_strMessage = QStringLiteral("已关注 ") + RouteText(watch);
    // Its baseline soon, rather than at the next look for due watches.
    QTimer::singleShot(2000, this, &CWatchPanel::CheckDue);
}

void CWatchPanel::CheckDue()
{
    // What another program's run found shows even where no file change was seen.
    PublishIfChanged();
    // Looks only when no run is under way, the user is not searching and the store can be written;
    // the list is published first either way.
    if (m_pRun || m_fnUserSearching() || !OpenStore(true))
        return;
    std::deque<int64_t> ids;
    // A failed query leaves ids empty, so no run starts.
    Guarded([&] {
        for (const CWatchInfo& w : m_pRunner->DueWatches(false))
            ids.push_back(w.m_nId);
    });
    if (!ids.empty())
        StartRun(std::move(ids));
}

bool CWatchPanel::StartRun(std::deque<int64_t> ids)
{
    // One run at a time: the lock is taken only once the store is writable and is held until
    // EndRun.
    if (m_pRun || !OpenStore(true))
        return false;
    bool busy = false;
    // The timer's run from the command line may hold the same watches now.
    if (const Status locked = m_lock.TryLock(WatchRunLockPath(HistoryDatabasePath()), &busy); !locked) {
        qCInfo(lcWatch) << "no background run:" << (busy ? "another run holds the lock" : locked.Message().c_str());
        return false;
    }
    m_pRun = std::make_unique<CRun>();
    m_pRun->queue = std::move(ids);
    // StartNext may end the run at once when no queued watch can be searched; StartRun still
    // returns true.
    StartNext();
    return true;
}

void CWatchPanel::StartNext()
{
    // Skips ids whose watch is gone or has expired; each id popped is searched at most once in
    // this run.
    while (m_pRun && !m_pRun->queue.empty()) {
        const int64_t id = m_pRun->queue.front();
        m_pRun->queue.pop_front();
        const std::optional<CWatchInfo> watch = m_pStore->Find(id);
        if (!watch || IsWatchExpired(*watch, m_clock.Today()))
            continue;
        m_pRun->nWatchId = id;
        // setover comes from inside the engine's own call chain: the engine
        // is only let go once that chain has returned.
        m_pRun->page = std::make_unique<CRunPage>(WatchSearchForm(*watch, m_clock.Today()),
            [this] { QMetaObject::invokeMethod(this, &CWatchPanel::OnSearchOver, Qt::QueuedConnection); });
        m_pRun->engine = std::make_unique<CSearchEngine>(m_pRun->page.get(), &m_clock, m_pProfileOwner);
        m_pRun->engine->Controller().OnSearch();
        // A refusal during OnSearch lands in m_strRefusal; an empty one means the search is under
        // way, and the loop waits for OnSearchOver to resume it.
        if (m_pRun->page->m_strRefusal.empty()) {
            Publish();
            return;
        }
        // A refused watch leaves its route and reason as the message, drops its engine, and the
        // loop goes on with the next id.
        m_strMessage = RouteText(*watch) + QStringLiteral("：") + QStringFromGbk(m_pRun->page->m_strRefusal);
        m_pRun->engine.reset();
    }
    // Reached once the queue is empty: the run ends as completed, so no engine is stopped, and the
    // lock is released.
    EndRun(true);
}

void CWatchPanel::OnSearchOver()
{
    // A queued setover arriving after the run ended or its engine was dropped is ignored.
    if (!m_pRun || !m_pRun->engine)
        return;
    std::vector<CFarewiseInfo> records;
    // The records are copied out before the engine is released below.
    for (const auto& record : m_pRun->engine->Controller().StartedSearches())
        records.push_back(*record);
    const int64_t id = m_pRun->nWatchId;
    std::optional<CWatchAlert> alert;
    // Complete folds the results into the watch and may return an alert, whose route and first
    // line of text become the message.
    Guarded([&] { alert = m_pRunner->Complete(id, records, m_notifier); });
    if (alert)
        m_strMessage = RouteText(alert->m_strDepCity, alert->m_strArrCity, alert->m_strDate) + QLatin1Char(' ')
            + QStringFromGbk(WatchAlertText(*alert)).section(QLatin1Char('\n'), 0, 0);
    // The engine writes to the page, so it is released before the page.
    m_pRun->engine.reset();
    m_pRun->page.reset();
    // Emitted before the next watch starts, with the id of the watch just folded in.
    emit runFinished(id);
    StartNext();
}

void CWatchPanel::OnUserSearch()
{
    if (!m_pRun)
        return;
    // The user's search goes first; the interrupted watch stays due.
    m_strMessage = QStringLiteral("为您的搜索让路，关注的航线稍后再查。");
    EndRun(false);
}

void CWatchPanel::EndRun(bool completed)
{
    if (!m_pRun)
        return;
    // A run ended from outside stops its search; a completed run has already released its engine.
    if (m_pRun->engine && !completed)
        m_pRun->engine->Controller().OnStop();
    // The run and its engine are destroyed before the lock is released, so no search of this
    // window remains once another program may take it.
    m_pRun.reset();
    m_lock.Unlock();
    Publish();
}
