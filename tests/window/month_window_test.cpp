// SPDX-License-Identifier: GPL-3.0-or-later
// "30天低价" in the window against the simulator: the month grid fills as the
// agents answer (screenshots during the scan and when it is filled), the stop
// keeps what arrived, every scanned day is in the price history, and a day
// opens a full search in its own tab by a click or by the arrow keys and Enter.
// A setting the window cannot use is said once and the default taken.
#include "history/price_history.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QKeyEvent>
#include <QWebEngineView>

#include <set>

namespace {

class MonthWindowTest : public WindowFixture {
protected:
    MonthWindowTest()
    {
        EXPECT_TRUE(
            Settings::Instance().Set("history.path", m_data.filePath(QStringLiteral("h.sqlite")).toStdString()));
    }
    // Days of the grid in a state ("priced", "stopped", ...).
    int Days(const char* state)
    {
        return Eval(
            QStringLiteral("document.querySelectorAll('#monthGrid .m-day.%1').length").arg(QLatin1String(state)))
            .toInt();
    }
    void Key(int key, const QString& text = QString())
    {
        QWidget* target = m_window->View()->focusProxy();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
    }
    QString Focused() { return Eval(QStringLiteral("document.activeElement.getAttribute('data-date')")).toString(); }

    QTemporaryDir m_data;
};

} // namespace

TEST_F(MonthWindowTest, ScanFillsTheGridStopsAndOpensADay)
{
    // Each answer takes a while, so the grid is seen filling.
    Simulator sites({ QStringLiteral("--latency"), QStringLiteral("all=700") });
    ASSERT_TRUE(sites.Ready()); // (which resets the settings)
    EXPECT_TRUE(Settings::Instance().Set("history.path", m_data.filePath(QStringLiteral("h.sqlite")).toStdString()));
    EXPECT_TRUE(Settings::Instance().Set("search.workers", "0"));
    StartWindow();
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    EXPECT_TRUE(m_desktop.boxes[0].text.contains(QStringLiteral("search.workers=0")));
    EXPECT_TRUE(m_desktop.boxes[0].text.contains(QStringLiteral("默认值 7")));
    const QString from = QDate::currentDate().addDays(10).toString(Qt::ISODate);
    Eval(QStringLiteral("document.getElementById('depDate')._flatpickr.setDate('%1', true); true").arg(from));

    // A first scan, stopped once a few days have their price.
    Eval(QStringLiteral("document.getElementById('ButtonMonth').click(); true"));
    ASSERT_TRUE(WaitFor([&] { return Days("priced") >= 2; }, 120000)) << "no price arrived";
    ASSERT_TRUE(m_window->Controller().IsSearching());
    EXPECT_EQ(m_log.calls.at(0).second.at(0), QStringLiteral("携程&艺龙&"));
    EXPECT_EQ(Eval(QStringLiteral("document.querySelectorAll('#monthGrid .m-day').length")).toInt(), 30);
    EXPECT_EQ(Eval(QStringLiteral("document.querySelectorAll('#frameBox iframe').length")).toInt(), 0)
        << "a scan opens no result tabs";
    SaveShot(m_window.get(), "month-grid-scanning.png");
    Eval(QStringLiteral("document.getElementById('ButtonStop').click(); true"));
    ASSERT_TRUE(WaitFor([&] { return !m_window->Controller().IsSearching(); }, 20000));
    WaitFor([] { return false; }, 1500);
    const int kept = Days("priced");
    EXPECT_GE(kept, 2);
    EXPECT_EQ(kept + Days("stopped"), 30) << "every day without its price says it was stopped";
    EXPECT_EQ(m_log.Count("setover"), 0);

    // The whole scan.
    Eval(QStringLiteral("document.getElementById('ButtonMonth').click(); true"));
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 1; }, 300000)) << "the scan never ended";
    WaitFor([] { return false; }, 1000);
    EXPECT_EQ(Days("priced"), 30);
    const int cheapest = Days("cheapest");
    EXPECT_GE(cheapest, 1);
    EXPECT_EQ(Eval(QStringLiteral("Array.prototype.every.call(document.querySelectorAll('#monthGrid .m-day.cheapest'),"
                                  " function (b) { return b.textContent.indexOf('最低') >= 0; })"))
                  .toBool(),
        true);
    SaveShot(m_window.get(), "month-grid-filled.png");

    // Every scanned day is in the price history, asked of the agents alone.
    {
        CPriceHistory history;
        std::string notice;
        ASSERT_TRUE(history.Open(Setting("history.path"), QDateTime::currentSecsSinceEpoch(), &notice)) << notice;
        std::set<std::string> complete;
        for (const CHistorySearch& s : history.Searches({}))
            if (s.siteStates.size() == 2 && s.nAgentMinPrice)
                complete.insert(s.strDate);
        EXPECT_EQ(complete.size(), 30u);
    }

    // A click on a day: a normal search of that day in its own tab, the grid
    // kept in its tab.
    const QString third = QDate::fromString(from, Qt::ISODate).addDays(2).toString(Qt::ISODate);
    Eval(QStringLiteral("document.querySelector('#monthGrid .m-day[data-date=\"%1\"]').click(); true").arg(third));
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 2; }, 180000)) << "the day's search never ended";
    const std::string form = m_window->GetElementValue("TicketInputInfo");
    // One date, the route's own sites: no count of days at its end.
    const std::string tail = third.toStdString() + ",FALSE,FALSE,FALSE,,,";
    EXPECT_EQ(form.size() >= tail.size() ? form.substr(form.size() - tail.size()) : form, tail) << Utf8FromGbk(form);
    EXPECT_TRUE(m_log.calls.back().second.at(0).contains(QStringLiteral("PEK_SHA_%1.html").arg(third)));
    EXPECT_EQ(Eval(QStringLiteral("document.querySelectorAll('#dateTabs .date-tab').length")).toInt(), 2);
    EXPECT_TRUE(Eval(QStringLiteral("document.getElementById('monthGrid').hidden")).toBool());

    // Back to the grid; the arrow keys move between days and Enter opens one.
    Eval(QStringLiteral("document.getElementById('monthTab').click(); true"));
    EXPECT_FALSE(Eval(QStringLiteral("document.getElementById('monthGrid').hidden")).toBool());
    m_window->activateWindow();
    m_window->View()->focusProxy()->setFocus();
    Eval(QStringLiteral("document.querySelector('#monthGrid .m-day[data-date=\"%1\"]').focus(); true").arg(from));
    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    const QString target = QDate::fromString(from, Qt::ISODate).addDays(8).toString(Qt::ISODate);
    EXPECT_TRUE(WaitFor([&] { return Focused() == target; }, 5000)) << Focused().toStdString();
    Key(Qt::Key_Left);
    EXPECT_TRUE(WaitFor(
        [&] { return Focused() == QDate::fromString(from, Qt::ISODate).addDays(7).toString(Qt::ISODate); }, 5000));
    Key(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 3; }, 180000)) << "Enter opened no search";
    const QString eighth = QDate::fromString(from, Qt::ISODate).addDays(7).toString(Qt::ISODate);
    EXPECT_TRUE(m_log.calls.back().second.at(0).contains(QStringLiteral("PEK_SHA_%1.html").arg(eighth)));
}
