// SPDX-License-Identifier: GPL-3.0-or-later
#include "farewise_app.h"

#include "desktop.h"
#include "farewise_window.h"
#include "platform/key_store.h"
#include "platform/settings.h"
#include "shell/app_startup.h"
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

bool CFarewiseApp::RaiseRunningCopy(int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(CFarewiseWindow::InstanceServerName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write("raise\n");
    socket.waitForBytesWritten(timeoutMs);
    // The running copy hangs up once it has acted.
    socket.waitForDisconnected(timeoutMs);
    return true;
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
    std::string error;
    if (!Settings::Instance().LoadFromEnvironment(&error)) {
        std::fprintf(stderr, "Farewise: %s\n", error.c_str());
        return 2;
    }
    for (size_t i = 0; i < m_args.size(); ++i) {
        if (m_args[i] == "--set" && i + 1 < m_args.size() && !Settings::Instance().SetAssignment(m_args[++i], &error)) {
            std::fprintf(stderr, "Farewise: %s\n", error.c_str());
            return 2;
        }
    }

    switch (ParseStartSwitches(m_args)) {
    case StartMode::Register: {
        // Errors are not reported; the program ends either way.
        CKeyStore store;
        char exe[4096] = {};
        ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
        RegisterServer(store, n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string(m_argv[0]));
        return 0;
    }
    case StartMode::Unregister: {
        CKeyStore store;
        UnregisterServer(store);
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
    QApplication::setApplicationName(QStringLiteral("Farewise"));
    QApplication::setApplicationDisplayName(QStringLiteral("云翼宝"));

    if (RaiseRunningCopy())
        return 0;

    CKeyStore store;
    WriteScriptDebuggerValues(store);

    CQtDesktop desktop;
    int code = 0;
    {
        // The workers' request filter lives exactly as long as the window.
        CFarewiseWindow window(&desktop);
        window.OnInitDialog();
        code = QApplication::exec();
    }
    return code;
}
