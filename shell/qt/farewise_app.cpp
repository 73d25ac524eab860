// SPDX-License-Identifier: GPL-3.0-or-later
#include "farewise_app.h"

#include "desktop.h"
#include "farewise_window.h"
#include "platform/settings.h"
#include "program_identity.h"
#include "qt_translations.h"
#include "shell/app_startup.h"
#include "shell/key_store.h"
#include "worker_browser.h"

#include <QApplication>
#include <QIcon>
#include <QLocalSocket>

#include <cstdio>
#include <unistd.h>

CFarewiseApp::CFarewiseApp(int& argc, char** argv)
    : m_argc(argc)
    , m_argv(argv)
{
    for (int i = 1; i < argc; ++i)
        m_args.emplace_back(argv[i]);
}

bool CFarewiseApp::RaiseRunningCopy(int timeoutMs, const QByteArray& trip)
{
    QLocalSocket socket;
    socket.connectToServer(CFarewiseWindow::InstanceServerName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(trip.isEmpty() ? QByteArray("raise\n") : "open-trip " + trip + "\n");
    socket.waitForBytesWritten(timeoutMs);
    // The running copy hangs up once it has acted.
    socket.waitForDisconnected(timeoutMs);
    return true;
}

int CFarewiseApp::RefuseSettings(const std::string& error)
{
    std::fprintf(stderr, "Farewise: %s\n", error.c_str());
    // Started from the menu, nobody reads stderr: the reason is shown in a
    // box where there is a screen to show it on.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool screen = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (screen && platform != "offscreen" && platform != "minimal") {
        QApplication app(m_argc, m_argv);
        InstallQtTranslations();
        CQtDesktop desktop;
        desktop.Message(nullptr, QStringLiteral("云翼宝"),
            QStringLiteral("设置有误，云翼宝无法启动：\n") + QString::fromUtf8(error.c_str()), IDesktop::Buttons::Ok);
    }
    return 2;
}

int CFarewiseApp::Run()
{
    // Answered before anything starts: no settings read, no window, no engine.
    for (const std::string& arg : m_args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(CFarewiseWindow::UsageText().toUtf8().constData(), stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s\n", CFarewiseWindow::VersionLine().toUtf8().constData());
            return 0;
        }
    }
    if (const Status loaded = Settings::Instance().LoadFromEnvironment(); !loaded)
        return RefuseSettings(loaded.Message());
    for (size_t i = 0; i < m_args.size(); ++i) {
        if (m_args[i] != "--set" || i + 1 >= m_args.size())
            continue;
        if (const Status set = Settings::Instance().SetAssignment(m_args[++i]); !set)
            return RefuseSettings(set.Message());
    }

    switch (ParseStartSwitches(m_args)) {
    case StartMode::Register: {
        // Errors are not reported; the program ends either way.
        CKeyStore store;
        char exe[4096] = {};
        ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        static_cast<void>(
            RegisterServer(store, n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(m_argv[0])));
        return 0;
    }
    case StartMode::Unregister: {
        CKeyStore store;
        static_cast<void>(UnregisterServer(store));
        return 0;
    }
    case StartMode::Server:
        // Started as a server: there is no client on this platform to serve.
        return 0;
    case StartMode::Normal:
        break;
    }

    PrepareWebEngineEnvironment();
    RegisterWorkerSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(m_argc, m_argv);
    InstallQtTranslations();
    QApplication::setApplicationName(QStringLiteral("Farewise"));
    QApplication::setApplicationDisplayName(ProgramDisplayName());
    // On Wayland the window is matched to its desktop entry (name, icon) by this.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));

    // --open-trip JSON: a notification's "查看" when no window was running.
    QByteArray trip;
    for (size_t i = 0; i + 1 < m_args.size(); ++i)
        if (m_args[i] == "--open-trip")
            trip = CheckedTripJson(QByteArray::fromStdString(m_args[i + 1]));
    if (RaiseRunningCopy(2000, trip))
        return 0;

    // A store that cannot be written only leaves the debugger values unset.
    CKeyStore store;
    static_cast<void>(WriteScriptDebuggerValues(store));

    CQtDesktop desktop;
    int code = 0;
    {
        // The workers' request filter lives exactly as long as the window.
        CFarewiseWindow window(&desktop);
        window.OnInitDialog();
        if (!trip.isEmpty())
            window.OpenTrip(trip);
        code = QApplication::exec();
    }
    return code;
}
