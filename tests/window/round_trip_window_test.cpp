// SPDX-License-Identifier: GPL-3.0-or-later
// A search with a return date in the window against the simulator: the
// "往返组合" tab beside the two legs' tabs, its pairs by total with both
// booking links, the filters for the same airline and the same airport, and
// the way back to a leg's own pages.
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

class RoundTripWindowTest : public WindowFixture {
protected:
    // The rows the round-trip frame shows ("tr.pair:not(.filtered)"), or -1
    // while it is not shown or its script has not sorted its rows out yet.
    int ShownPairs(const QString& extra = QString())
    {
        return Eval(
            QStringLiteral("(function () { var t = document.getElementById('roundTripTab');"
                           "  var f = t && t.classList.contains('active') ?"
                           "    document.querySelector('#frameBox iframe[title=\"往返组合\"]:not([hidden])') : null;"
                           "  var d = f && f.contentDocument;"
                           "  return d && d.getElementById('pairNote') && d.getElementById('pairNote').textContent ?"
                           "    d.querySelectorAll('tr.pair:not(.filtered)%1').length : -1; })()")
                .arg(extra))
            .toInt();
    }
    QVariant InPairs(const QString& expression)
    {
        return Eval(QStringLiteral("(function () { var d = document.querySelector("
                                   "'#frameBox iframe[title=\"往返组合\"]:not([hidden])').contentDocument;"
                                   "  return %1; })()")
                        .arg(expression));
    }
};

} // namespace

TEST_F(RoundTripWindowTest, PairsTabBesideTheLegsWithFiltersAndLinks)
{
    Simulator sites;
    ASSERT_TRUE(sites.Ready());
    StartWindow();
    const QString back = QDate::currentDate().addDays(4).toString(Qt::ISODate);
    Eval(QStringLiteral(
        "document.getElementById('roundTrip').click();"
        "document.getElementById('retDate')._flatpickr.setDate('%1', true);"
        "document.querySelector('input[name=siteMode][value=pick]').click();"
        "document.querySelectorAll('#sitePicker input').forEach(function (b) {"
        "  if (['东方航空','中国国航','上海航空','携程','艺龙'].indexOf(b.value) < 0) b.click(); }); true")
             .arg(back));
    Click("ButtonSearch");
    // The tab comes with the first offers, before the search is over.
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setroundtrips") > 0; }, 180000)) << "no pairs during the search";
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 1; }, 180000)) << "no setover";
    const QStringList call = *m_log.Last("setroundtrips");
    ASSERT_EQ(call.size(), 3);
    EXPECT_TRUE(call[2].endsWith(QStringLiteral("_ROUNDTRIP.html"))) << call[2].toStdString();

    // Two legs and the pairs, the pairs last.
    EXPECT_EQ(Eval(QStringLiteral("Array.prototype.map.call(document.querySelectorAll('#dateTabs .date-tab'),"
                                  "  function (t) { return t.id || 'date'; }).join(',')"))
                  .toString(),
        QStringLiteral("date,date,roundTripTab"));
    EXPECT_EQ(ShownPairs(), -1) << "the outbound's pages come first";
    Click("roundTripTab");
    ASSERT_TRUE(WaitFor([&] { return ShownPairs() > 0; }, 20000)) << "the pairs frame shows no pairs";
    EXPECT_TRUE(
        Eval(QStringLiteral("document.querySelectorAll('#frameBox iframe:not([hidden])').length === 1")).toBool())
        << "only the pairs are shown";
    EXPECT_EQ(ShownPairs(), std::min(50, InPairs(QStringLiteral("d.querySelectorAll('tr.pair').length")).toInt()));

    // By total; the cheapest marked; each leg books at its own site.
    EXPECT_TRUE(InPairs(
        QStringLiteral(
            "(function () { var t = Array.prototype.map.call(d.querySelectorAll('tr.pair:not(.filtered) td.total'),"
            "  function (c) { return +c.getAttribute('data-text'); });"
            "  return t.every(function (v, i) { return !i || t[i - 1] <= v; }); })()"))
                    .toBool());
    EXPECT_TRUE(InPairs(QStringLiteral("d.querySelector('tr.pair').classList.contains('cheapest')")).toBool());
    EXPECT_TRUE(InPairs(QStringLiteral("Array.prototype.every.call(d.querySelectorAll('tr.pair'), function (r) {"
                                       "  var a = r.querySelectorAll('a.tdjg[href*=\"goair.php\"]');"
                                       "  return a.length === 2 && a[0].href !== a[1].href; })"))
                    .toBool());
    SaveShot(m_window.get(), "round-trip-tab.png");

    // The filters keep only the pairs that qualify.
    InPairs(QStringLiteral("d.getElementById('sameAirline').click()"));
    ASSERT_TRUE(WaitFor([&] { return ShownPairs() > 0; }, 5000));
    EXPECT_EQ(ShownPairs(QStringLiteral(":not([data-same-airline=\"1\"])")), 0);
    InPairs(QStringLiteral("d.getElementById('sameAirport').click()"));
    EXPECT_EQ(ShownPairs(QStringLiteral(":not([data-same-airline=\"1\"][data-same-airport=\"1\"])")), 0);
    EXPECT_EQ(ShownPairs() == 0, InPairs(QStringLiteral("!d.getElementById('pairsEmpty').hidden")).toBool())
        << "an empty view says so";
    InPairs(QStringLiteral("d.getElementById('sameAirport').click()"));
    SaveShot(m_window.get(), "round-trip-same-airline.png");
    InPairs(QStringLiteral("d.getElementById('sameAirline').click()"));
    m_window->resize(1600, 1000);
    WaitFor([&] { return Eval(QStringLiteral("window.innerWidth")).toInt() > 1500; }, 5000);
    SaveShot(m_window.get(), "round-trip-tab-1600.png");

    // A leg's tab shows its own pages again, the pairs put away.
    Eval(QStringLiteral("document.querySelector('#dateTabs .date-tab').click(); true"));
    EXPECT_EQ(ShownPairs(), -1);
    EXPECT_FALSE(Eval(QStringLiteral("document.body.classList.contains('roundtrip-shown')")).toBool());
    // A one-way search has no pairs tab.
    Click("roundTrip");
    Click("ButtonSearch");
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 2; }, 180000)) << "no setover";
    EXPECT_FALSE(Eval(QStringLiteral("!!document.getElementById('roundTripTab')")).toBool());
    EXPECT_TRUE(m_desktop.boxes.empty()) << m_desktop.boxes.front().text.toStdString();
}
