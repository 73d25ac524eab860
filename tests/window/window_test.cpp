// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a real display (Xvfb when there is none): its page and
// bridge, a search clicked through the page against the simulator, the keys it
// keeps from the page, stop and close, the update check, the companion and the
// timetable dialog.
#include "history/price_history.h"
#include "shell/app_startup.h"
#include "shell/qt/airline_static_dlg.h"
#include "shell/qt/farewise_window.h"
#include "shell/qt/qt_text.h"
#include "shell/qt/site_clock.h"
#include "shell/qt/verify_window.h"
#include "shell/qt/web_page.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <filesystem>

// The bridge script and the splash page as byte arrays with their sizes, linked into the test
// program; the WindowResources test turns them into text through EmbeddedText and checks what they
// hold.
extern const unsigned char* const farewise_bridge_script_data;
extern const std::size_t farewise_bridge_script_size;
extern const unsigned char* const farewise_splash_page_data;
extern const std::size_t farewise_splash_page_size;

namespace {

// Fixture for the tests that start the window without a simulator of their own. It points the home
// site at a local address where nothing answers, so any update check the window makes at start
// fails quietly instead of reaching out.
class WindowTest : public WindowFixture {
protected:
    // The reset runs first so that settings left by an earlier test do not carry over. A Simulator
    // built later in a test body resets the settings again and applies its own manifest, which
    // replaces this home site with the simulator's.
    WindowTest()
    {
        // Nothing real is asked for updates unless a test starts a simulator.
        Settings::Instance().ResetToDefaults();
        // Set reports whether the value was accepted; EXPECT_TRUE catches an address the settings
        // refuse. UpdateTest reuses this same address as the unreachable case once its simulators
        // are gone.
        EXPECT_TRUE(Settings::Instance().Set("home_site", "http://127.0.0.1:9"));
    }
};

} // namespace

// MainWindowRect centres a 990x690 window on the available area and shrinks it to that area when
// the area is smaller. Worked case: on 1280x800 the left is (1280-990)/2 = 145 and the top is
// (800-690)/2 = 55; on 1024x740 these are 17 and 25. For the second screen the same offsets are
// added to its origin: 1920+145 = 2065 and 30+55 = 85.
TEST(WindowPlacement, CentredOnTheAvailableAreaAndNeverLarger)
{
    struct Case {
        QRect screen;
        QRect at;
    };
    // The last three cases fit the window to the screen exactly: 800x600 and 640x400 are both
    // smaller than 990x690, and 990x690 leaves no margin, so the rectangle equals the screen.
    const Case cases[] = {
        { QRect(0, 0, 1280, 800), QRect(145, 55, 990, 690) }, { QRect(0, 0, 1024, 740), QRect(17, 25, 990, 690) },
        { QRect(0, 0, 800, 600), QRect(0, 0, 800, 600) }, { QRect(0, 0, 990, 690), QRect(0, 0, 990, 690) },
        { QRect(1920, 30, 1280, 800), QRect(2065, 85, 990, 690) }, // a second screen below a panel
        { QRect(0, 0, 640, 400), QRect(0, 0, 640, 400) }, // 1280x800 at scale factor 2
    };
    // The screen size is streamed into the failure message so a failing case can be told from the
    // others.
    for (const Case& c : cases)
        EXPECT_EQ(CFarewiseWindow::MainWindowRect(c.screen), c.at) << c.screen.width() << "x" << c.screen.height();
}

// RestoredWindowRect takes the saved place and keeps it inside the screen. A rectangle hanging off
// the right and bottom is pulled back by its own size: 1280-800 = 480 and 800-600 = 200. One off
// the left and top moves to 0,0. One larger than the screen is cut to the screen. An empty one
// falls back to the centred default of 145,55.
TEST(WindowPlacement, SavedPlaceIsClampedToTheScreen)
{
    const QRect screen(0, 0, 1280, 800);
    struct Case {
        const char* what;
        QRect saved;
        QRect at;
    };
    // The "smaller than the least size" case keeps its position and grows to 520x260, the same
    // minimum the window reports for itself in the search test.
    const Case cases[] = {
        { "kept as it was", QRect(100, 50, 1000, 600), QRect(100, 50, 1000, 600) },
        { "none saved", QRect(), QRect(145, 55, 990, 690) },
        { "off the right and bottom", QRect(1200, 700, 800, 600), QRect(480, 200, 800, 600) },
        { "off the left and top", QRect(-500, -300, 800, 600), QRect(0, 0, 800, 600) },
        { "larger than the screen", QRect(0, 0, 2560, 1600), QRect(0, 0, 1280, 800) },
        { "smaller than the least size", QRect(10, 10, 100, 80), QRect(10, 10, 520, 260) },
    };
    // Each case streams its description, so a failure names which rule broke.
    for (const Case& c : cases)
        EXPECT_EQ(CFarewiseWindow::RestoredWindowRect(c.saved, screen), c.at) << c.what;
    // A small screen (800x600 at scale 2) takes even the least size down.
    EXPECT_EQ(CFarewiseWindow::RestoredWindowRect(QRect(0, 0, 990, 690), QRect(0, 0, 400, 300)), QRect(0, 0, 400, 300));
}

// CWebPage calls named functions in a bound page. Before a page is bound the call fails at once
// with a fixed error. After binding, arguments must arrive as data whatever characters they hold,
// a missing function must give a false answer with an error naming it, and a thrown exception must
// put its message into m_strError.
TEST(ScriptBridge, ReportsCallsBeforeBindingAndMissingFunctions)
{
    CWebPage bridge;
    // With no page bound, CallJScript returns false synchronously and no callback is involved.
    EXPECT_FALSE(bridge.CallJScript("setall", "a", "b", ""));
    EXPECT_EQ(bridge.m_strError, "JSCall Error:\nCannot GetScript");

    QWebEnginePage page;
    bool loaded = false;
    QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool) { loaded = true; });
    // A bare page with two functions: rec stores its arguments in window.got, boom throws. Binding
    // waits for loadFinished so that the functions already exist when called.
    page.setHtml(QStringLiteral("<script>function rec(){ window.got = Array.prototype.slice.call(arguments); }"
                                "function boom(){ throw new Error('kaput'); }</script>"));
    ASSERT_TRUE(WaitFor([&] { return loaded; }, 20000));
    // Bind attaches the bridge to this page; every later call in the test goes through it.
    bridge.Bind(&page);

    // Arguments arrive as text, in order, whatever they hold: Chinese, quotes,
    // a closing script tag, something that would run if pasted into code.
    const std::vector<std::string> args = { "北京,上海", "a'b\"c\\d</script>", "');window.hacked=1;('", "" };
    // Counts answers from the callbacks so each call can be awaited on its own: the first waits
    // for 1, the next for 2, then 3.
    int answered = 0;
    bool ok = false;
    // The vector form sends all four arguments. The immediate return only says the call was sent;
    // the result comes later through the callback, which is why the test waits on `answered`.
    ASSERT_TRUE(bridge.CallJScript("rec", args, [&](bool r) {
        ok = r;
        ++answered;
    }));
    ASSERT_TRUE(WaitFor([&] { return answered == 1; }, 10000));
    EXPECT_TRUE(ok);
    // rec copied its arguments into window.got as an array, read back here as a QVariantList.
    const QVariantList got = Evaluate(&page, QStringLiteral("window.got")).toList();
    ASSERT_EQ(got.size(), 4);
    EXPECT_EQ(got[0].toString(), QStringLiteral("北京,上海"));
    EXPECT_EQ(got[1].toString(), QStringLiteral("a'b\"c\\d</script>"));
    EXPECT_EQ(got[2].toString(), QStringLiteral("');window.hacked=1;('"));
    // The empty string arrives as an empty string, not as a missing argument: the list size stays
    // 4.
    EXPECT_EQ(got[3].toString(), QString());
    // The third argument would close a quoted string and set window.hacked if it were spliced into
    // script text; the flag staying unset shows it was passed as a value.
    EXPECT_FALSE(Evaluate(&page, QStringLiteral("!!window.hacked")).toBool());

    // setnothing is not defined on the page, so the callback answers false and the error text
    // names the function.
    bridge.CallJScript("setnothing", "x", [&](bool r) {
        ok = r;
        ++answered;
    });
    ASSERT_TRUE(WaitFor([&] { return answered == 2; }, 10000));
    EXPECT_FALSE(ok);
    // rfind with position 0 can only match at the start, so comparing it to 0 checks that the
    // error begins with the prefix.
    EXPECT_EQ(bridge.m_strError.rfind("JSCall Error:\n", 0), 0u);
    EXPECT_NE(bridge.m_strError.find("setnothing"), std::string::npos) << bridge.m_strError;

    // boom throws; the thrown message, "kaput", must reach m_strError, so a page's own failure can
    // be told apart from a missing function.
    bridge.CallJScript("boom", std::vector<std::string> {}, [&](bool r) {
        ok = r;
        ++answered;
    });
    ASSERT_TRUE(WaitFor([&] { return answered == 3; }, 10000));
    EXPECT_FALSE(ok);
    EXPECT_NE(bridge.m_strError.find("kaput"), std::string::npos) << bridge.m_strError;
}

// One whole search clicked through the page against the simulator: the form value the window reads
// back, the calls it makes into the page in order, the date tabs, the result frames and the result
// files on disk.
TEST_F(WindowTest, SearchClickedInThePageFillsItsTabs)
{
    Simulator sites;
    ASSERT_TRUE(sites.Ready());
    StartWindow();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("云翼宝-实时搜索航空公司官方网站"));
    // 990x690 and the 520x260 minimum are the same numbers the placement tests expect from
    // MainWindowRect and RestoredWindowRect.
    EXPECT_EQ(m_window->size(), QSize(990, 690));
    EXPECT_EQ(m_window->minimumSize(), QSize(520, 260));
    // The window's position is the top-left of the rectangle MainWindowRect gives for the
    // available area of the screen it ended up on.
    EXPECT_EQ(m_window->pos(), CFarewiseWindow::MainWindowRect(m_window->screen()->availableGeometry()).topLeft());
    SaveShot(m_window.get(), "window-start.png");

    // Three days, a few sites: 北京 -> 上海, the page's own defaults.
    Eval(QStringLiteral("document.querySelector('input[name=extraDays][value=\"2\"]').click();"
                        "document.querySelector('input[name=siteMode][value=pick]').click();"
                        "document.querySelectorAll('#sitePicker input').forEach(function (b) {"
                        "  if (['春秋航空','东方航空','携程'].indexOf(b.value) < 0) b.click(); }); true"));
    // Each site box whose value is not in the list is clicked; the form check below expects
    // exactly the three named sites to be left chosen, in this order.
    Click("ButtonSearch");
    // setover is the call into the page that ends a search; up to three minutes are allowed for
    // all sites of three dates.
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 1; }, 180000)) << "no setover";

    // GetElementValue returns GBK text, so failure messages convert it with Utf8FromGbk. The form
    // begins with both cities and their codes and carries the chosen sites joined with '&'.
    const std::string form = m_window->GetElementValue("TicketInputInfo");
    EXPECT_EQ(form.rfind("北京,上海,PEK,SHA,", 0), 0u) << Utf8FromGbk(form);
    EXPECT_NE(form.find(",FALSE,TRUE,FALSE,,春秋航空&东方航空&携程&,"), std::string::npos) << Utf8FromGbk(form);
    // Last returns null when a call never happened; the ASSERT stops the test before the pointer
    // is dereferenced.
    ASSERT_NE(m_log.Last("setviewcompanys"), nullptr);
    EXPECT_EQ(m_log.Last("setviewcompanys")->at(0), QStringLiteral("春秋航空&东方航空&携程&"));
    EXPECT_GE(m_log.Count("setall"), 3);
    const QStringList over = *m_log.Last("setover");
    // The first argument of the last setover call must hold three '|' separators, that is four
    // fields.
    EXPECT_EQ(over[0].count(QLatin1Char('|')), 3) << over[0].toStdString();
    // IsSearching is false once setover has arrived.
    EXPECT_FALSE(m_window->Controller().IsSearching());

    // The page lists the three dates and the frames show offers.
    EXPECT_EQ(Eval(QStringLiteral("document.querySelectorAll('#dateTabs .date-tab').length")).toInt(), 3);
    // Counts table rows in the visible result frame; -1 means no visible frame or a frame whose
    // document is not reachable, which keeps the WaitFor polling.
    const QString rows = QStringLiteral(
        "(function () { var f = document.querySelector('#frameBox iframe:not([hidden])');"
        "  return f && f.contentDocument ? f.contentDocument.querySelectorAll('tbody tr').length : -1; })()");
    EXPECT_TRUE(WaitFor([&] { return Eval(rows).toInt() > 0; }, 20000)) << "the airline frame shows no rows";
    SaveShot(m_window.get(), "window-after-search.png");
    // Three pages for each of three dates, in the program folder whose name is not ASCII.
    EXPECT_EQ(QDir(m_app.File(QStringLiteral("data/ticketinfo"))).entryList({ QStringLiteral("*.html") }).size(), 9);
    // kindAgent switches the visible frame to the agents' page, and the same row query is polled
    // again on it.
    Eval(QStringLiteral("document.getElementById('kindAgent').click(); true"));
    EXPECT_TRUE(WaitFor([&] { return Eval(rows).toInt() > 0; }, 20000)) << "the agent frame shows no rows";
    SaveShot(m_window.get(), "window-agent-tab.png");
    // The streamed text is evaluated only when the check fails, that is when boxes is not empty,
    // so front() always has an element to read.
    EXPECT_TRUE(m_desktop.boxes.empty()) << m_desktop.boxes.front().text.toStdString();
}

// Setting the arrival city to the departure city must make the window refuse the search with a
// message box and never start one.
TEST_F(WindowTest, RefusedFormShowsTheMessage)
{
    StartWindow();
    // The blur event lets the page take the value as if typed by hand; setting .value alone fires
    // no event.
    Eval(QStringLiteral("document.getElementById('toCity').value = '北京';"
                        "document.getElementById('toCity').dispatchEvent(new Event('blur')); true"));
    Click("ButtonSearch");
    ASSERT_TRUE(WaitFor([&] { return !m_desktop.boxes.empty(); }, 10000));
    EXPECT_EQ(m_desktop.boxes[0].text, QStringLiteral("出发城市和到达城市不能相同!"));
    // No setviewcompanys call means the refusal came before any search started.
    EXPECT_EQ(m_log.Count("setviewcompanys"), 0);
}

// Backspace is checked in three fields: the two city fields must lose their last character and an
// added field must keep its text.
TEST_F(WindowTest, BackspaceReachesOnlyTheCityFields)
{
    StartWindow();
    // The focus proxy is the widget that receives the view's key events, so the key events are
    // sent there.
    QWidget* target = m_window->View()->focusProxy();
    ASSERT_NE(target, nullptr);
    m_window->activateWindow();
    target->setFocus();
    // An input outside the form, with known text, to contrast with the city fields.
    Eval(QStringLiteral("var o = document.createElement('input'); o.id = 'other'; o.value = 'abc';"
                        "document.body.appendChild(o); true"));
    // Focuses a field with the caret at its end, waits until the window itself reports that field
    // as focused, sends one Backspace, gives the page 300 ms plus an event pass to apply it, and
    // returns the field's value.
    auto backspaceIn = [&](const char* id) {
        Eval(QStringLiteral("var e = document.getElementById('%1'); e.focus();"
                            "e.setSelectionRange(e.value.length, e.value.length); true")
                 .arg(QLatin1String(id)));
        EXPECT_TRUE(WaitFor([&] { return m_window->FocusedElementId() == QLatin1String(id); }, 10000)) << id;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        QApplication::sendEvent(target, &release);
        QThread::msleep(300);
        QCoreApplication::processEvents();
        return Eval(QStringLiteral("document.getElementById('%1').value").arg(QLatin1String(id))).toString();
    };
    // WaitFor calls backspaceIn again on each poll, so every retry sends another Backspace; the
    // loop stops at the first value of one character.
    EXPECT_TRUE(WaitFor([&] { return backspaceIn("fromCity") == QStringLiteral("北"); }, 5000));
    // A single call here, not a WaitFor: "abc" must survive the key.
    EXPECT_EQ(backspaceIn("other"), QStringLiteral("abc"));
    EXPECT_TRUE(WaitFor([&] { return backspaceIn("toCity") == QStringLiteral("上"); }, 5000));
}

// A stopped search and a closed window must both end the search without any further calls into the
// page and without a setover.
TEST_F(WindowTest, StopAndCloseEndTheSearchSilently)
{
    // Every site answers slowly, so the search is still running when stopped.
    Simulator sites({ QStringLiteral("--latency"), QStringLiteral("all=4000") });
    // With every answer delayed four seconds, the search is still running when Stop is clicked.
    ASSERT_TRUE(sites.Ready());
    StartWindow();
    Eval(QStringLiteral("document.querySelector('input[name=siteMode][value=all]').click(); true"));
    Click("ButtonSearch");
    // The first setall shows the search is under way before it is stopped.
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setall") >= 1; }, 60000));
    SaveShot(m_window.get(), "window-during-search.png");
    Click("ButtonStop");
    ASSERT_TRUE(WaitFor([&] { return !m_window->Controller().IsSearching(); }, 10000));
    // The log size at the moment of the stop; six seconds is longer than the four-second delay, so
    // a late answer would have reached the page by then.
    const size_t calls = m_log.calls.size();
    WaitFor([] { return false; }, 6000);
    EXPECT_EQ(m_log.calls.size(), calls) << "a call after the stop: " << m_log.calls.back().first.toStdString();
    // After the stop the controller keeps no started searches.
    EXPECT_TRUE(m_window->Controller().StartedSearches().empty());

    // A new search, then the close box: every worker stops, nothing more arrives.
    Click("ButtonSearch");
    // The second setviewcompanys shows the new search has begun before the window is closed.
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setviewcompanys") == 2; }, 10000));
    m_window->close();
    EXPECT_FALSE(m_window->isVisible());
    const size_t afterClose = m_log.calls.size();
    WaitFor([] { return false; }, 6000);
    // No call arrives in the six seconds after the close, and setover never arrived in either
    // search.
    EXPECT_EQ(m_log.calls.size(), afterClose);
    EXPECT_EQ(m_log.Count("setover"), 0);
}

// Five sites each end differently in the simulator; each gets a chip showing how it ended, and
// failed ones get a retry button that asks that one site again.
TEST_F(WindowTest, ChipsShowHowEachSiteEndedAndRetryAsksAgain)
{
    // One site hung, one at HTTP 500, one resetting, one sending garbage; the
    // agent answers.
    Simulator sites({ QStringLiteral("--hang"), QStringLiteral("海南航空"), QStringLiteral("--status"),
        QStringLiteral("吉祥航空=500"), QStringLiteral("--reset"), QStringLiteral("东方航空"),
        QStringLiteral("--garbage"), QStringLiteral("春秋航空") });
    ASSERT_TRUE(sites.Ready());
    StartWindow();
    Eval(QStringLiteral(
        "document.querySelector('input[name=siteMode][value=pick]').click();"
        "document.querySelectorAll('#sitePicker input').forEach(function (b) {"
        "  if (['春秋航空','吉祥航空','东方航空','海南航空','携程'].indexOf(b.value) < 0) b.click(); }); true"));
    Click("ButtonSearch");
    // The hung site is given up after its 30 seconds.
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 1; }, 120000)) << "no setover";
    // One setsiteoutcome call for each of the five picked sites.
    EXPECT_EQ(m_log.Count("setsiteoutcome"), 5);

    // Finds the first chip whose text holds the site's name and returns its class, reason, title
    // and whether the retry button shows, joined with '|'. An empty reason still gives four
    // fields, since split keeps empty parts.
    const QString chip = QStringLiteral(
        "(function (site) { var c = Array.prototype.filter.call(document.querySelectorAll('#siteChips .chip'),"
        "  function (e) { return e.textContent.indexOf(site) >= 0; })[0];"
        "  return [c.className, c.querySelector('.why').textContent, c.title,"
        "          c.querySelector('.retry').hidden ? 'no retry' : 'retry'].join('|'); })('%1')");
    struct Case {
        QString site, cls, why, hover, retry;
    };
    const Case cases[] = {
        { QStringLiteral("海南航空"), QStringLiteral("chip timedout"), QStringLiteral("超时"), QStringLiteral("超时"),
            QStringLiteral("retry") },
        { QStringLiteral("吉祥航空"), QStringLiteral("chip failed"), QStringLiteral("网站出错（HTTP 500）"),
            QStringLiteral("失败：网站出错（HTTP 500）"), QStringLiteral("retry") },
        { QStringLiteral("东方航空"), QStringLiteral("chip failed"), QStringLiteral("连接被重置"),
            QStringLiteral("失败：连接被重置"), QStringLiteral("retry") },
        { QStringLiteral("春秋航空"), QStringLiteral("chip failed"), QStringLiteral("应答无法识别"),
            QStringLiteral("失败：应答无法识别"), QStringLiteral("retry") },
        { QStringLiteral("携程"), QStringLiteral("chip found"), QString(), QStringLiteral("个报价"),
            QStringLiteral("no retry") },
    };
    // The title is only checked to contain the expected text: the found chip's title holds a count
    // before "个报价", which differs from run to run.
    for (const Case& c : cases) {
        const QStringList got = Eval(chip.arg(c.site)).toString().split(QLatin1Char('|'));
        ASSERT_EQ(got.size(), 4) << c.site.toStdString();
        EXPECT_EQ(got[0], c.cls) << c.site.toStdString();
        EXPECT_EQ(got[1], c.why) << c.site.toStdString();
        EXPECT_TRUE(got[2].contains(c.hover)) << c.site.toStdString() << ": " << got[2].toStdString();
        EXPECT_EQ(got[3], c.retry) << c.site.toStdString();
    }
    SaveShot(m_window.get(), "window-site-outcomes.png");

    // "重试" asks that one site again; it is still at HTTP 500.
    const int outcomesBefore = m_log.Count("setsiteoutcome");
    // The same chip script with a click on the retry button inserted before it returns; replace
    // edits the copy that arg returned, not the shared script.
    Eval(chip.arg(QStringLiteral("吉祥航空"))
             .replace(QStringLiteral("return ["), QStringLiteral("c.querySelector('.retry').click(); return [")));
    // A retry ends with its own setover, hence the count of two.
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 2; }, 60000)) << "the retry never ended";
    EXPECT_EQ(m_log.Count("setsiteoutcome"), outcomesBefore + 1);
    const QStringList* again = m_log.Last("setsiteoutcome");
    ASSERT_NE(again, nullptr);
    // Arguments of setsiteoutcome as the test reads them: index 1 the site, 2 its state, 5 the
    // detail.
    EXPECT_EQ(again->at(1), QStringLiteral("吉祥航空"));
    EXPECT_EQ(again->at(2), QStringLiteral("failed"));
    EXPECT_EQ(again->at(5), QStringLiteral("HTTP 500"));
    EXPECT_FALSE(m_window->Controller().IsSearching());
    EXPECT_TRUE(Eval(chip.arg(QStringLiteral("吉祥航空")))
                    .toString()
                    .startsWith(QStringLiteral("chip failed|网站出错（HTTP 500）")));
}

// Sites that ask for a check, one read in the browser and one asked
// directly: "去验证" shows the worker's own page in a window of its own, the
// check is passed there by script, the window closes itself and the site's
// offers arrive. A window closed before passing keeps the site blocked.
TEST_F(WindowTest, ABlockedSitesCheckIsPassedInItsOwnWindow)
{
    // Both sites answer with a check that must be passed before they give offers.
    Simulator sites({ QStringLiteral("--challenge"), QStringLiteral("东方航空"), QStringLiteral("--challenge"),
        QStringLiteral("南方航空") });
    ASSERT_TRUE(sites.Ready());
    StartWindow();
    Eval(QStringLiteral("document.querySelector('input[name=siteMode][value=pick]').click();"
                        "document.querySelectorAll('#sitePicker input').forEach(function (b) {"
                        "  if (['南方航空','东方航空','携程'].indexOf(b.value) < 0) b.click(); }); true"));
    Click("ButtonSearch");
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 1; }, 120000)) << "no setover";

    const QString chip = QStringLiteral(
        "(function (site) { var c = Array.prototype.filter.call(document.querySelectorAll('#siteChips .chip'),"
        "  function (e) { return e.textContent.indexOf(site) >= 0; })[0];"
        "  return [c.className, c.querySelector('.why').textContent, c.title,"
        "          c.querySelector('.verify').hidden ? 'no verify' : 'verify'].join('|'); })('%1')");
    // Each blocked site shows the blocked chip with its verify button.
    for (const char* site : { "东方航空", "南方航空" }) {
        // The loop's names are GBK char literals, so they are turned into QString with
        // QStringFromGbk before going into the script.
        const QStringList got = Eval(chip.arg(QStringFromGbk(site))).toString().split(QLatin1Char('|'));
        ASSERT_EQ(got.size(), 4) << site;
        EXPECT_EQ(got[0], QStringLiteral("chip blocked")) << site;
        EXPECT_EQ(got[1], QStringLiteral("需验证")) << site;
        EXPECT_TRUE(got[2].contains(QStringLiteral("需验证"))) << got[2].toStdString();
        EXPECT_EQ(got[3], QStringLiteral("verify")) << site;
    }
    EXPECT_TRUE(Eval(chip.arg(QStringLiteral("携程"))).toString().startsWith(QStringLiteral("chip found|")));
    SaveShot(m_window.get(), "window-blocked-chip.png");

    // The text of the page's captcha element, or empty while that element is not there yet.
    const QString shown = QStringLiteral("(function () { var c = document.getElementById('captcha');"
                                         "  return c ? c.textContent : ''; })()");
    // Clicks a site's verify button, waits for the window's check window and then for its captcha
    // text. A QPointer is used because the check window deletes itself; null is returned on either
    // time-out.
    auto openCheck = [&](const QString& site) -> QPointer<CVerifyWindow> {
        Eval(chip.arg(site).replace(
            QStringLiteral("return ["), QStringLiteral("c.querySelector('.verify').click(); return [")));
        if (!WaitFor([&] { return m_window->VerifyWindow() != nullptr; }, 20000))
            return nullptr;
        QPointer<CVerifyWindow> check = m_window->VerifyWindow();
        if (!WaitFor(
                [&] { return !check.isNull() && !Evaluate(check->View()->page(), shown).toString().isEmpty(); }, 30000))
            return nullptr;
        return check;
    };
    // The state of a site in the first started search, to check that a failed or abandoned check
    // leaves it Blocked.
    const auto outcomeOf = [&](const char* site) {
        return m_window->Controller().StartedSearches().front()->SiteOutcome(site)->m_nState;
    };

    // Closed without passing: still blocked, and the check can be opened again.
    QPointer<CVerifyWindow> check = openCheck(QStringLiteral("南方航空"));
    ASSERT_FALSE(check.isNull()) << "no check shown for 南方航空";
    check->close();
    EXPECT_TRUE(WaitFor([&] { return check.isNull(); }, 5000));
    EXPECT_EQ(outcomeOf("南方航空"), SiteState::Blocked);
    EXPECT_EQ(m_log.Count("setover"), 1);

    // setover calls expected so far; each passed check adds one.
    int searches = 1;
    for (const char* site : { "东方航空", "南方航空" }) {
        SCOPED_TRACE(site);
        check = openCheck(QStringFromGbk(site));
        ASSERT_FALSE(check.isNull()) << "no check shown";
        QWebEnginePage* page = check->View()->page();
        EXPECT_TRUE(check->isVisible());
        EXPECT_TRUE(check->windowTitle().contains(QStringFromGbk(site)));
        EXPECT_GE(check->width(), 800);
        EXPECT_GE(check->height(), 600);
        // The first site's screenshots are named "browser" and the second's "direct", following
        // the loop order.
        SaveShot(
            check, (std::string("verify-window-") + (searches == 1 ? "browser" : "direct") + "-check.png").c_str());

        // A wrong code shows the check again; the window stays.
        Evaluate(page,
            QStringLiteral("document.getElementById('code').value = '0000';"
                           "document.getElementById('verifyForm').submit(); true"));
        ASSERT_TRUE(WaitFor(
            [&] {
                return Evaluate(page, QStringLiteral("document.body.textContent.indexOf('验证码错误') >= 0")).toBool();
            },
            30000));
        EXPECT_FALSE(check.isNull());
        EXPECT_EQ(outcomeOf(site), SiteState::Blocked);

        // Copies the captcha's own text into the code field, which passes the check.
        Evaluate(page,
            QStringLiteral("document.getElementById('code').value ="
                           "  document.getElementById('captcha').textContent; true"));
        SaveShot(
            check, (std::string("verify-window-") + (searches == 1 ? "browser" : "direct") + "-typed.png").c_str());
        Evaluate(page, QStringLiteral("document.getElementById('verifyForm').submit(); true"));
        // The check window closes itself once passed; the QPointer turning null shows it was
        // deleted.
        ASSERT_TRUE(WaitFor([&] { return check.isNull(); }, 30000)) << "the window stayed after the check";
        ++searches;
        // Passing the check asks the site again, which ends with one more setover.
        ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == searches; }, 60000)) << "not asked again";
        const QStringList* after = m_log.Last("setsiteoutcome");
        ASSERT_NE(after, nullptr);
        EXPECT_EQ(after->at(1), QStringFromGbk(site));
        // The last outcome must be this site with offers and a positive count.
        EXPECT_EQ(after->at(2), QStringLiteral("offers"));
        EXPECT_GT(after->at(3).toInt(), 0);
        EXPECT_TRUE(Eval(chip.arg(QStringFromGbk(site))).toString().startsWith(QStringLiteral("chip found")));
    }
    SaveShot(m_window.get(), "window-offers-after-check.png");
}

// The timetable button checks the two cities and shows a message for each bad pair; a good pair
// opens the timetable dialog, which the test inspects, saves a picture of and closes.
TEST_F(WindowTest, TimetableDialogAndItsChecks)
{
    StartWindow();
    // The dialog runs modally inside the click; the test looks at it from
    // the event loop, without waiting inside a callback.
    int rows = -1;
    // Filled in by the poll below and read once the dialog has closed.
    QString caption;
    bool closed = false;
    QPointer<CAirlineStaticDlg> seen;
    QTimer poll;
    // Every 100 ms, looks for a visible timetable dialog not seen before. The timer also fires
    // inside the dialog's modal loop, which is how the test reaches a dialog opened from within a
    // click.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = m_window->findChild<CAirlineStaticDlg*>();
        // `seen` keeps the handlers from being wired twice to one dialog.
        if (!dialog || dialog == seen || !dialog->isVisible())
            return;
        seen = dialog;
        caption = dialog->windowTitle();
        // Once the dialog's page has loaded it counts its table rows, then 800 ms later grabs a
        // picture and accepts the dialog. `closed` is set before accept so the test sees it as
        // soon as the modal loop returns.
        QObject::connect(dialog, &CAirlineStaticDlg::pageLoaded, dialog, [&, dialog](bool) {
            dialog->View()->page()->runJavaScript(
                QStringLiteral("document.querySelectorAll('tbody tr').length"), [&, dialog](const QVariant& n) {
                    rows = n.toInt();
                    QTimer::singleShot(800, dialog, [&, dialog] {
                        dialog->grab().save(QString::fromUtf8(kArtifacts) + QStringLiteral("/window-timetable.png"));
                        closed = true;
                        dialog->accept();
                    });
                });
        });
    });
    poll.start(100);
    struct Refusal {
        const char16_t* from;
        const char16_t* to;
        const char16_t* message;
    };
    // Three refused pairs: the same city twice, no arrival city, no departure city, each with its
    // own message.
    const Refusal refusals[] = {
        { u"上海", u"上海", u"出发地和目的地不能相同，请检查!" },
        { u"上海", u"", u"请输到达城市!" },
        { u"", u"北京", u"请输入出发城市!" },
    };
    for (const Refusal& r : refusals) {
        // Boxes are cleared for each pair so boxes[0] is that pair's message.
        m_desktop.boxes.clear();
        Eval(QStringLiteral("document.getElementById('fromCity').value = '%1';"
                            "document.getElementById('toCity').value = '%2'; true")
                 .arg(QString::fromUtf16(r.from), QString::fromUtf16(r.to)));
        Click("ButtonStatic");
        // Waits for either outcome; a dialog that opened for a bad pair fails the next line with
        // the form that opened it.
        ASSERT_TRUE(WaitFor([&] { return !m_desktop.boxes.empty() || closed; }, 10000));
        ASSERT_FALSE(closed) << "the dialog opened for " << Utf8FromGbk(m_window->GetElementValue("StaticInputInfo"));
        EXPECT_EQ(m_desktop.boxes[0].text, QString::fromUtf16(r.message));
    }

    // A valid pair: this time the dialog opens and the poll closes it.
    Eval(QStringLiteral("document.getElementById('fromCity').value = '上海';"
                        "document.getElementById('toCity').value = '北京'; true"));
    Click("ButtonStatic");
    EXPECT_TRUE(WaitFor([&] { return closed; }, 30000));
    EXPECT_EQ(caption, QStringLiteral("航班时刻表"));
    EXPECT_GT(rows, 10);
    // The timetable page is written into data/ticketinfo of the program folder.
    const QString page = QString::fromStdString(m_app.Path()) + QStringLiteral("/data/ticketinfo/ticketstatic.html");
    EXPECT_TRUE(QFile::exists(page));
}

namespace {

// "¥700": the yen sign has no place in the GBK the tests are compiled for.
QString Yuan(int n) { return QChar(0xA5) + QString::number(n); }

// Stores one earlier search of PEK-SHA: the airline's and the agent's lowest
// fares, or only failed sites when both are 0.
void StoreEarlierSearch(CPriceHistory& history, const QDate& date, int64_t at, int air, int agent)
{
    // One search of 北京 to 上海 for the given date, naming the two sites it asked.
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", date.toString(Qt::ISODate).toStdString(), "东方航空&携程&");
    // AddSearch returns the search's id, which the answers and MarkComplete refer to.
    const int64_t id = history.AddSearch(record, at);
    CTicketInfo offer;
    offer.m_strFlightNo = "MU5101";
    offer.m_strCompany = "东方航空";
    offer.m_strPrice = std::to_string(air);
    // Builds an outcome holding only its state.
    const auto ended = [](SiteState state) {
        CSiteOutcome outcome;
        outcome.m_nState = state;
        return outcome;
    };
    // A fare of 0 stores the airline as Failed with no offers; otherwise as Offers with one offer
    // at that price.
    history.AddAnswer(id, "东方航空", ended(air ? SiteState::Offers : SiteState::Failed),
        air ? std::vector<CTicketInfo> { offer } : std::vector<CTicketInfo> {}, at);
    // The offer is changed only after the first answer; the vector built from the braces holds its
    // own copy, so the airline's stored offer keeps its own price.
    offer.m_strAgent = "携程";
    offer.m_strPrice = std::to_string(agent);
    // The agent's fare of 0 stores a timed-out site with no offers.
    history.AddAnswer(id, "携程", ended(agent ? SiteState::Offers : SiteState::TimedOut),
        agent ? std::vector<CTicketInfo> { offer } : std::vector<CTicketInfo> {}, at);
    history.MarkComplete(id); // every site of that search ended
}

} // namespace

// The price calendar shows nine days around the searched ones from the stored history, the graph
// shows the open tab's median, a searched day opens its tab, offers are exported as CSV and JSON,
// and another day starts a new search.
TEST_F(WindowTest, PriceCalendarGraphAndExport)
{
    Simulator sites;
    ASSERT_TRUE(sites.Ready());
    QTemporaryDir data;
    EXPECT_TRUE(
        Settings::Instance().Set("history.path", data.filePath(QStringLiteral("history.sqlite")).toStdString()));
    // The searched day is a week ahead; the other stored dates are placed relative to it.
    const QDate day = QDate::currentDate().addDays(7);
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    {
        CPriceHistory history;
        std::string notice;
        ASSERT_TRUE(history.Open(Setting("history.path"), now, &notice)) << notice;
        // Two searches of the same day, 26 and 5 hours ago; these are the earlier searches the
        // graph shows for this date.
        StoreEarlierSearch(history, day, now - 26 * 3600, 1500, 1450);
        StoreEarlierSearch(history, day, now - 5 * 3600, 1300, 1250);
        // Two days before: 700 and 690, three hours and a minute ago, which the calendar shows as
        // "3 小时前".
        StoreEarlierSearch(history, day.addDays(-2), now - 3 * 3600 - 60, 700, 690);
        // The day before: both sites failed, which the calendar must not show as a fare.
        StoreEarlierSearch(history, day.addDays(-1), now - 3600, 0, 0);
        // Four days after, 30 hours ago: the airline at 1200 and the agent timed out.
        StoreEarlierSearch(history, day.addDays(4), now - 30 * 3600, 1200, 0);
    }
    StartWindow();
    const QString iso = day.toString(Qt::ISODate);
    // setDate with true fires the field's change handlers. "+2" days searches day, day+1 and
    // day+2.
    Eval(QStringLiteral("document.getElementById('depDate')._flatpickr.setDate('%1', true);"
                        "document.querySelector('input[name=extraDays][value=\"2\"]').click();"
                        "document.querySelector('input[name=siteMode][value=pick]').click();"
                        "document.querySelectorAll('#sitePicker input').forEach(function (b) {"
                        "  if (['东方航空','中国国航','携程'].indexOf(b.value) < 0) b.click(); }); true")
             .arg(iso));
    Click("ButtonSearch");
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 1; }, 180000)) << "no setover";

    // Nine days: the three searched, and three before and after from the history.
    const QString cells = QStringLiteral(
        "JSON.stringify(Array.prototype.map.call(document.querySelectorAll('#priceCalendar .cal-day'), function (b) {"
        "  return [b.getAttribute('data-date'), b.querySelector('.cal-air').textContent,"
        "          b.querySelector('.cal-agent').textContent, b.querySelector('.cal-age').textContent,"
        "          b.classList.contains('searched'), b.disabled]; }))");
    // Each entry is one cell: date, airline fare, agent fare, age, whether searched, whether
    // disabled.
    QJsonArray strip;
    ASSERT_TRUE(WaitFor(
        [&] {
            strip = QJsonDocument::fromJson(Eval(cells).toString().toUtf8()).array();
            // The stored history can reach the page after the first cells; the wait holds until
            // the strip has nine cells and index 1 shows ¥700.
            return strip.size() == 9 && strip[1].toArray()[1].toString() == Yuan(700);
        },
        20000))
        << Eval(cells).toString().toStdString();
    // Cell i is the day day-3+i: index 1 is day-2, 2 is day-1, 3 to 5 are the searched days, 7 is
    // day+4.
    auto cell = [&](int i, int field) { return strip.at(i).toArray().at(field); };
    EXPECT_EQ(cell(0, 0).toString(), day.addDays(-3).toString(Qt::ISODate));
    EXPECT_EQ(cell(0, 1).toString(), QStringLiteral("—")); // nothing known
    EXPECT_EQ(cell(1, 2).toString(), QStringLiteral("代理 ") + Yuan(690));
    // Three hours and one minute shows as "3 小时前".
    EXPECT_EQ(cell(1, 3).toString(), QStringLiteral("3 小时前"));
    EXPECT_EQ(cell(2, 1).toString(), QStringLiteral("部分网站未应答")); // only failed sites: not "无报价", not ¥0
    for (int i = 3; i <= 5; ++i) {
        EXPECT_TRUE(cell(i, 4).toBool()) << i; // the searched days, live prices
        EXPECT_TRUE(cell(i, 1).toString().startsWith(QChar(0xA5))) << cell(i, 1).toString().toStdString();
        EXPECT_EQ(cell(i, 3).toString(), QStringLiteral("本次搜索"));
    }
    EXPECT_EQ(cell(7, 1).toString(), Yuan(1200));
    // Thirty hours is shown as "1 天前".
    EXPECT_EQ(cell(7, 3).toString(), QStringLiteral("1 天前"));

    // The graph of the open tab: two earlier searches and this one. The first date to answer opens
    // its tab, and the sites answer the three dates in any order: open the first date's tab.
    Eval(QStringLiteral("Array.prototype.forEach.call(document.querySelectorAll('#dateTabs .date-tab'), function (t) {"
                        "  if (/%1\\.html$/.test(t.getAttribute('data-file'))) t.click(); }); true")
             .arg(iso));
    const QString verdict = QStringLiteral("document.getElementById('priceVerdict').textContent");
    ASSERT_TRUE(WaitFor([&] { return Eval(verdict).toString().contains(QStringLiteral("中位数")); }, 20000))
        << Eval(verdict).toString().toStdString();
    // The verdict must carry "中位数 ¥1350" for this date.
    EXPECT_TRUE(Eval(verdict).toString().contains(QStringLiteral("中位数 ") + Yuan(1350)))
        << Eval(verdict).toString().toStdString();
    EXPECT_GT(Eval(QStringLiteral("document.querySelectorAll('#priceChart canvas').length")).toInt(), 0);
    SaveShot(m_window.get(), "window-price-calendar-graph.png");

    // A searched day opens its tab.
    Eval(QStringLiteral("document.querySelectorAll('#priceCalendar .cal-day')[4].click(); true"));
    EXPECT_TRUE(WaitFor(
        [&] {
            return Eval(
                QStringLiteral("document.querySelector('#dateTabs .date-tab.active').getAttribute('data-file')"))
                .toString()
                .endsWith(day.addDays(1).toString(Qt::ISODate) + QStringLiteral(".html"));
        },
        10000));

    // Export the open tab, as CSV and as JSON; a cancelled dialog writes nothing.
    const CFarewiseInfo* record = nullptr;
    // The started search for day+1, whose kept offers are counted for the export.
    for (const auto& r : m_window->Controller().StartedSearches())
        if (r->m_strDate == day.addDays(1).toString(Qt::ISODate).toStdString())
            record = r.get();
    ASSERT_NE(record, nullptr);
    // Every offer the search kept, one without a price too.
    const int offers = static_cast<int>(record->m_listTickets.GetCount());
    // Three save dialogs answered in turn: a name without extension, a JSON name, and an empty
    // answer that cancels.
    m_desktop.savePaths
        = { data.filePath(QStringLiteral("offers")), data.filePath(QStringLiteral("offers.json")), QString() };
    for (int i = 0; i < 3; ++i)
        Click("exportOffers");
    // Three clicks give three dialogs; the first suggests a name ending in PEK_SHA_<date>.csv.
    ASSERT_TRUE(WaitFor([&] { return m_desktop.saveDialogs.size() == 3; }, 10000));
    EXPECT_TRUE(m_desktop.saveDialogs[0].second.endsWith(
        QStringLiteral("PEK_SHA_") + day.addDays(1).toString(Qt::ISODate) + QStringLiteral(".csv")));
    // The first answer had no extension, and the CSV is found at offers.csv.
    QFile csv(data.filePath(QStringLiteral("offers.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    // The file begins with the UTF-8 byte-order mark, then the header.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"
                                 "date,depCode,arrCode,site,agent,flightNo,"));
    // One CRLF-ended header line plus one line per kept offer.
    EXPECT_EQ(bytes.count("\r\n"), offers + 1);
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral("北京")));
    QFile json(data.filePath(QStringLiteral("offers.json")));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    const QJsonObject exported = QJsonDocument::fromJson(json.readAll()).object();
    // The JSON holds as many offers as the CSV has rows; the cancelled third dialog left no third
    // file.
    EXPECT_EQ(exported.value(QStringLiteral("offers")).toArray().size(), offers);
    EXPECT_EQ(exported.value(QStringLiteral("depCity")).toString(), QStringLiteral("北京"));
    EXPECT_TRUE(m_desktop.boxes.empty()) << m_desktop.boxes.front().text.toStdString();

    // Another day of the strip starts a search for it.
    Eval(QStringLiteral("document.querySelectorAll('#priceCalendar .cal-day')[7].click(); true"));
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setviewcompanys") == 2; }, 10000));
    // The form now carries day+4 between commas.
    EXPECT_NE(m_window->GetElementValue("TicketInputInfo")
                  .find("," + day.addDays(4).toString(Qt::ISODate).toStdString() + ","),
        std::string::npos);
    // Stop ends that search so the test does not leave it running.
    Click("ButtonStop");
    ASSERT_TRUE(WaitFor([&] { return !m_window->Controller().IsSearching(); }, 10000));
}

// A history file that is not a database is renamed aside, the user is told once, and searches go
// on into a new history.
TEST_F(WindowTest, DamagedHistorySaysSoOnceAndTheSearchGoesOn)
{
    Simulator sites;
    ASSERT_TRUE(sites.Ready());
    QTemporaryDir data;
    const QString path = data.filePath(QStringLiteral("history.sqlite"));
    EXPECT_TRUE(Settings::Instance().Set("history.path", path.toStdString()));
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' fill the file with content that is not a database.
    damaged.write(QByteArray(8192, 'x'));
    damaged.close();
    StartWindow();
    Eval(QStringLiteral("document.querySelector('input[name=siteMode][value=pick]').click();"
                        "document.querySelectorAll('#sitePicker input').forEach(function (b) {"
                        "  if (b.value !== '东方航空') b.click(); }); true"));
    // Two searches, so the message can be checked to appear once and not once per search.
    for (int search = 1; search <= 2; ++search) {
        Click("ButtonSearch");
        ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == search; }, 120000)) << "no setover";
    }
    // A short pause lets a second message box, if any, arrive before the count is checked.
    WaitFor([] { return false; }, 500);
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    EXPECT_TRUE(m_desktop.boxes[0].text.contains(QStringLiteral("已改名保存为")))
        << m_desktop.boxes[0].text.toStdString();
    // The damaged file is kept beside the new one with a ".damaged-" suffix.
    EXPECT_EQ(QDir(data.path()).entryList({ QStringLiteral("history.sqlite.damaged-*") }).size(), 1);
    CPriceHistory history;
    std::string notice;
    // The new history opens and holds both searches.
    ASSERT_TRUE(history.Open(path.toStdString(), 0, &notice));
    EXPECT_EQ(history.Searches({}).size(), 2u);
}

namespace {

// For the update and companion tests: the window is built without OnInitDialog, so no page loads
// and no automatic check runs unless a test calls it.
class UpdateTest : public WindowTest {
protected:
    // The window without its page: the checks need only the window.
    void MakeWindow() { m_window = std::make_unique<CFarewiseWindow>(&m_desktop); }
};

// The message shown when a new version is offered, on demand and at start alike.
const QString kNewVersion
    = QStringLiteral("检测到新版本!您是否要进行在线升级?"
                     "\n\n按\"确定\"进行在线升级。\n\n按\"取消\"后可通过工具栏上的\"在线升级\"按钮进行升级。");

} // namespace

// The on-demand check in three states of the home site: a new version on offer, no new version,
// and no answer.
TEST_F(UpdateTest, OnDemandCheckAgainstTheHomeSite)
{
    {
        Simulator offering({ QStringLiteral("--update-offer") });
        ASSERT_TRUE(offering.Ready());
        // The home site is the one the simulator's manifest set, read back from the settings.
        const QString home = QStringFromGbk(Setting("home_site"));

        MakeWindow();
        // The first answer is Cancel: the box shows with OK and Cancel, and nothing starts.
        m_desktop.answers = { false };
        m_window->OnUpdate();
        ASSERT_EQ(m_desktop.boxes.size(), 1u);
        EXPECT_EQ(m_desktop.boxes[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(m_desktop.boxes[0].text, kNewVersion);
        EXPECT_EQ(m_desktop.boxes[0].buttons, IDesktop::Buttons::OkCancel);
        EXPECT_TRUE(m_desktop.started.empty()) << "Cancel must not start the updater";

        // With OK the updater starts from the program folder with the zip's address on the home
        // site, and the window closes.
        m_desktop.answers = { true };
        m_window->show();
        m_window->OnUpdate();
        ASSERT_EQ(m_desktop.started.size(), 1u);
        EXPECT_EQ(m_desktop.started[0].first, QString::fromStdString(m_app.Path()) + QStringLiteral("/云翼宝更新程序"));
        EXPECT_EQ(m_desktop.started[0].second, QStringList { home + QStringLiteral("/update/farewise.zip") });
        EXPECT_FALSE(m_window->isVisible()) << "the window closes for the updater";
    }
    {
        Simulator none;
        ASSERT_TRUE(none.Ready());
        m_desktop.boxes.clear();
        // The same window against a simulator offering no update shows the up-to-date message.
        m_window->OnUpdate();
        ASSERT_EQ(m_desktop.boxes.size(), 1u);
        EXPECT_EQ(m_desktop.boxes[0].text, QStringLiteral("该版本已是最新版本!"));
        EXPECT_EQ(m_desktop.boxes[0].caption, QStringLiteral("提示"));
    }
    // Unreachable: the simulator has gone, its port is closed.
    m_desktop.boxes.clear();
    // Once both simulators are gone, this address gets no answer; the window shows the same
    // up-to-date message and starts nothing more, so started still holds the one program from OK.
    EXPECT_TRUE(Settings::Instance().Set("home_site", "http://127.0.0.1:9"));
    m_window->OnUpdate();
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    EXPECT_EQ(m_desktop.boxes[0].text, QStringLiteral("该版本已是最新版本!"));
    EXPECT_EQ(m_desktop.started.size(), 1u);
}

// At start, the window moves a delivered updater into place and asks about the new version.
TEST_F(UpdateTest, AutomaticCheckMovesTheUpdaterAndAsks)
{
    Simulator offering({ QStringLiteral("--update-offer") });
    ASSERT_TRUE(offering.Ready());
    // Each file holds its own name, so the updater's contents show which file was moved.
    for (const char* name : { "Update.new", "Update" }) {
        QFile f(m_app.File(QString::fromUtf8(name)));
        f.open(QIODevice::WriteOnly);
        f.write(name);
    }
    // Cancel is answered, so nothing is started; only the file moves are checked.
    m_desktop.answers = { false };
    MakeWindow();
    bool offered = false, done = false;
    QObject::connect(m_window.get(), &CFarewiseWindow::autoUpdateCheckDone, [&](bool o) {
        offered = o;
        done = true;
    });
    m_window->OnInitDialog();
    // Waits both for the check's signal and for its message box.
    ASSERT_TRUE(WaitFor([&] { return done && !m_desktop.boxes.empty(); }, 60000));
    EXPECT_TRUE(offered);
    EXPECT_EQ(m_desktop.boxes[0].text, kNewVersion);
    // Both files are gone and the updater holds "Update.new": the delivered file took the
    // updater's place.
    EXPECT_FALSE(QFile::exists(m_app.File(QStringLiteral("Update.new"))));
    EXPECT_FALSE(QFile::exists(m_app.File(QStringLiteral("Update"))));
    QFile started(m_app.File(QStringLiteral("云翼宝更新程序")));
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    EXPECT_EQ(started.readAll(), QByteArray("Update.new")) << "the delivered updater wins";
}

// The updater fetches http:// and https:// on the home site's domain only; any other
// address is refused here with the way to the download page, on demand and at
// start, instead of starting an updater that can only fail.
TEST_F(UpdateTest, AddressTheUpdaterCannotFetchIsRefused)
{
    // An ftp address and an http address on another host: the updater cannot fetch either, so the
    // window refuses both.
    for (const char* address : { "ftp://127.0.0.1/update/farewise.zip", "http://127.0.0.2/update/farewise.zip" }) {
        SCOPED_TRACE(address);
        Simulator offering(
            { QStringLiteral("--update-offer"), QStringLiteral("--update-url"), QString::fromUtf8(address) });
        ASSERT_TRUE(offering.Ready());
        const QString home = QStringFromGbk(Setting("home_site"));
        m_desktop.boxes.clear();
        m_desktop.opened.clear();
        // OK is answered, and still nothing starts: the box offers the download page instead.
        m_desktop.answers = { true };
        MakeWindow();
        m_window->OnUpdate();
        ASSERT_EQ(m_desktop.boxes.size(), 1u);
        EXPECT_EQ(m_desktop.boxes[0].caption, QStringLiteral("提示"));
        EXPECT_TRUE(
            m_desktop.boxes[0].text.startsWith(QStringLiteral("检测到新版本，但本程序只能从官网的http地址在线升级")));
        EXPECT_TRUE(m_desktop.boxes[0].text.contains(QString::fromUtf8(address)));
        // The download page on the home site is opened exactly once.
        EXPECT_EQ(m_desktop.opened, std::vector<QString> { home + QStringLiteral("/update/download.php") });
        EXPECT_TRUE(m_desktop.started.empty()) << "the updater was started for an address it cannot fetch";

        m_desktop.boxes.clear();
        // At start the box is answered with Cancel; the check reports that nothing was offered.
        m_desktop.answers = { false };
        MakeWindow();
        bool offered = true, done = false;
        QObject::connect(m_window.get(), &CFarewiseWindow::autoUpdateCheckDone, [&](bool o) {
            offered = o;
            done = true;
        });
        m_window->OnInitDialog();
        ASSERT_TRUE(WaitFor([&] { return done && !m_desktop.boxes.empty(); }, 60000));
        EXPECT_FALSE(offered);
        EXPECT_TRUE(m_desktop.boxes[0].text.contains(QString::fromUtf8(address)));
        EXPECT_TRUE(m_desktop.started.empty());
    }
}

// Without the companion program, the window says so and opens the companion site; with it, it
// starts that program and hides.
TEST_F(UpdateTest, CompanionMissingOrPresent)
{
    MakeWindow();
    // OK is answered to the box, after which the companion site is opened.
    m_desktop.answers = { true };
    m_window->OnCompanion();
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    EXPECT_EQ(m_desktop.boxes[0].caption, QStringLiteral("提示"));
    EXPECT_TRUE(m_desktop.boxes[0].text.startsWith(QStringLiteral("这个版本中没有包含\"铁旅宝程序\"。")));
    ASSERT_EQ(m_desktop.opened.size(), 1u);
    EXPECT_EQ(m_desktop.opened[0], QStringFromGbk(Setting("companion_site")));
    EXPECT_TRUE(m_desktop.started.empty());

    // An empty file named kelvo in the program folder is enough for the window to start it.
    QFile companion(m_app.File(QStringLiteral("kelvo")));
    ASSERT_TRUE(companion.open(QIODevice::WriteOnly));
    companion.close();
    m_window->show();
    m_window->OnCompanion();
    ASSERT_EQ(m_desktop.started.size(), 1u);
    EXPECT_EQ(m_desktop.started[0].first, m_app.File(QStringLiteral("kelvo")));
    EXPECT_FALSE(m_window->isVisible());
    // Still one box: the second call shows none.
    EXPECT_EQ(m_desktop.boxes.size(), 1u);
}

namespace {

// m_installed is built after the base fixture's TestAppDir, so its SetAppDir runs last and points
// the program at the installed copy's bin. It is also destroyed first, restoring XDG_CACHE_HOME
// before the TestAppDir destructor resets the program folder.
class InstalledWindowTest : public WindowTest {
protected:
    TestInstalledCopy m_installed;
};

} // namespace

// An installed copy loads its page from share/farewise, leaves updates to the package manager, and
// writes the timetable page to the user's cache.
TEST_F(InstalledWindowTest, PageFromTheSharedFolderAndUpdatesFromThePackageManager)
{
    Simulator offering({ QStringLiteral("--update-offer") });
    ASSERT_TRUE(offering.Ready());
    // An updater file in bin shows that the update check leaves it where it is.
    QFile updater(m_installed.Bin() + QStringLiteral("/Update"));
    ASSERT_TRUE(updater.open(QIODevice::WriteOnly));
    updater.close();

    StartWindow();
    EXPECT_EQ(m_window->View()->url(), QUrl::fromLocalFile(m_installed.Pages() + QStringLiteral("/index.html")));
    // The window icon carries at least eight sizes.
    EXPECT_GE(QApplication::windowIcon().availableSizes().size(), 8) << "every drawn size is in the window icon";

    // Neither the automatic check nor a click moves or starts the updater.
    m_window->OnUpdate();
    ASSERT_EQ(m_desktop.boxes.size(), 1u);
    // kPackagedUpdateText is the message for an installed copy; no updater is started or renamed.
    EXPECT_EQ(m_desktop.boxes[0].text, QString::fromUtf8(kPackagedUpdateText));
    EXPECT_TRUE(m_desktop.started.empty());
    EXPECT_TRUE(updater.exists());
    EXPECT_FALSE(QFile::exists(m_installed.Bin() + QStringLiteral("/云翼宝更新程序")));

    // The timetable page goes to the user's cache, beside links to the page files.
    m_desktop.boxes.clear();
    bool closed = false;
    QTimer poll;
    // Same poll as the timetable test: closes the first visible dialog once its page is up.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = m_window->findChild<CAirlineStaticDlg*>();
        if (dialog && dialog->isVisible() && !closed) {
            closed = true;
            dialog->accept();
        }
    });
    poll.start(100);
    Eval(QStringLiteral("document.getElementById('fromCity').value = '上海';"
                        "document.getElementById('toCity').value = '北京'; true"));
    Click("ButtonStatic");
    EXPECT_TRUE(WaitFor([&] { return closed; }, 30000));
    // The page and its stylesheet are written under the cache folder, since the shared folder is
    // not the program's to write into.
    EXPECT_TRUE(QFile::exists(m_installed.Cache() + QStringLiteral("/ticketinfo/ticketstatic.html")));
    EXPECT_TRUE(QFile::exists(m_installed.Cache() + QStringLiteral("/css/ticketstatic.css")));
}

// The splash and the bridge script come from resources/window, compiled in:
// the splash with its picture and start-up line, the script with the one
// place the button ids are filled in (QString::arg fills every "%1").
TEST(WindowResources, SplashAndBridgeScriptAreCompiledIn)
{
    // The splash page must be a whole HTML document with its picture and its start-up line.
    const QString splash = EmbeddedText(farewise_splash_page_data, farewise_splash_page_size);
    EXPECT_TRUE(splash.startsWith(QStringLiteral("<!DOCTYPE html>")));
    EXPECT_TRUE(splash.contains(QStringLiteral("<svg")));
    EXPECT_TRUE(splash.contains(QStringLiteral("云翼宝信息初始化")));
    const QString bridge = EmbeddedText(farewise_bridge_script_data, farewise_bridge_script_size);
    // QString::arg fills every "%1" in the script, so exactly one must exist, the one for the
    // button ids.
    EXPECT_EQ(bridge.count(QStringLiteral("%1")), 1);
    EXPECT_TRUE(bridge.contains(QStringLiteral("var ids = %1;")));
}

namespace {

// The centre of an element of the shown result frame, in the view's coordinates.
const char kFrameElementCentre[]
    = "(function (sel) { var f = document.querySelector('#frameBox iframe:not([hidden])');"
      "  var e = f && f.contentDocument ? f.contentDocument.querySelector(sel) : null; if (!e) return null;"
      "  e.scrollIntoView({block: 'center'}); var o = f.getBoundingClientRect(), r = e.getBoundingClientRect();"
      "  var x = r.left + r.width / 2, y = r.top + r.height / 2, hit = f.contentDocument.elementFromPoint(x, y);"
      "  hit = hit && hit.closest('a'); return hit ? [o.left + x, o.top + y, hit.href] : null; })('%1')";

// Reads the log written by the xdg-open script; empty when the file does not exist yet, so WaitFor
// keeps polling. Each argument is one line.
QStringList LinesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// A price clicked, a price given Enter and a window opened by a page's script
// all reach the desktop's own opener (xdg-open, here a stand-in that logs).
TEST_F(WindowTest, BookingLinksReachTheUsersBrowser)
{
    // A script named xdg-open that appends each argument on its own line to opened.log, put first
    // in PATH so the real desktop finds it before any other.
    QTemporaryDir tools;
    const QString log = tools.filePath(QStringLiteral("opened.log"));
    {
        QFile script(tools.filePath(QStringLiteral("xdg-open")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >> '%1'\n").arg(log).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(tools.path()) + ":" + oldPath);
    // Restores PATH when the test ends, including an early return from a failed ASSERT.
    struct RestorePath {
        QByteArray path;
        ~RestorePath() { qputenv("PATH", path); }
    } restore { oldPath };

    Simulator sites;
    ASSERT_TRUE(sites.Ready());
    // The real desktop this time, so links go through the system's opener.
    CQtDesktop desktop;
    StartWindow(&desktop);
    Eval(QStringLiteral("document.querySelector('input[name=siteMode][value=pick]').click();"
                        "document.querySelectorAll('#sitePicker input').forEach(function (b) {"
                        "  if (['东方航空','携程'].indexOf(b.value) < 0) b.click(); }); true"));
    Click("ButtonSearch");
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 1; }, 180000)) << "no setover";

    QWidget* target = m_window->View()->focusProxy();
    ASSERT_NE(target, nullptr);
    QVariantList where;
    // The pages rewritten at the end have replaced the ones shown before.
    ASSERT_TRUE(WaitFor(
        [&] {
            where = Eval(QString::fromLatin1(kFrameElementCentre).arg(QStringLiteral("a.tdjg"))).toList();
            // Three values mean an anchor lies under the centre of a price link; aria-busy "false"
            // means the frame is done loading.
            return where.size() == 3
                && Eval(QStringLiteral("document.getElementById('frameBox').getAttribute('aria-busy')")).toString()
                == QLatin1String("false");
        },
        30000))
        << "no booking link in the comparison page";
    // A short pause, then the point is measured again, since the page can still move after it
    // stops being busy.
    WaitFor([] { return false; }, 500);
    // What lies under the point is what the click opens.
    where = Eval(QString::fromLatin1(kFrameElementCentre).arg(QStringLiteral("a.tdjg"))).toList();
    ASSERT_EQ(where.size(), 3);
    const QString clicked = where[2].toString();
    ASSERT_TRUE(clicked.startsWith(QStringLiteral("http"))) << clicked.toStdString();
    const QPoint at(where[0].toInt(), where[1].toInt());
    // Press and release at the link's centre in the view's coordinates, with the matching global
    // point.
    QMouseEvent press(
        QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(
        QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
    // The clicked link's address must reach the log.
    ASSERT_TRUE(WaitFor([&] { return LinesOf(log).contains(clicked); }, 20000))
        << "xdg-open was not called with " << clicked.toStdString() << "; it had "
        << LinesOf(log).join(QLatin1Char(' ')).toStdString();

    // The last price of the table, by keyboard.
    target->setFocus();
    QString pressed;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Focuses the last price of the visible frame; retried until the frame's active
            // element is that link, whose address is returned.
            pressed = Eval(
                QStringLiteral("(function () { var f = document.querySelector('#frameBox iframe:not([hidden])');"
                               "  var all = f.contentDocument.querySelectorAll('a.tdjg'), a = all[all.length - 1];"
                               "  f.contentWindow.focus(); a.focus(); return f.contentDocument.activeElement === a ? "
                               "a.href : ''; })()"))
                          .toString();
            return !pressed.isEmpty();
        },
        10000))
        << "the price never had the focus";
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent enterUp(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(target, &enter);
    QApplication::sendEvent(target, &enterUp);
    // The Enter must add a second line equal to the focused link's address.
    EXPECT_TRUE(WaitFor([&] { return LinesOf(log).size() >= 2 && LinesOf(log).last() == pressed; }, 20000))
        << "Enter on a price: " << LinesOf(log).join(QLatin1Char(' ')).toStdString();

    // A window a result page opens by script goes the same way.
    Eval(QStringLiteral("document.querySelector('#frameBox iframe:not([hidden])').contentWindow"
                        ".open('http://127.0.0.1:9/booking?id=7'); true"));
    EXPECT_TRUE(
        WaitFor([&] { return LinesOf(log).contains(QStringLiteral("http://127.0.0.1:9/booking?id=7")); }, 20000));
    EXPECT_TRUE(m_desktop.boxes.empty());
}

// With nothing to open a web page, the traveller is told and given the address.
TEST_F(WindowTest, UnopenedLinkIsShownToCopy)
{
    // OpenWebPage answers false, as if no browser could be opened.
    m_desktop.openWorks = false;
    StartWindow();
    // The address is opened by the page's script, with an encoded character and two parameters.
    Eval(QStringLiteral("window.open('http://127.0.0.1:9/book?a=1&b=%E4%B8%8A'); true"));
    ASSERT_TRUE(WaitFor([&] { return !m_desktop.unopened.empty(); }, 20000));
    // The window first tried to open the address unchanged, then showed that same address as not
    // opened.
    EXPECT_EQ(m_desktop.opened, std::vector<QString> { QStringLiteral("http://127.0.0.1:9/book?a=1&b=%E4%B8%8A") });
    EXPECT_EQ(m_desktop.unopened.front(), m_desktop.opened.front());
}

namespace {

// Keys as the keyboard gives them to the page.
void SendKey(QWidget* target, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {})
{
    // One press and one release carrying the same key, modifiers and text.
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Types text as key events: letters map to Qt::Key_A on, digits to Qt::Key_0 on, anything else to
// Qt::Key_Minus, each carrying the character as its text. For "1-5": Key_1, Key_Minus, Key_5.
void Type(QWidget* target, const QString& text)
{
    for (const QChar c : text) {
        // toLatin1 gives 0 for a character outside Latin-1, which then falls to Key_Minus; the
        // dates typed here hold only digits and '-'.
        const char a = c.toUpper().toLatin1();
        const int key = a >= 'A' && a <= 'Z' ? Qt::Key_A + (a - 'A')
            : a >= '0' && a <= '9'           ? Qt::Key_0 + (a - '0')
                                             : Qt::Key_Minus;
        SendKey(target, key, Qt::NoModifier, QString(c));
    }
}

} // namespace

// A whole search without the mouse: the focus starts on the departure city,
// cities and the date are typed, Tab walks the form in reading order to the
// "多查几天" radio group, an arrow key picks "+2 天", Enter searches, Esc stops,
// Enter searches again; then F1, Ctrl+L and Ctrl+W.
TEST_F(WindowTest, WholeSearchByKeyboard)
{
    // A search done entirely from the keyboard, from the first focus to closing the window.
    Simulator sites;
    ASSERT_TRUE(sites.Ready());
    StartWindow();
    QWidget* target = m_window->View()->focusProxy();
    ASSERT_NE(target, nullptr);
    // Names the focused element by its id, or as name=value for a radio button, or by its tag.
    const auto active = [&] {
        return Eval(QStringLiteral("(function (e) { return e.id || (e.name ? e.name + '=' + e.value : e.tagName); })"
                                   "(document.activeElement)"))
            .toString();
    };
    // The focus must be on the departure city at start, without any click.
    ASSERT_TRUE(WaitFor([&] { return active() == QLatin1String("fromCity"); }, 10000)) << active().toStdString();

    // Typed dates the field takes, with and without a year.
    const QDate next = QDate::currentDate().addDays(6);
    // Runs the page's own date parser and formatter on a text; a rejected text gives "refused".
    const QString parsed = QStringLiteral("(function (t) { var d = farewiseParseDate(t);"
                                          "  return d ? farewiseIsoDate(d) : 'refused'; })('%1')");
    const QString nextIso = next.toString(Qt::ISODate);
    EXPECT_EQ(Eval(parsed.arg(nextIso)).toString(), nextIso);
    EXPECT_EQ(Eval(parsed.arg(next.toString(QStringLiteral("M-d")))).toString(), nextIso);
    EXPECT_EQ(Eval(parsed.arg(next.toString(QStringLiteral("M月d日")))).toString(), nextIso);
    // The 30th of February does not exist and must be refused, not moved to March.
    EXPECT_EQ(Eval(parsed.arg(QStringLiteral("2026-02-30"))).toString(), QStringLiteral("refused"));

    // "can" typed into the departure city; the form later reads 广州 with code CAN.
    Type(target, QStringLiteral("can"));
    SendKey(target, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    ASSERT_TRUE(WaitFor([&] { return active() == QLatin1String("swapCities"); }, 10000)) << active().toStdString();
    // Two more Tabs from the swap button reach the date field.
    SendKey(target, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    SendKey(target, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    ASSERT_TRUE(WaitFor([&] { return active() == QLatin1String("depDate"); }, 10000)) << active().toStdString();
    // Ctrl+A selects the date field's text so the typed date replaces it.
    SendKey(target, Qt::Key_A, Qt::ControlModifier);
    Type(target, next.toString(QStringLiteral("M-d")));
    // Down opens the picker on the typed day, Right moves a day on, Enter takes it.
    SendKey(target, Qt::Key_Down);
    ASSERT_TRUE(WaitFor(
        [&] { return Eval(QStringLiteral("document.activeElement.classList.contains('flatpickr-day')")).toBool(); },
        10000));
    // Right moves the picker one day on, so the date taken is the typed day plus one.
    SendKey(target, Qt::Key_Right);
    SendKey(target, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    const QString dayAfter = next.addDays(1).toString(Qt::ISODate);
    ASSERT_TRUE(WaitFor(
        [&] {
            return active() == QLatin1String("depDate")
                && Eval(QStringLiteral("document.getElementById('depDate').value")).toString() == dayAfter;
        },
        10000))
        << Eval(QStringLiteral("document.getElementById('depDate').value")).toString().toStdString();

    // On through the form in reading order to the first radio group.
    QStringList walked;
    // At most eight Tabs until a radio of the extraDays group has the focus; each step waits until
    // the focus moves.
    for (int i = 0; i < 8 && !active().startsWith(QLatin1String("extraDays")); ++i) {
        SendKey(target, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
        const QString before = walked.isEmpty() ? QString() : walked.last();
        WaitFor([&] { return active() != before; }, 5000);
        walked << active();
    }
    EXPECT_EQ(walked,
        (QStringList { QStringLiteral("roundTrip"), QStringLiteral("ButtonSearch"), QStringLiteral("ButtonWatch"),
            QStringLiteral("extraDays=0") }));
    // Right in the radio group picks the value 2.
    SendKey(target, Qt::Key_Right);
    ASSERT_TRUE(WaitFor([&] { return active() == QLatin1String("extraDays=2"); }, 10000)) << active().toStdString();
    // Its focus is drawn: a solid outline of 3 px on the label's face.
    EXPECT_EQ(Eval(QStringLiteral("(function (s) { return s.outlineStyle + ' ' + s.outlineWidth; })"
                                  "(getComputedStyle(document.activeElement.nextElementSibling))"))
                  .toString(),
        QStringLiteral("solid 3px"));
    SaveShot(m_window.get(), "window-keyboard-focus.png");

    // Enter on the radio starts the search; Esc must stop it before any setover.
    SendKey(target, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setviewcompanys") == 1; }, 20000));
    SendKey(target, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return !m_window->Controller().IsSearching(); }, 20000)) << "Esc did not stop";
    EXPECT_EQ(m_log.Count("setover"), 0);

    // The form folded away as the search began, the focus on the line that opens it.
    ASSERT_TRUE(WaitFor([&] { return active() == QLatin1String("foldToggle"); }, 10000)) << active().toStdString();
    SendKey(target, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_TRUE(WaitFor([&] { return active() == QLatin1String("fromCity"); }, 10000)) << active().toStdString();
    // Enter in the departure city searches again, this time to its end.
    SendKey(target, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    ASSERT_TRUE(WaitFor([&] { return m_log.Count("setover") == 1; }, 180000)) << "no setover";
    const std::string form = m_window->GetElementValue("TicketInputInfo");
    // The form begins with the typed cities and the picked date.
    EXPECT_EQ(form.rfind("广州,上海,CAN,SHA," + dayAfter.toStdString() + ",FALSE,TRUE,FALSE,", 0), 0u)
        << Utf8FromGbk(form);
    EXPECT_TRUE(m_window->windowTitle().startsWith(QStringLiteral("广州 → 上海")))
        << m_window->windowTitle().toStdString();
    SaveShot(m_window.get(), "window-keyboard-search.png");

    // F1 opens the keys help dialog and Esc closes it.
    SendKey(target, Qt::Key_F1);
    ASSERT_TRUE(
        WaitFor([&] { return Eval(QStringLiteral("document.getElementById('keysHelp').open")).toBool(); }, 10000));
    SaveShot(m_window.get(), "window-keys-help.png");
    SendKey(target, Qt::Key_Escape);
    ASSERT_TRUE(
        WaitFor([&] { return !Eval(QStringLiteral("document.getElementById('keysHelp').open")).toBool(); }, 10000));
    // Ctrl+L puts the focus on the departure city; Ctrl+W closes the window.
    SendKey(target, Qt::Key_L, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return active() == QLatin1String("fromCity"); }, 10000)) << active().toStdString();
    SendKey(target, Qt::Key_W, Qt::ControlModifier);
    EXPECT_TRUE(WaitFor([&] { return !m_window->isVisible(); }, 10000)) << "Ctrl+W left the window open";
}

// The About box names the version, the licence and where the files are kept.
TEST(WindowAbout, VersionLicenceFilesAndLinks)
{
    // AboutText must name the version, the licence, both folders the program uses and the history
    // file; folder names are HTML-escaped as the text holds them.
    const QString text = CFarewiseWindow::AboutText();
    EXPECT_TRUE(text.contains(QStringLiteral(FAREWISE_VERSION))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("GPL-3.0-or-later")));
    EXPECT_TRUE(text.contains(QStringFromPath(ConfigDir()).toHtmlEscaped()));
    EXPECT_TRUE(text.contains(QStringFromPath(ResultDir()).toHtmlEscaped()));
    EXPECT_TRUE(text.contains(QStringLiteral("history.sqlite")));
    EXPECT_TRUE(text.contains(QStringLiteral("<a href=\"https://www.gnu.org/licenses/gpl-3.0.html\"")));
    EXPECT_TRUE(CFarewiseWindow::VersionLine().startsWith(QStringLiteral("Farewise " FAREWISE_VERSION)));
    // Shown as the window shows it, for a person to look at.
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("关于云翼宝"));
    box.setText(text);
    box.show();
    WaitFor([] { return false; }, 500);
    QDir().mkpath(QString::fromUtf8(kArtifacts));
    box.grab().save(QString::fromUtf8(kArtifacts) + QStringLiteral("/window-about.png"));
}

namespace {

// A calendar that always answers the same time and date, so the clock's readings can be checked to
// the second.
class FixedCalendar final : public IClock {
public:
    int64_t Now() const override { return 1'800'000'000; }
    int64_t NowMs() const override { return 1'800'000'000'500; }
    std::string Today() const override { return "2027-01-15"; }
};

} // namespace

// The clock the window, the command line's searches and the watch runs give
// their workers, on the kernel's clocks as a test sets them: a process
// stopped (no beat for forty seconds) or a machine asleep (the boot-time
// clock an hour ahead) leaves a request its time.
TEST(SiteClock, LeavesOutAStoppedProcessAndASleepingMachine)
{
    // Both kernel clocks start at 5000 ms. `run` advances both by one beat at a time and beats
    // after each step, then adds any sleep to the boot-time clock alone.
    ClockReading kernel { 5'000, 5'000 };
    FixedCalendar calendar;
    CSiteClock clock(nullptr, &calendar, [&kernel] { return kernel; });
    auto run = [&](int64_t ms, int64_t asleepMs) {
        for (int64_t done = 0; done < ms; done += CSiteClock::kBeatMs) {
            kernel.nMonotonicMs += CSiteClock::kBeatMs;
            kernel.nBootMs += CSiteClock::kBeatMs;
            clock.Beat();
        }
        kernel.nBootMs += asleepMs;
    };
    // Before any beat, the clock gives the calendar's own time, date and milliseconds.
    EXPECT_EQ(clock.Now(), 1'800'000'000);
    EXPECT_EQ(clock.Today(), "2027-01-15");
    EXPECT_EQ(clock.NowMs(), 1'800'000'000'500);
    run(10'000, 0);
    const int64_t started = clock.Now(); // a request starts
    // Ten seconds of beats move the time from 1,800,000,000 to 1,800,000,010.
    EXPECT_EQ(started, 1'800'000'010);
    // SIGSTOP for forty seconds: no beat, both clocks run on.
    kernel.nMonotonicMs += 40'000;
    kernel.nBootMs += 40'000;
    EXPECT_LE(clock.Now() - started, 1);
    clock.Beat();
    run(5'000, 0);
    EXPECT_EQ(clock.Now() - started, 6); // five seconds, and the half second of slack the late beat had
    // Asleep for an hour between two beats.
    run(250, 3'600'000);
    clock.Beat();
    run(20'000, 0);
    EXPECT_EQ(clock.Now() - started, 26); // still short of a time-out
    // The stall total is 40,000 less the 500 ms of slack the late beat kept, plus the whole hour
    // asleep: 3,639,500 ms. Twenty seconds of beats after the sleep bring the time since `started`
    // to 26.
    EXPECT_EQ(clock.StalledMs(), 40'000 - 500 + 3'600'000);
}

// A site's time-out runs on a clock that stops while the window's own thread
// is too busy to take an answer.
TEST(SiteClock, LeavesOutTheWindowsOwnStalls)
{
    // The clock with its defaults, on the test's own thread; its beats run only while the event
    // loop is served.
    CSiteClock clock;
    WaitFor([] { return false; }, 600);
    const int64_t stalledBefore = clock.StalledMs();
    const int64_t nowBefore = clock.Now();
    const int64_t wallBefore = clock.NowMs();
    // The thread sleeps 3 seconds without serving events: wall milliseconds move 3000 on, at least
    // 2400 of them count as stalled, and the request time moves at most one second.
    QThread::msleep(3000); // the window laying out a page, say
    EXPECT_GE(clock.NowMs() - wallBefore, 3000);
    EXPECT_GE(clock.StalledMs() - stalledBefore, 2400);
    EXPECT_LE(clock.Now() - nowBefore, 1);
    // Once the thread is free again, the clock runs on.
    WaitFor([] { return false; }, 3500);
    EXPECT_GE(clock.Now() - nowBefore, 2);
}
