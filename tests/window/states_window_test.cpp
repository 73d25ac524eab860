// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says is true when it says it: the stop ends the progress,
// the status and the title at once; "搜索完成" only once the shown page holds
// the last offers; the progress never runs backwards; the calendar keeps an
// airline price a scan of the agents did not ask for and says when a day is
// being asked; keys work from inside a result page; the export and the empty
// filtered table say how many; a next-day arrival shows "+1"; the watch list
// follows a run of another program.
#include "history/price_history.h"
#include "history/watches.h"
#include "shell/qt/watch_panel.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QKeyEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTextStream>
#include <QWebEngineView>

namespace {

// "¥N": the yen sign has no GBK form, so it cannot stand in a literal here.
QString Yuan(int n) { return QChar(0x00A5) + QString::number(n); }

void SendKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Screenshots at the window's own size and at 1600 x 1000.
void SaveShots(QWidget* window, const char* name)
{
    SaveShot(window, (std::string(name) + ".png").c_str());
    const QSize size = window->size();
    window->resize(1600, 1000);
    SaveShot(window, (std::string(name) + "-1600x1000.png").c_str());
    window->resize(size);
}

void WriteFile(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// A result page with `rows` offers and the script all result pages share.
QString PageWithRows(int rows)
{
    QString body;
    for (int i = 0; i < rows; ++i)
        body += QStringLiteral(
            "<tr><td><span class=\"tdhbh\">MU%1</span></td><td><span class=\"tdjg\">%2</span></td></tr>")
                    .arg(5101 + i)
                    .arg(500 + i);
    return QStringLiteral("<html><head><script src=\"../js/lib/jquery-latest.js\"></script>"
                          "<script src=\"../js/ui/ui-tables.js\"></script></head><body><table id=\"ticketslist\">"
                          "<tbody id=\"tickets\" value=\"%1\">%2</tbody></table></body></html>")
        .arg(rows)
        .arg(body);
}

class StatesWindowTest : public WindowFixture {
protected:
    QString Text(const char* id)
    {
        return Eval(QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id))).toString();
    }
    // The airline, agent and per-flight pages of a date, as the program names them to the page.
    QString Files(const QDate& date)
    {
        const QString base = m_app.File(QStringLiteral("data/ticketinfo/PEK_SHA_") + date.toString(Qt::ISODate));
        return QUrl::fromLocalFile(base + QStringLiteral(".html")).toString() + QLatin1Char(';')
            + QUrl::fromLocalFile(base + QStringLiteral("_AGENTS.html")).toString();
    }
    // Calls a page function the way the program does, with text arguments.
    void Call(const char* function, const QStringList& args)
    {
        QStringList quoted;
        for (const QString& a : args)
            quoted
                << QString::fromUtf8(QJsonDocument(QJsonArray { a }).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
        Eval(QStringLiteral("%1(%2); true").arg(QLatin1String(function), quoted.join(QLatin1Char(','))));
    }
};

// Stops a real search: the bar, the status and the title say "已停止" at
// once, and an answer that was on its way does not bring "正在搜索" back.
TEST_F(StatesWindowTest, StopEndsProgressStatusAndTitleAtOnce)
{
    Simulator sites({ QStringLiteral("--latency"), QStringLiteral("all=3000") });
    ASSERT_TRUE(sites.Ready());
    StartWindow();
    Eval(QStringLiteral("document.querySelector('input[name=siteMode][value=all]').click(); true"));
    Click("ButtonSearch");
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setall") >= 1; }, 60000));
    ASSERT_TRUE(WaitFor([&] { return m_window->windowTitle().contains(QStringLiteral("搜索中")); }, 10000))
        << m_window->windowTitle().toStdString();
    m_window->activateWindow();
    m_window->View()->focusProxy()->setFocus();
    SendKey(m_window->View()->focusProxy(), Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !m_window->Controller().IsSearching(); }, 10000)) << "Esc did not stop";
    EXPECT_EQ(Text("progressText"), QStringLiteral("已停止"));
    EXPECT_TRUE(WaitFor([&] { return m_window->windowTitle().contains(QStringLiteral("已停止")); }, 5000))
        << m_window->windowTitle().toStdString();
    EXPECT_TRUE(Eval(QStringLiteral("document.getElementById('progressBar').classList.contains('stopped')")).toBool());
    SaveShots(m_window.get(), "states-stop");

    // An answer the program had sent before it saw the stop.
    const QStringList* last = m_log.Last("setall");
    ASSERT_NE(last, nullptr);
    Call("setall", { last->at(0), QStringLiteral("60%;700;0;"), QString() });
    WaitFor([] { return false; }, 500);
    EXPECT_EQ(Text("progressText"), QStringLiteral("已停止"));
    EXPECT_TRUE(m_window->windowTitle().contains(QStringLiteral("已停止"))) << m_window->windowTitle().toStdString();
    EXPECT_FALSE(m_window->windowTitle().contains(QStringLiteral("搜索中")));
}

// The price graph sets this search's lowest price against the earlier ones:
// drawn when a date's tab opens and once the search is over, never for each
// site's answer on the way (each a query of the history and a redraw that
// would take the processors the workers need).
TEST_F(StatesWindowTest, GraphIsDrawnWhenTheSearchIsOverNotForEveryAnswer)
{
    StartWindow();
    ASSERT_TRUE(WaitFor([&] { return Eval(QStringLiteral("!!window.farewiseHistory")).toBool(); }, 10000));
    Eval(QStringLiteral(
        "window.__graphs = 0; var graph = window.farewiseHistory.graph;"
        "window.farewiseHistory.graph = function () { __graphs++; return graph.apply(this, arguments); };"
        "true"));
    const QString files = Files(QDate::currentDate().addDays(3));
    const auto graphs = [&] { return Eval(QStringLiteral("__graphs")).toInt(); };
    Call("setviewcompanys", { QStringLiteral("ALL") });
    Call("setall", { files, QStringLiteral("10%;500;0;"), QString() });
    ASSERT_TRUE(WaitFor([&] { return graphs() == 1; }, 5000)) << "the opened tab's graph";
    for (int i = 0; i < 5; ++i) {
        Call("setall", { files, QStringLiteral("%1%;%2;0;").arg(20 + 10 * i).arg(490 - i), QString() });
        WaitFor([] { return false; }, 500);
    }
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(graphs(), 1) << "redrawn while the search ran";
    Call("setover", { files + QLatin1Char('|'), QStringLiteral("5|"), QString() });
    ASSERT_TRUE(WaitFor([&] { return graphs() >= 2; }, 5000)) << "not drawn at the end";
    WaitFor([] { return false; }, 1500);
    EXPECT_EQ(graphs(), 2) << "drawn more than once at the end";
}

// Thirty dates: the share of the whole scan, never of the dates heard of so
// far, and never less than shown before.
TEST_F(StatesWindowTest, ProgressOnlyRises)
{
    StartWindow();
    Eval(QStringLiteral("window.__pcts = [];"
                        "document.addEventListener('farewise:progress', function (e) { __pcts.push(e.detail.pct); });"
                        "farewiseForm.readScan(30); true"));
    Call("setviewcompanys", { QStringLiteral("携程&艺龙&") });
    const QDate day = QDate::currentDate().addDays(3);
    Call("setall", { Files(day), QStringLiteral("95%;0;600;"), QString() });
    Call("setall", { Files(day.addDays(1)), QStringLiteral("43%;0;0;"), QString() });
    Call("setall", { Files(day.addDays(1)), QStringLiteral("95%;0;0;"), QString() });
    const QVariantList pcts = Eval(QStringLiteral("__pcts")).toList();
    ASSERT_GE(pcts.size(), 3);
    for (int i = 1; i < pcts.size(); ++i)
        EXPECT_GE(pcts[i].toInt(), pcts[i - 1].toInt()) << "went back at " << i;
    EXPECT_EQ(pcts.back().toInt(), (95 + 95) / 30);
}

// "搜索完成" only once the shown page is the one written after the last
// answer: the table holds every offer when it is said.
TEST_F(StatesWindowTest, SearchDoneOnlyWhenTheShownPageHoldsEveryOffer)
{
    StartWindow();
    const QDate day = QDate::currentDate().addDays(3);
    const QString files = Files(day);
    const QString compare = m_app.File(
        QStringLiteral("data/ticketinfo/PEK_SHA_") + day.toString(Qt::ISODate) + QStringLiteral("_COMPARE.html"));
    WriteFile(compare, PageWithRows(2));
    Call("setviewcompanys", { QStringLiteral("ALL") });
    Call("setall", { files, QStringLiteral("50%;500;0;"), QString() });
    const QString rows = QStringLiteral(
        "(function () { var f = document.querySelector('#frameBox iframe:not([hidden])');"
        "  return f && f.contentDocument ? f.contentDocument.querySelectorAll('tbody tr').length : -1; })()");
    ASSERT_TRUE(WaitFor([&] { return Eval(rows).toInt() == 2; }, 20000));

    // What the shown table holds at the moment the status says it is done.
    Eval(QStringLiteral(
        "window.__rowsAtDone = null;"
        "new MutationObserver(function () {"
        "  if (__rowsAtDone === null && /搜索完成/.test(document.getElementById('progressText').textContent))"
        "    __rowsAtDone = %1;"
        "}).observe(document.getElementById('progressText'), { childList: true, characterData: true, subtree: true });"
        "true")
             .arg(rows));
    WriteFile(compare, PageWithRows(5));
    Call("setover", { files + QLatin1Char('|'), QStringLiteral("5|"), QString() });
    ASSERT_TRUE(WaitFor([&] { return Text("progressText").contains(QStringLiteral("搜索完成")); }, 20000))
        << Text("progressText").toStdString();
    EXPECT_EQ(Eval(QStringLiteral("__rowsAtDone")).toInt(), 5);
    EXPECT_EQ(Text("progressText"), QStringLiteral("搜索完成 · 5 个报价"));

    // The keys of the window from inside the result table.
    QWidget* target = m_window->View()->focusProxy();
    m_window->activateWindow();
    target->setFocus();
    Eval(QStringLiteral("var f = document.querySelector('#frameBox iframe:not([hidden])'); f.focus();"
                        "var c = f.contentDocument.querySelector('td'); c.tabIndex = 0; c.focus(); true"));
    ASSERT_TRUE(WaitFor(
        [&] { return Eval(QStringLiteral("document.activeElement.tagName")).toString() == QLatin1String("IFRAME"); },
        5000));
    SendKey(target, Qt::Key_F1);
    EXPECT_TRUE(
        WaitFor([&] { return Eval(QStringLiteral("document.getElementById('keysHelp').open")).toBool(); }, 5000))
        << "F1 inside the table";
    Eval(QStringLiteral("document.getElementById('keysHelp').close();"
                        "var f = document.querySelector('#frameBox iframe:not([hidden])'); f.focus();"
                        "f.contentDocument.querySelector('td').focus(); true"));
    SendKey(target, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor(
        [&] { return Eval(QStringLiteral("document.activeElement.id")).toString() == QLatin1String("fromCity"); },
        5000))
        << "Ctrl+L inside the table";
}

// One search of PEK-SHA on `date`: `sites` as the form named them, the
// airline's and the agent's lowest fares (0: none).
void StoreSearch(CPriceHistory& history, const QDate& date, int64_t at, const std::string& sites, int air, int agent,
    bool finished = true)
{
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", date.toString(Qt::ISODate).toStdString(), sites);
    const int64_t id = history.AddSearch(record, at);
    CTicketInfo offer;
    offer.m_strFlightNo = "MU5101";
    offer.m_strCompany = "东方航空";
    offer.m_strDepTime = "08:00";
    offer.m_strArrTime = "10:10";
    CSiteOutcome answered;
    answered.m_nState = SiteState::Offers;
    if (air) {
        offer.m_strPrice = std::to_string(air);
        history.AddAnswer(id, "东方航空", answered, { offer }, at);
    }
    if (agent) {
        offer.m_strAgent = "携程";
        offer.m_strPrice = std::to_string(agent);
        history.AddAnswer(id, "携程", answered, { offer }, at);
    }
    if (finished)
        history.MarkComplete(id);
}

// A day a scan asked only the agents about keeps the airline price of an
// earlier full search, a day only the agents were asked says so, and a day
// this search is asking says "查询中".
TEST_F(StatesWindowTest, CalendarDaysOfAScanAndDaysBeingAsked)
{
    QTemporaryDir data;
    ASSERT_TRUE(
        Settings::Instance().Set("history.path", data.filePath(QStringLiteral("history.sqlite")).toStdString()).IsOk());
    const QDate day = QDate::currentDate().addDays(7);
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    const std::string scan = "携程&艺龙&";
    {
        CPriceHistory history;
        std::string notice;
        ASSERT_TRUE(history.Open(Setting("history.path"), now, &notice)) << notice;
        StoreSearch(history, day.addDays(-1), now - 5 * 3600, "ALL", 900, 880);
        StoreSearch(history, day.addDays(-1), now - 3600, scan, 0, 700);
        StoreSearch(history, day.addDays(-2), now - 3600, scan, 0, 650);
        // This search's own record of the next day, stored as it started.
        StoreSearch(history, day.addDays(1), now, "ALL", 0, 0, false);
    }
    StartWindow();
    WriteFile(m_app.File(QStringLiteral("data/ticketinfo/PEK_SHA_") + day.toString(Qt::ISODate)
                  + QStringLiteral("_COMPARE.html")),
        PageWithRows(3));
    Eval(QStringLiteral(
        "document.getElementById('depDate')._flatpickr.setDate('%1', true);"
        "document.querySelector('input[name=extraDays][value=\"2\"]').click(); farewiseForm.read(); true")
             .arg(day.toString(Qt::ISODate)));
    Call("setviewcompanys", { QStringLiteral("ALL") });
    Call("setall", { Files(day), QStringLiteral("40%;820;0;"), QString() });

    const QString cells = QStringLiteral(
        "JSON.stringify(Array.prototype.map.call(document.querySelectorAll('#priceCalendar .cal-day'), function (b) {"
        "  return [b.getAttribute('data-date'), b.querySelector('.cal-air').textContent,"
        "          b.querySelector('.cal-agent').textContent, b.querySelector('.cal-age').textContent,"
        "          b.classList.contains('agent-only')]; }))");
    QJsonArray strip;
    const auto cell = [&](const QDate& date) {
        for (const QJsonValue& c : strip)
            if (c.toArray().at(0).toString() == date.toString(Qt::ISODate))
                return c.toArray();
        return QJsonArray();
    };
    ASSERT_TRUE(WaitFor(
        [&] {
            strip = QJsonDocument::fromJson(Eval(cells).toString().toUtf8()).array();
            return cell(day.addDays(-1)).at(1).toString() == Yuan(900);
        },
        20000))
        << Eval(cells).toString().toStdString();
    EXPECT_EQ(cell(day.addDays(-1)).at(2).toString(), QStringLiteral("代理 ") + Yuan(700));
    EXPECT_FALSE(cell(day.addDays(-1)).at(4).toBool());
    EXPECT_EQ(cell(day.addDays(-2)).at(1).toString(), QStringLiteral("仅查代理"));
    EXPECT_EQ(cell(day.addDays(-2)).at(2).toString(), QStringLiteral("代理 ") + Yuan(650));
    EXPECT_TRUE(cell(day.addDays(-2)).at(4).toBool());
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(cell(day.addDays(i)).at(1).toString(), QStringLiteral("查询中")) << i;
        EXPECT_EQ(cell(day.addDays(i)).at(3).toString(), QStringLiteral("查询中")) << i;
    }
    EXPECT_EQ(cell(day).at(1).toString(), Yuan(820));
    // The strip folds away with the form once a search runs: open it for the picture.
    Eval(QStringLiteral(
        "if (document.body.classList.contains('folded')) document.getElementById('foldToggle').click(); true"));
    SaveShots(m_window.get(), "states-calendar-scan-day");
}

// A search of a route with a flight that lands after midnight: "+1" in the
// page, and sorted by arrival it comes after the day's arrivals.
TEST_F(StatesWindowTest, NextDayArrivalSortsLast)
{
    Simulator sites;
    ASSERT_TRUE(sites.Ready());
    StartWindow();
    Eval(QStringLiteral("document.getElementById('fromCity').value = '上海';"
                        "document.getElementById('fromCity').dispatchEvent(new Event('blur'));"
                        "document.getElementById('toCity').value = '北京';"
                        "document.getElementById('toCity').dispatchEvent(new Event('blur'));"
                        "document.querySelector('input[name=siteMode][value=pick]').click();"
                        "document.querySelectorAll('#sitePicker input').forEach(function (b) {"
                        "  if (['中国国航','携程'].indexOf(b.value) < 0) b.click(); }); true"));
    Click("ButtonSearch");
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 1; }, 180000)) << "no setover";
    ASSERT_TRUE(WaitFor([&] { return Text("progressText").contains(QStringLiteral("搜索完成")); }, 20000));
    Eval(QStringLiteral("document.getElementById('kindAirline').click(); true"));
    const QString frame = QStringLiteral("document.querySelector('#frameBox iframe:not([hidden])').contentDocument");
    ASSERT_TRUE(WaitFor(
        [&] { return Eval(frame + QStringLiteral(".querySelectorAll('sup.nextday').length")).toInt() > 0; }, 20000))
        << "no next-day arrival on the airline page";
    // Sorted by the arrival column, ascending, as a click on its header sorts it.
    const QString arrivals = QStringLiteral(
        "Array.prototype.map.call(%1.querySelectorAll('#ticketslist tbody tr:not(.filtered)'), function (tr) {"
        "  return tr.cells[3].querySelector('sup.nextday') ? 1 : 0; }).join('')")
                                 .arg(frame);
    // Same-day arrivals first, then every next-day one. The sorter may not be
    // ready the moment the rows are, so the sort is asked again until it holds.
    QString order;
    const bool sorted = WaitFor(
        [&] {
            Eval(frame + QStringLiteral(".defaultView.jQuery('#ticketslist').trigger('sorton', [[[3, 0]]]); true"));
            order = Eval(arrivals).toString();
            return QRegularExpression(QStringLiteral("^0+1+$")).match(order).hasMatch();
        },
        10000);
    EXPECT_TRUE(sorted) << order.toStdString();
    Eval(frame + QStringLiteral(".querySelector('sup.nextday').scrollIntoView({block: 'center'}); true"));
    SaveShots(m_window.get(), "states-overnight");
}

// A filter that shows some offers: the export asks whether to write those
// or all, and says how many; a filter that hides every row says so and
// clears at a click.
TEST_F(StatesWindowTest, ExportWhatTheFilterShowsAndTheEmptyTable)
{
    Simulator sites;
    ASSERT_TRUE(sites.Ready());
    QTemporaryDir data;
    StartWindow();
    Eval(QStringLiteral("document.querySelector('input[name=siteMode][value=pick]').click();"
                        "document.querySelectorAll('#sitePicker input').forEach(function (b) {"
                        "  if (['东方航空','携程'].indexOf(b.value) < 0) b.click(); }); true"));
    Click("ButtonSearch");
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 1; }, 180000)) << "no setover";
    ASSERT_TRUE(WaitFor([&] { return Text("progressText").contains(QStringLiteral("搜索完成")); }, 20000));
    ASSERT_EQ(m_window->Controller().StartedSearches().size(), 1u);
    const int all = static_cast<int>(m_window->Controller().StartedSearches().front()->m_listTickets.GetCount());
    Eval(QStringLiteral("document.getElementById('kindAgent').click(); true"));
    const QString frame = QStringLiteral("document.querySelector('#frameBox iframe:not([hidden])').contentDocument");
    ASSERT_TRUE(WaitFor(
        [&] {
            return Eval(frame + QStringLiteral(".querySelector('#flt-hi')") + QStringLiteral(" !== null")).toBool();
        },
        20000));
    // Only the agent's cheaper half.
    const QVariantList prices = Eval(
        QStringLiteral("Array.prototype.map.call(%1.querySelectorAll('#ticketslist tbody .tdjg'),"
                       "  function (e) { return Number(e.textContent); }).sort(function (a, b) { return a - b; })")
            .arg(frame))
                                    .toList();
    ASSERT_GE(prices.size(), 2);
    const int cap = prices.at(prices.size() / 2 - 1).toInt();
    const auto setHigh = [&](int high) {
        Eval(QStringLiteral("var i = %1.getElementById('flt-hi'); i.value = '%2';"
                            "i.dispatchEvent(new Event('input', { bubbles: true })); true")
                 .arg(frame)
                 .arg(high));
    };
    setHigh(cap);
    const int shown
        = Eval(QStringLiteral("%1.querySelectorAll('#ticketslist tbody tr:not(.filtered):not(.tab-hidden)').length")
                   .arg(frame))
              .toInt();
    ASSERT_GT(shown, 0);
    ASSERT_LT(shown, all);

    m_desktop.choiceAnswers = { 0, 1, -1 };
    m_desktop.savePaths = { data.filePath(QStringLiteral("shown.csv")), data.filePath(QStringLiteral("all.csv")) };
    for (int i = 0; i < 3; ++i) {
        Click("exportOffers");
        ASSERT_TRUE(WaitFor([&] { return m_desktop.choices.size() == static_cast<size_t>(i + 1); }, 10000));
    }
    ASSERT_TRUE(WaitFor([&] { return m_desktop.saveDialogs.size() == 2; }, 10000));
    const auto lines = [&](const char* name) {
        QFile file(data.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count("\r\n")) - 1 : -1;
    };
    EXPECT_TRUE(m_desktop.choices[0].first.contains(QStringLiteral("显示 %1 个报价，共有 %2 个").arg(shown).arg(all)))
        << m_desktop.choices[0].first.toStdString();
    EXPECT_EQ(m_desktop.choices[0].second,
        (QStringList { QStringLiteral("导出显示的 %1 个").arg(shown), QStringLiteral("导出全部 %1 个").arg(all) }));
    EXPECT_EQ(m_desktop.saveDialogs[0].first, QStringLiteral("导出 %1 个报价").arg(shown));
    EXPECT_EQ(lines("shown.csv"), shown);
    EXPECT_EQ(lines("all.csv"), all);
    EXPECT_EQ(m_desktop.saveDialogs.size(), 2u) << "a cancelled choice opened the save dialog";

    // Nothing under 1 yuan: the table says so and offers to clear.
    setHigh(1);
    const QString empty = frame + QStringLiteral(".querySelector('.filter-empty')");
    ASSERT_TRUE(WaitFor([&] { return !Eval(empty + QStringLiteral(".hidden")).toBool(); }, 5000));
    EXPECT_TRUE(
        Eval(empty + QStringLiteral(".textContent")).toString().contains(QStringLiteral("没有符合筛选条件的报价")));
    EXPECT_EQ(
        Eval(empty + QStringLiteral(".querySelector('button').textContent")).toString(), QStringLiteral("清除筛选"));
    SaveShots(m_window.get(), "states-empty-filter");
    Eval(empty + QStringLiteral(".querySelector('button').click(); true"));
    EXPECT_TRUE(Eval(empty + QStringLiteral(".hidden")).toBool());
    EXPECT_EQ(
        Eval(QStringLiteral("%1.querySelectorAll('#ticketslist tbody tr.filtered').length").arg(frame)).toInt(), 0);
}

// A watch run of another program (the timer's `farewise-cli watch run`)
// finds a new low: the open list shows it without a click, and so does the
// list opened again.
TEST_F(StatesWindowTest, WatchListFollowsARunFromTheTimer)
{
    QTemporaryDir data;
    const QString history = data.filePath(QStringLiteral("history.sqlite"));
    ASSERT_TRUE(Settings::Instance().Set("history.path", history.toStdString()).IsOk());
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    {
        CPriceHistory db;
        std::string notice;
        ASSERT_TRUE(db.Open(history.toStdString(), now, &notice)) << notice;
        CWatchStore store(db.Db());
        CWatchInfo watch;
        watch.m_strDepCity = "北京";
        watch.m_strArrCity = "上海";
        watch.m_strDepCode = "PEK";
        watch.m_strArrCode = "SHA";
        watch.m_strDate = QDate::currentDate().addDays(10).toString(Qt::ISODate).toStdString();
        watch.m_strSites = "东方航空&携程&";
        watch.m_tCreated = now - 7200;
        // Run an hour ago: not due for the window's own runs.
        watch.m_tLastRun = now - 3600;
        watch.m_lowest = CWatchLowest { 9999, "MU5101", "东方航空", now - 3600, watch.m_strDate };
        watch.m_nId = store.Add(watch);
        store.SaveRun(watch);
    }

    // The simulator, and its settings as a file for the other program.
    QTemporaryDir sim;
    const QString manifest = sim.filePath(QStringLiteral("manifest.json"));
    QProcess sites;
    sites.setProgram(QStringLiteral(FAREWISE_BIN_DIR "/farewise-sites"));
    sites.setArguments({ QStringLiteral("--base-port"), QStringLiteral("0"), QStringLiteral("--manifest"), manifest });
    sites.setStandardOutputFile(QProcess::nullDevice());
    sites.start();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(manifest) && QFile(manifest).size() > 0; }, 20000));
    QFile manifestFile(manifest);
    ASSERT_TRUE(manifestFile.open(QIODevice::ReadOnly));
    const QJsonObject settings
        = QJsonDocument::fromJson(manifestFile.readAll()).object().value(QStringLiteral("settings")).toObject();
    QString lines = QStringLiteral("history.path=") + history + QLatin1Char('\n');
    for (auto it = settings.begin(); it != settings.end(); ++it)
        lines += it.key() + QLatin1Char('=') + it.value().toString() + QLatin1Char('\n');
    WriteFile(sim.filePath(QStringLiteral("settings.conf")), lines);

    StartWindow();
    Eval(QStringLiteral("document.getElementById('watchListToggle').click(); true"));
    const QString low = QStringLiteral("(function () { var b = document.querySelector('#watchRows td.low b');"
                                       "  return b ? b.textContent : ''; })()");
    ASSERT_TRUE(WaitFor([&] { return Eval(low).toString() == Yuan(9999); }, 20000))
        << Eval(low).toString().toStdString();

    // The timer's run, from the command line, on a program folder of its own.
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FAREWISE_SETTINGS"), sim.filePath(QStringLiteral("settings.conf")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    run.setProcessEnvironment(env);
    QDir().mkpath(sim.filePath(QStringLiteral("app/data/ticketinfo")));
    run.start(QStringLiteral(FAREWISE_BIN_DIR "/farewise-cli"),
        { QStringLiteral("watch"), QStringLiteral("run"), QStringLiteral("--all"), QStringLiteral("--app-dir"),
            sim.filePath(QStringLiteral("app")) });
    ASSERT_TRUE(WaitFor([&] { return run.state() == QProcess::NotRunning; }, 240000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    const QByteArray found = run.readAllStandardOutput();
    EXPECT_TRUE(found.contains("\"price\"")) << found.toStdString() << run.readAllStandardError().toStdString();

    // No click: the list reads the history again by itself.
    ASSERT_TRUE(WaitFor(
        [&] {
            const QString text = Eval(low).toString();
            return !text.isEmpty() && text != Yuan(9999);
        },
        90000))
        << Eval(low).toString().toStdString();
    const QString newLow = Eval(low).toString();
    SaveShots(m_window.get(), "states-watch-after-timer-run");
    Eval(QStringLiteral("document.getElementById('watchPanelClose').click();"
                        "document.getElementById('watchListToggle').click(); true"));
    WaitFor([] { return false; }, 1000);
    EXPECT_EQ(Eval(low).toString(), newLow);
    sites.terminate();
    sites.waitForFinished(10000);
}

} // namespace
