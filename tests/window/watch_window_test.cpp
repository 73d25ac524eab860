// SPDX-License-Identifier: GPL-3.0-or-later
// Watched trips in the window: "关注" on the form, the background run of a
// due watch, the list with its lowest price (screenshot), a run that makes way
// for the user's own search, and removal.
#include "shell/qt/watch_panel.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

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

} // namespace
