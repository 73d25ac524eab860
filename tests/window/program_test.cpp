// SPDX-License-Identifier: GPL-3.0-or-later
// The Farewise program as a user starts it: the registration switches end
// without a window, and a second start hands over to the running copy. It runs
// from a copy of the build's program folder, since a start moves the updater's
// files there and writes beside itself; the build stays as it was.
#include "shell/qt/farewise_app.h"
#include "shell/qt/farewise_window.h"
#include "window_harness.h"

#include <gtest/gtest.h>

#include <QLocalSocket>
#include <QProcessEnvironment>

#include <filesystem>

namespace {

// Runs the built program as separate processes. One copied program folder is shared by the whole
// suite, while each test gets its own config and temporary folders through the environment that
// Start hands to every process.
class ProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The copy lives for the whole suite and is deleted in TearDownTestSuite, so every test
        // runs the same copied program.
        s_pBin = new QTemporaryDir;
        std::error_code ec;
        // Under a folder name a user here would give it.
        std::filesystem::copy(FAREWISE_BIN_DIR, QFile::encodeName(Folder()).toStdString(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, ec);
        // ec receives the copy's error instead of an exception being thrown, so its message can be
        // reported here.
        ASSERT_FALSE(ec) << ec.message();
    }
    static void TearDownTestSuite()
    {
        delete s_pBin;
        s_pBin = nullptr;
    }
    // The folder name holds Chinese characters and a space, so the program is run from such a
    // path.
    static QString Folder() { return s_pBin->filePath(QStringLiteral("云翼宝 测试")); }
    static QString Program() { return Folder() + QStringLiteral("/Farewise"); }

    void SetUp() override
    {
        // Built from the current environment; the XDG folders all point into m_config, so the keys
        // and settings each process writes land in this test's own folder.
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_config.filePath(QStringLiteral("data")));
        m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_config.filePath(QStringLiteral("cache")));
        m_env.insert(QStringLiteral("XDG_STATE_HOME"), m_config.filePath(QStringLiteral("state")));
        // The single-instance socket lives in the temporary folder; a private
        // one keeps window tests running beside this one from answering for it.
        m_oldTmp = qgetenv("TMPDIR");
        // TMPDIR is set in this process too, because QLocalSocket resolves a bare server name
        // under the temporary folder, and the probe in SecondStartRaisesTheFirst must look where
        // the child listens; TearDown restores it.
        qputenv("TMPDIR", m_runtime.path().toUtf8());
        m_env.insert(QStringLiteral("TMPDIR"), m_runtime.path());
        // No update check may reach anything real.
        QFile settings(m_config.filePath(QStringLiteral("settings")));
        settings.open(QIODevice::WriteOnly);
        settings.write("home_site=http://127.0.0.1:9\n");
        settings.close();
        // FAREWISE_SETTINGS gives each started program the settings file whose home_site points at
        // port 9 on the local host.
        m_env.insert(QStringLiteral("FAREWISE_SETTINGS"), settings.fileName());
        // The info log category is turned on so the first copy's stderr carries the "restore
        // requested" line that SecondStartRaisesTheFirst waits for.
        m_env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("farewise.window.info=true"));
    }
    void TearDown() override
    {
        // A null m_oldTmp means TMPDIR was unset before SetUp, so it is removed rather than set to
        // an empty value.
        if (m_oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmp);
    }
    void Start(QProcess& p, const QStringList& args)
    {
        p.setProcessEnvironment(m_env);
        p.setProgram(Program());
        p.setArguments(args);
        p.start();
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // A missing keys file gives an empty string, so every contains() check on it is false.
    QString Keys() const
    {
        QFile f(m_config.filePath(QStringLiteral("farewise/keys")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    static QTemporaryDir* s_pBin;
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QByteArray m_oldTmp;
    QProcessEnvironment m_env;
};
QTemporaryDir* ProgramTest::s_pBin = nullptr;

} // namespace

TEST_F(ProgramTest, SwitchesEndWithoutAWindow)
{
    struct Case {
        const char* arg;
        bool registered;
    };
    // The cases run in order against one keys file, so each unregister switch checks the removal
    // of the entry the switch before it wrote.
    const Case cases[] = {
        { "-regserver", true },
        { "/UnregServer", false },
        { "/RegServerPerUser", true },
        { "-unregisterperuser", false },
    };
    for (const Case& c : cases) {
        QProcess p;
        Start(p, { QString::fromUtf8(c.arg) });
        ASSERT_TRUE(p.waitForFinished(20000)) << c.arg << ": still running, so it opened a window";
        EXPECT_EQ(p.exitCode(), 0) << c.arg;
        EXPECT_EQ(Keys().contains(QStringLiteral("Farewise.AtlUrlFilter")), c.registered) << c.arg;
        if (c.registered) {
            EXPECT_TRUE(Keys().contains(Program())) << "LocalServer32";
        }
    }
    // -Embedding must also exit with code 0, and it must not write the debugger values that a
    // normal start writes.
    QProcess server;
    Start(server, { QStringLiteral("-Embedding") });
    ASSERT_TRUE(server.waitForFinished(20000));
    EXPECT_EQ(server.exitCode(), 0);
    EXPECT_FALSE(Keys().contains(QStringLiteral("Disable Script Debugger")))
        << "only a normal start writes the debugger values";
}

TEST_F(ProgramTest, HelpAndVersionPrintAndEndBeforeAnyWindow)
{
    struct Case {
        const char* arg;
        const char* says;
    };
    // -h is expected to print the usage text, which mentions --version.
    const Case cases[]
        = { { "--help", "Usage: Farewise [--set KEY=VALUE]..." }, { "--version", "Farewise " }, { "-h", "--version" } };
    for (const Case& c : cases) {
        QProcess p;
        Start(p, { QString::fromUtf8(c.arg) });
        ASSERT_TRUE(p.waitForFinished(20000)) << c.arg << ": still running, so it opened a window";
        EXPECT_EQ(p.exitCode(), 0) << c.arg;
        EXPECT_TRUE(p.readAllStandardOutput().contains(c.says)) << c.arg;
    }
}

TEST_F(ProgramTest, SecondStartRaisesTheFirst)
{
    QProcess first;
    Start(first, {});
    QLocalSocket probe;
    // Each try waits up to 200 ms for the first copy's instance server. abort drops the probe so
    // the next try starts fresh, and a dead process ends the wait early.
    ASSERT_TRUE(WaitFor(
        [&] {
            probe.connectToServer(CFarewiseWindow::InstanceServerName());
            bool up = probe.waitForConnected(200);
            probe.abort();
            return up || first.state() == QProcess::NotRunning;
        },
        90000));
    // If the wait ended because the process died, the test fails here and prints that process's
    // stderr.
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();
    EXPECT_TRUE(Keys().contains(QStringLiteral("DisableScriptDebuggerIE")));

    QProcess second;
    Start(second, {});
    // The second copy must hand over to the first and exit with code 0 on its own instead of
    // opening a window.
    ASSERT_TRUE(second.waitForFinished(30000)) << "the second copy kept running";
    EXPECT_EQ(second.exitCode(), 0);
    QByteArray log;
    EXPECT_TRUE(WaitFor(
        [&] {
            // stderr is gathered across polls because each read drains what has arrived, and the
            // line may come split between reads.
            log += first.readAllStandardError();
            return log.contains("restore requested");
        },
        10000))
        << log.toStdString();
    // The first copy is stopped so it does not outlive the test.
    first.terminate();
    first.waitForFinished(15000);
}
