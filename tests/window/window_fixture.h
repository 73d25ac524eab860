// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the tests that drive the main window: a program folder and a
// desktop of their own, the window started as the program starts it with its
// page loaded, and every call the window makes into that page, in order.
#pragma once
#include "shell/qt/farewise_window.h"
#include "shell/qt/form_memory.h"
#include "window_harness.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QWebEngineView>

#include <memory>
#include <utility>
#include <vector>

struct ScriptLog {
    std::vector<std::pair<QString, QStringList>> calls;
    int Count(const char* name) const
    {
        int n = 0;
        for (const auto& c : calls)
            n += c.first == QLatin1String(name);
        return n;
    }
    const QStringList* Last(const char* name) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->first == QLatin1String(name))
                return &it->second;
        return nullptr;
    }
};

// Screenshots the tests take are kept here for a person to look at.
constexpr char kArtifacts[] = FAREWISE_ARTIFACT_DIR;

inline void SaveShot(QWidget* widget, const char* name)
{
    // Let the page paint what it has just been given.
    WaitFor([] { return false; }, 800);
    QDir().mkpath(QString::fromUtf8(kArtifacts));
    widget->grab().save(QString::fromUtf8(kArtifacts) + QLatin1Char('/') + QString::fromUtf8(name));
}

class WindowFixture : public ::testing::Test {
protected:
    // Every test starts on the page's own form: the last search of another
    // test is not this one's.
    WindowFixture() { QFile::remove(CFormMemory::FilePath()); }
    ~WindowFixture() override { Settings::Instance().ResetToDefaults(); }
    // `desktop`: the real one where a test watches what reaches the system.
    void StartWindow(IDesktop* desktop = nullptr)
    {
        m_window = std::make_unique<CFarewiseWindow>(desktop ? desktop : &m_desktop);
        QObject::connect(m_window.get(), &CFarewiseWindow::scriptCalled,
            [this](const QString& f, const QStringList& a) { m_log.calls.emplace_back(f, a); });
        bool ready = false;
        QObject::connect(m_window.get(), &CFarewiseWindow::pageReady, [&ready] { ready = true; });
        m_window->OnInitDialog();
        ASSERT_TRUE(WaitFor([&] { return ready; }, 60000)) << "the window's page never completed";
        // The page's bridge announces itself with the first focus change or
        // click; give its channel a moment to open.
        ASSERT_TRUE(WaitFor(
            [&] { return Eval(QStringLiteral("typeof setall === 'function' && !!window.__farewiseBridge")).toBool(); },
            20000));
    }
    QVariant Eval(const QString& script) { return Evaluate(m_window->View()->page(), script); }
    void Click(const char* id)
    {
        Eval(QStringLiteral("document.getElementById('%1').click(); true").arg(QLatin1String(id)));
    }

    TestAppDir m_app;
    FakeDesktop m_desktop;
    ScriptLog m_log;
    std::unique_ptr<CFarewiseWindow> m_window;
};
