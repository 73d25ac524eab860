// SPDX-License-Identifier: GPL-3.0-or-later
// Watched trips in the window: "关注" on the form, the background run of a
// due watch, the list with its lowest price (screenshot), a run that makes way
// for the user's own search, and removal; a watch over several days with its
// conditions (screenshot), and a range added from the popover.
#include "history/price_history.h"
#include "history/watches.h"
#include "shell/qt/watch_panel.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QWebEngineView>

namespace {

class WatchWindowTest : public WindowFixture {
protected:
    WatchWindowTest()
    {
        EXPECT_TRUE(
            Settings::Instance().Set("history.path", m_data.filePath(QStringLiteral("h.sqlite")).toStdString()));
    }
    void StartWatchWindow()
    {
        StartWindow();
        QObject::connect(&m_window->Watches(), &CWatchPanel::runFinished, [this](qint64) { ++m_nRuns; });
        // The list arrives once the page's channel is up.
        ASSERT_TRUE(WaitFor(
            [&] { return Eval(QStringLiteral("document.body.getAttribute('data-watches')")) == QStringLiteral("0"); },
            20000));
    }
    QJsonObject Listed() { return QJsonDocument::fromJson(m_window->Watches().ListJson().toUtf8()).object(); }

    QTemporaryDir m_data;
    int m_nRuns = 0;
};

TEST_F(WatchWindowTest, WatchRunListMakeWayAndRemove)
{
    Simulator sites;
    ASSERT_TRUE(sites.Ready());
    StartWatchWindow();
    // Two sites keep the searches short.
    Eval(QStringLiteral("document.querySelector('input[name=siteMode][value=pick]').click();"
                        "document.querySelectorAll('#sitePicker input').forEach(function (b) {"
                        "  if (['东方航空','携程'].indexOf(b.value) < 0) b.click(); }); true"));
    Eval(QStringLiteral("document.getElementById('ButtonWatch').click(); true"));
    EXPECT_FALSE(Eval(QStringLiteral("document.getElementById('watchPopover').hidden")).toBool());
    Eval(QStringLiteral(
        "document.getElementById('watchBelow').value = '3x'; document.getElementById('watchConfirm').click(); true"));
    EXPECT_FALSE(Eval(QStringLiteral("document.getElementById('watchPopover').hidden")).toBool())
        << "no price, no watch";
    Eval(QStringLiteral(
        "document.getElementById('watchBelow').value = ''; document.getElementById('watchConfirm').click(); true"));
    ASSERT_TRUE(WaitFor(
        [&] { return Eval(QStringLiteral("document.body.getAttribute('data-watches')")) == QStringLiteral("1"); },
        10000));
    EXPECT_TRUE(m_desktop.boxes.empty());
    EXPECT_TRUE(Eval(QStringLiteral("document.getElementById('watchMessage').textContent"))
                    .toString()
                    .startsWith(QStringLiteral("已关注 北京 → 上海 ")));
    QJsonObject watch = Listed().value(QStringLiteral("watches")).toArray().at(0).toObject();
    EXPECT_EQ(watch.value(QStringLiteral("depCity")).toString(), QStringLiteral("北京"));
    EXPECT_EQ(watch.value(QStringLiteral("sites")).toString(), QStringLiteral("东方航空&携程&"));

    // A new watch is due: the window searches it in the background, and the
    // window's own page never sees that search.
    ASSERT_TRUE(WaitFor([&] { return m_nRuns == 1; }, 240000)) << "no background run";
    EXPECT_EQ(m_log.Count("setover"), 0);
    watch = Listed().value(QStringLiteral("watches")).toArray().at(0).toObject();
    EXPECT_TRUE(watch.value(QStringLiteral("lowest")).isObject());
    const QString lastRun = watch.value(QStringLiteral("lastRun")).toString();
    EXPECT_FALSE(lastRun.isEmpty());
    Eval(QStringLiteral("document.getElementById('watchListToggle').click(); true"));
    ASSERT_TRUE(WaitFor(
        [&] {
            return Eval(QStringLiteral("document.querySelector('#watchRows td.low b') ? "
                                       "document.querySelector('#watchRows td.low b').textContent : ''"))
                .toString()
                .startsWith(QChar(0x00A5));
        },
        10000));
    WaitFor([] { return false; }, 800);
    QDir().mkpath(QStringLiteral(FAREWISE_ARTIFACT_DIR));
    m_window->grab().save(QStringLiteral(FAREWISE_ARTIFACT_DIR "/watch-list.png"));

    // "立即查询", then the user's own search: the watch's run makes way and
    // the watch keeps its last run.
    Eval(QStringLiteral("document.querySelector('#watchRows button.mini').click(); true"));
    ASSERT_TRUE(WaitFor([&] { return m_window->Watches().RunningWatch() != 0; }, 10000));
    Eval(QStringLiteral(
        "document.getElementById('watchPanelClose').click(); document.getElementById('ButtonSearch').click(); true"));
    ASSERT_TRUE(WaitFor([&] { return m_window->Watches().RunningWatch() == 0; }, 10000));
    EXPECT_TRUE(m_window->Controller().IsSearching());
    EXPECT_EQ(Listed()
                  .value(QStringLiteral("watches"))
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QStringLiteral("lastRun"))
                  .toString(),
        lastRun);
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 1; }, 180000));
    EXPECT_EQ(m_nRuns, 1);

    Eval(QStringLiteral("document.querySelector('#watchRows button.danger').click(); true"));
    ASSERT_TRUE(WaitFor(
        [&] { return Eval(QStringLiteral("document.body.getAttribute('data-watches')")) == QStringLiteral("0"); },
        10000));
    EXPECT_TRUE(Listed().value(QStringLiteral("watches")).toArray().isEmpty());
}

// A watch over several days: the list shows its range, what it counts and
// the day that had the lowest price; the popover adds a range and refuses
// one too long before asking the program.
TEST_F(WatchWindowTest, ListShowsARangeItsConditionsAndTheDayOfItsLow)
{
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    const QDate first = QDate::currentDate().addDays(10);
    auto iso = [](const QDate& d) { return d.toString(Qt::ISODate).toStdString(); };
    {
        CPriceHistory db;
        std::string notice;
        ASSERT_TRUE(db.Open(m_data.filePath(QStringLiteral("h.sqlite")).toStdString(), now, &notice)) << notice;
        CWatchStore store(db.Db());
        CWatchInfo watch;
        watch.m_strDepCity = "北京";
        watch.m_strArrCity = "上海";
        watch.m_strDepCode = "PEK";
        watch.m_strArrCode = "SHA";
        watch.m_strDate = iso(first);
        watch.m_strDateTo = iso(first.addDays(4));
        watch.m_strFlight = "MU5101";
        watch.m_strDepartAfter = "07:00";
        watch.m_strDepartBefore = "12:00";
        watch.m_strSites = "东方航空&携程&";
        watch.m_tCreated = now - 7200;
        watch.m_tLastRun = now - 60; // not due: the window runs nothing
        watch.m_lowest = CWatchLowest { 580, "MU5101", "携程", now - 60, iso(first.addDays(2)) };
        watch.m_nId = store.Add(watch);
        store.SaveRun(watch);
    }
    StartWindow();
    Eval(QStringLiteral("document.getElementById('watchListToggle').click(); true"));
    const QString row = QStringLiteral("(function () { var r = document.querySelector('#watchRows tr');"
                                       "  return r ? r.innerText : ''; })()");
    ASSERT_TRUE(WaitFor([&] { return !Eval(row).toString().isEmpty(); }, 20000));
    const QString text = Eval(row).toString();
    const QString md = QStringLiteral("MM-dd");
    for (const QString& shown :
        { first.toString(md) + QStringLiteral(" 至 ") + first.addDays(4).toString(md), QStringLiteral("灵活日期"),
            QStringLiteral("MU5101 · 07:00-12:00 起飞"), first.addDays(2).toString(md) + QLatin1Char(' '),
            QStringLiteral("最低"), QChar(0x00A5) + QStringLiteral("580") })
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << " in " << text.toStdString();
    SaveShot(m_window.get(), "watch-range.png");
    Eval(QStringLiteral("document.getElementById('watchPanelClose').click(); true"));

    // The popover: a range of fifteen days is refused in place, with its reason.
    Eval(QStringLiteral("document.getElementById('ButtonWatch').click();"
                        "document.getElementById('watchRange').click(); true"));
    EXPECT_FALSE(Eval(QStringLiteral("document.getElementById('watchDateTo').value")).toString().isEmpty())
        << "a range starts with an end";
    const QDate dep
        = QDate::fromString(Eval(QStringLiteral("document.getElementById('depDate').value")).toString(), Qt::ISODate);
    ASSERT_TRUE(dep.isValid());
    Eval(QStringLiteral("document.getElementById('watchDateTo').value = '%1';"
                        "document.getElementById('watchFlight').value = 'ca 1501';"
                        "document.getElementById('watchConfirm').click(); true")
             .arg(dep.addDays(14).toString(Qt::ISODate)));
    EXPECT_TRUE(Eval(QStringLiteral("document.getElementById('watchDateTo').classList.contains('bad')")).toBool());
    EXPECT_FALSE(Eval(QStringLiteral("document.getElementById('watchPopover').hidden")).toBool());
    SaveShot(m_window.get(), "watch-range-popover.png");
    // Thirteen days later is the fourteenth day: taken, and the list shows it.
    Eval(QStringLiteral("document.getElementById('watchDateTo').value = '%1';"
                        "document.getElementById('watchConfirm').click(); true")
             .arg(dep.addDays(13).toString(Qt::ISODate)));
    EXPECT_TRUE(Eval(QStringLiteral("document.getElementById('watchPopover').hidden")).toBool());
    Eval(QStringLiteral("document.getElementById('watchListToggle').click(); true"));
    ASSERT_TRUE(WaitFor(
        [&] { return Eval(QStringLiteral("document.querySelectorAll('#watchRows tr').length")).toInt() == 2; }, 20000));
    const QString added = Eval(QStringLiteral("document.querySelectorAll('#watchRows tr')[1].innerText")).toString();
    EXPECT_TRUE(added.contains(dep.toString(md) + QStringLiteral(" 至 ") + dep.addDays(13).toString(md)))
        << added.toStdString();
    EXPECT_TRUE(added.contains(QStringLiteral("CA1501"))) << added.toStdString();
}

} // namespace
