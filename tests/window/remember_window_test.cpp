// SPDX-License-Identifier: GPL-3.0-or-later
// The window remembers the traveller: the last search's form comes back when
// the window starts again, with the routes searched lately under the city
// fields and the starred ones first (screenshots); a refused form is not
// kept; a date that has passed moves forward; a damaged file starts afresh.
#include "shell/qt/form_memory.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QJsonArray>
#include <QKeyEvent>

namespace {

void SendKey(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

class RememberWindowTest : public WindowFixture {
protected:
    void Restart()
    {
        m_window->close();
        m_window.reset();
        m_log.calls.clear();
        StartWindow();
    }
    // Asks for a search and stops it once the program took it.
    void SearchAndStop()
    {
        const int before = m_log.Count("setviewcompanys");
        Click("ButtonSearch");
        ASSERT_TRUE(WaitFor([&] { return m_log.Count("setviewcompanys") == before + 1; }, 20000));
        Click("ButtonStop");
        // The form folded away for the results; the traveller opens it again.
        Eval(QStringLiteral("document.body.classList.remove('folded'); true"));
    }
    void TypeCity(const char* id, const QString& text)
    {
        Eval(QStringLiteral("(function (e) { e.focus(); e.value = '%2'; e.dispatchEvent(new Event('input'));"
                            "  e.blur(); return true; })(document.getElementById('%1'))")
                 .arg(QLatin1String(id), text));
    }
    // What the form shows, as a person reads it.
    QJsonObject Form()
    {
        const QString json = Eval(
            QStringLiteral(
                "JSON.stringify({ from: document.getElementById('fromCity').value,"
                "  fromCode: document.getElementById('fromCode').textContent,"
                "  to: document.getElementById('toCity').value, toCode: document.getElementById('toCode').textContent,"
                "  date: document.getElementById('depDate').value, round: document.getElementById('roundTrip').checked,"
                "  back: document.getElementById('retDate').value,"
                "  days: document.querySelector('input[name=extraDays]:checked').value,"
                "  mode: document.querySelector('input[name=siteMode]:checked').value,"
                "  pickerShown: !document.getElementById('sitePicker').hidden,"
                "  sites: Array.prototype.filter.call(document.querySelectorAll('#sitePicker input'),"
                "    function (b) { return b.checked; }).map(function (b) { return b.value; }).join('&'),"
                "  routes: Array.prototype.map.call(document.querySelectorAll('#recentList li'), function (li) {"
                "    return li.textContent; }).join('|'),"
                "  routesShown: !document.getElementById('recentRoutes').hidden })"))
                                 .toString();
        return QJsonDocument::fromJson(json.toUtf8()).object();
    }
    static QString Day(int fromToday) { return QDate::currentDate().addDays(fromToday).toString(Qt::ISODate); }
    static void WriteMemory(const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(CFormMemory::FilePath()).path());
        QFile file(CFormMemory::FilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

} // namespace

TEST_F(RememberWindowTest, RestartedWindowShowsTheLastSearchAndTheRecentRoutes)
{
    Simulator sites;
    ASSERT_TRUE(sites.Ready());
    StartWindow();
    // A first start: the page's own form, nothing offered under the cities.
    QJsonObject form = Form();
    EXPECT_EQ(form[QStringLiteral("from")].toString(), QStringLiteral("北京"));
    EXPECT_EQ(form[QStringLiteral("date")].toString(), Day(1));
    EXPECT_FALSE(form[QStringLiteral("routesShown")].toBool());

    // A form the program refuses is not the one to come back to.
    TypeCity("toCity", QStringLiteral("北京"));
    Click("ButtonSearch");
    ASSERT_TRUE(WaitFor([&] { return !m_desktop.boxes.empty(); }, 10000));
    EXPECT_FALSE(QFile::exists(CFormMemory::FilePath()));

    // 北京 -> 上海 with the page's options, then 成都 -> 深圳 with all of them changed.
    TypeCity("toCity", QStringLiteral("上海"));
    SearchAndStop();
    ASSERT_TRUE(WaitFor(
        [&] { return Eval(QStringLiteral("document.querySelectorAll('#recentList li').length")) == 1; }, 10000));
    TypeCity("fromCity", QStringLiteral("chengdu"));
    TypeCity("toCity", QStringLiteral("SZX"));
    Eval(QStringLiteral("document.getElementById('depDate')._flatpickr.setDate('%1', true);"
                        "document.getElementById('roundTrip').click();"
                        "document.getElementById('retDate')._flatpickr.setDate('%2', true);"
                        "document.querySelector('input[name=extraDays][value=\"2\"]').click();"
                        "document.querySelector('input[name=siteMode][value=pick]').click();"
                        "document.querySelectorAll('#sitePicker input').forEach(function (b) {"
                        "  if (['四川航空','深圳航空','携程'].indexOf(b.value) < 0) b.click(); }); true")
             .arg(Day(12), Day(16)));
    SearchAndStop();
    ASSERT_TRUE(WaitFor(
        [&] { return Eval(QStringLiteral("document.querySelectorAll('#recentList li').length")) == 2; }, 10000));
    EXPECT_EQ(Form()[QStringLiteral("routes")].toString(), QStringLiteral("成都 → 深圳CTU–SZX☆|北京 → 上海PEK–SHA☆"));

    // The older route starred by keyboard: Tab reaches its star from the
    // form's last button, Enter presses it.
    QWidget* target = m_window->View()->focusProxy();
    ASSERT_NE(target, nullptr);
    Eval(QStringLiteral("document.getElementById('ButtonWatch').focus(); true"));
    const QString focused
        = QStringLiteral("(function (e) { return e.className + ' ' + (e.getAttribute('data-key') || '');"
                         "})(document.activeElement)");
    for (int i = 0; i < 4; ++i)
        SendKey(target, Qt::Key_Tab, QStringLiteral("\t"));
    ASSERT_TRUE(
        WaitFor([&] { return Eval(focused).toString().startsWith(QStringLiteral("route-star 北京|PEK")); }, 10000))
        << Eval(focused).toString().toStdString();
    SendKey(target, Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_TRUE(
        WaitFor([&] { return Eval(QStringLiteral("document.querySelectorAll('#recentList li.starred').length")) == 1; },
            10000));
    EXPECT_EQ(Form()[QStringLiteral("routes")].toString(), QStringLiteral("北京 → 上海PEK–SHA★|成都 → 深圳CTU–SZX☆"));
    EXPECT_EQ(
        Eval(QStringLiteral("document.activeElement.getAttribute('aria-pressed')")).toString(), QStringLiteral("true"))
        << "the focus stays on the star just pressed";

    Restart();
    form = Form();
    EXPECT_EQ(form[QStringLiteral("from")].toString(), QStringLiteral("成都"));
    EXPECT_EQ(form[QStringLiteral("fromCode")].toString(), QStringLiteral("CTU"));
    EXPECT_EQ(form[QStringLiteral("to")].toString(), QStringLiteral("深圳"));
    EXPECT_EQ(form[QStringLiteral("toCode")].toString(), QStringLiteral("SZX"));
    EXPECT_EQ(form[QStringLiteral("date")].toString(), Day(12));
    EXPECT_TRUE(form[QStringLiteral("round")].toBool());
    EXPECT_EQ(form[QStringLiteral("back")].toString(), Day(16));
    EXPECT_EQ(form[QStringLiteral("days")].toString(), QStringLiteral("2"));
    EXPECT_EQ(form[QStringLiteral("mode")].toString(), QStringLiteral("pick"));
    EXPECT_TRUE(form[QStringLiteral("pickerShown")].toBool());
    EXPECT_EQ(form[QStringLiteral("sites")].toString(), QStringLiteral("四川航空&深圳航空&携程"));
    EXPECT_EQ(form[QStringLiteral("routes")].toString(), QStringLiteral("北京 → 上海PEK–SHA★|成都 → 深圳CTU–SZX☆"));
    SaveShot(m_window.get(), "remember-restored.png");
    m_window->resize(1600, 1000);
    WaitFor([&] { return Eval(QStringLiteral("window.innerWidth")).toInt() >= 1500; }, 10000);
    SaveShot(m_window.get(), "remember-restored-1600.png");

    // A recent route fills both city fields and nothing else.
    Eval(QStringLiteral("document.querySelector('#recentList .route-pick').click(); true"));
    form = Form();
    EXPECT_EQ(form[QStringLiteral("fromCode")].toString(), QStringLiteral("PEK"));
    EXPECT_EQ(form[QStringLiteral("toCode")].toString(), QStringLiteral("SHA"));
    EXPECT_EQ(form[QStringLiteral("date")].toString(), Day(12));
    // The form the program reads is the restored one.
    EXPECT_TRUE(Eval(QStringLiteral("window.farewiseForm.read()"))
                    .toString()
                    .endsWith(QStringLiteral(",TRUE,TRUE,FALSE,%1,四川航空&深圳航空&携程&,").arg(Day(16))));
}

TEST_F(RememberWindowTest, PastDatesMoveForwardAndADamagedFileStartsAfresh)
{
    // Written by an earlier run a while ago: the trip was three days long,
    // and one of its sites is gone.
    WriteMemory(QStringLiteral(
        R"({"version":1,"form":{"depCity":"上海","depCode":"PVG","arrCity":"厦门","arrCode":"XMN",)"
        R"("date":"%1","returnDate":"%2","extraDays":4,"siteMode":"pick","sites":["厦门航空","长城航空"]},)"
        R"("routes":[{"depCity":"上海","depCode":"PVG","arrCity":"厦门","arrCode":"XMN","starred":false},)"
        R"({"depCity":"北京","depCode":"NOSUCH","arrCity":"上海","arrCode":"SHA","starred":true}]})")
                    .arg(Day(-5), Day(-2))
                    .toUtf8());
    StartWindow();
    QJsonObject form = Form();
    EXPECT_EQ(form[QStringLiteral("fromCode")].toString(), QStringLiteral("PVG"));
    EXPECT_EQ(form[QStringLiteral("date")].toString(), Day(1)) << "a past date is the window's first date, tomorrow";
    EXPECT_EQ(form[QStringLiteral("back")].toString(), Day(4)) << "the trip keeps its length";
    EXPECT_EQ(form[QStringLiteral("days")].toString(), QStringLiteral("4"));
    EXPECT_EQ(form[QStringLiteral("sites")].toString(), QStringLiteral("厦门航空"));
    // A route whose airport is no longer searched is not offered.
    EXPECT_EQ(form[QStringLiteral("routes")].toString(), QStringLiteral("上海 → 厦门PVG–XMN☆"));

    WriteMemory("{\"version\":1,\"form\":{\"depCi");
    Restart();
    form = Form();
    EXPECT_EQ(form[QStringLiteral("from")].toString(), QStringLiteral("北京"));
    EXPECT_EQ(form[QStringLiteral("mode")].toString(), QStringLiteral("auto"));
    EXPECT_FALSE(form[QStringLiteral("routesShown")].toBool());
    EXPECT_TRUE(QFile::exists(CFormMemory::FilePath() + QStringLiteral(".damaged")));
    EXPECT_TRUE(m_desktop.boxes.empty()) << "said in the log, not to the traveller";
    QFile::remove(CFormMemory::FilePath() + QStringLiteral(".damaged"));
}
