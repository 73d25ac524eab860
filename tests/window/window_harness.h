// SPDX-License-Identifier: GPL-3.0-or-later
// What the window tests share: a desktop whose message boxes the test answers,
// the booking-site simulator on ephemeral ports, a program folder of its own,
// and waiting on the event loop. Compiled for GBK text like every test: Qt
// texts with Chinese are written as QStringLiteral (UTF-16).
#pragma once
#include "platform/program_paths.h"
#include "platform/settings.h"
#include "shell/qt/desktop.h"
#include "shell/qt/qt_text.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWebEnginePage>

#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Runs a script in a page and waits for its result.
inline QVariant Evaluate(QWebEnginePage* page, const QString& script, int timeoutMs = 10000)
{
    bool done = false;
    QVariant value;
    page->runJavaScript(script, [&](const QVariant& v) {
        value = v;
        done = true;
    });
    WaitFor([&] { return done; }, timeoutMs);
    return value;
}

class FakeDesktop final : public IDesktop {
public:
    struct Box {
        QString caption;
        QString text;
        Buttons buttons;
    };
    bool Message(QWidget*, const QString& caption, const QString& text, Buttons buttons) override
    {
        boxes.push_back({ caption, text, buttons });
        if (answers.empty())
            return true;
        bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    int Choose(QWidget*, const QString&, const QString& text, const QStringList& options) override
    {
        choices.emplace_back(text, options);
        if (choiceAnswers.empty())
            return -1;
        const int answer = choiceAnswers.front();
        choiceAnswers.pop_front();
        return answer;
    }
    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        started.emplace_back(program, arguments);
        return true;
    }
    bool OpenWebPage(const QString& address) override
    {
        opened.push_back(address);
        return openWorks;
    }
    void ShowUnopenedAddress(QWidget*, const QString& address) override { unopened.push_back(address); }
    QString ChooseSaveFile(QWidget*, const QString& caption, const QString& suggested, const QString&) override
    {
        saveDialogs.push_back({ caption, suggested });
        if (savePaths.empty())
            return QString();
        QString path = savePaths.front();
        savePaths.pop_front();
        return path;
    }

    std::vector<Box> boxes;
    std::deque<bool> answers;
    std::vector<std::pair<QString, QStringList>> started;
    std::vector<QString> opened;
    // What OpenWebPage answers; the addresses shown as not opened.
    bool openWorks = true;
    std::vector<QString> unopened;
    std::vector<std::pair<QString, QString>> saveDialogs;
    // What the save dialogs answer, in turn; "" (or none left) is a cancel.
    std::deque<QString> savePaths;
    // The questions with choices asked (text, choices) and their answers, in
    // turn: the index of a choice; -1 (or none left) is a cancel.
    std::vector<std::pair<QString, QStringList>> choices;
    std::deque<int> choiceAnswers;
};

// Links the built page files (not the built result pages) into a folder.
inline void LinkPageFiles(const QString& folder)
{
    const QDir data(QStringLiteral(FAREWISE_BIN_DIR "/data"));
    QDir().mkpath(folder);
    for (const QString& entry : data.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry != QLatin1String("ticketinfo"))
            QFile::link(data.filePath(entry), folder + QLatin1Char('/') + entry);
}

// A program folder of its own, named as a user here would name it (Chinese
// characters and a space): the built page files linked in, the result pages
// written into a folder of this test.
class TestAppDir {
public:
    TestAppDir()
        : m_root(m_dir.path() + QStringLiteral("/云翼宝 测试"))
    {
        LinkPageFiles(m_root.filePath(QStringLiteral("data")));
        m_root.mkpath(QStringLiteral("data/ticketinfo"));
        SetAppDir(Path());
    }
    ~TestAppDir() { SetAppDir(FAREWISE_BIN_DIR); }
    std::string Path() const { return QFile::encodeName(m_root.path()).toStdString(); }
    QString File(const QString& name) const { return m_root.filePath(name); }

private:
    QTemporaryDir m_dir;
    QDir m_root;
};

// An installed copy: <prefix>/bin standing for the program folder beside
// <prefix>/share/farewise, and the user's folders inside the test's own.
class TestInstalledCopy {
public:
    TestInstalledCopy()
        : m_prefix(m_dir.path() + QStringLiteral("/usr"))
    {
        LinkPageFiles(m_prefix.filePath(QStringLiteral("share/farewise")));
        m_prefix.mkpath(QStringLiteral("bin"));
        m_savedCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
        SetAppDir(QFile::encodeName(Bin()).toStdString());
    }
    ~TestInstalledCopy()
    {
        if (m_savedCache.isNull())
            qunsetenv("XDG_CACHE_HOME");
        else
            qputenv("XDG_CACHE_HOME", m_savedCache);
    }
    QString Bin() const { return m_prefix.filePath(QStringLiteral("bin")); }
    QString Pages() const { return m_prefix.filePath(QStringLiteral("share/farewise")); }
    QString Cache() const { return m_dir.filePath(QStringLiteral("cache/farewise")); }

private:
    QTemporaryDir m_dir;
    QDir m_prefix;
    QByteArray m_savedCache;
};

// farewise-sites on ephemeral ports; its settings are made the program's.
class Simulator {
public:
    explicit Simulator(const QStringList& extra = {})
    {
        const QString manifest = m_dir.filePath(QStringLiteral("manifest.json"));
        m_process.setProgram(QStringLiteral(FAREWISE_BIN_DIR "/farewise-sites"));
        // Fares count their days ahead from the day the test started, even past midnight.
        m_process.setArguments(
            QStringList { QStringLiteral("--base-port"), QStringLiteral("0"), QStringLiteral("--manifest"), manifest,
                QStringLiteral("--today"), QDate::currentDate().toString(Qt::ISODate) }
            + extra);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start();
        WaitFor([&] { return QFile::exists(manifest) && QFile(manifest).size() > 0; }, 20000);
        QFile file(manifest);
        file.open(QIODevice::ReadOnly);
        const QJsonObject settings
            = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("settings")).toObject();
        Settings::Instance().ResetToDefaults();
        // A host the settings refuse would leave that site on its default: not ready.
        bool accepted = true;
        for (auto it = settings.begin(); it != settings.end(); ++it)
            accepted = Settings::Instance().Set(GbkFromQString(it.key()), GbkFromQString(it.value().toString())).IsOk()
                && accepted;
        m_bReady = accepted && !settings.isEmpty();
    }
    ~Simulator()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
        Settings::Instance().ResetToDefaults();
    }
    bool Ready() const { return m_bReady; }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_bReady = false;
};
