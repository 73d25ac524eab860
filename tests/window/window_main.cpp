// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests need a display: without one, they start a private Xvfb,
// which picks a free display number itself (-displayfd), so that parallel
// test runs never race for one.
#include "shell/qt/worker_browser.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

pid_t StartXvfb()
{
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    pid_t pid = ::fork();
    if (pid == 0) {
        // The display dies with the tests, however they end.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::close(fds[0]);
        int devnull = ::open("/dev/null", O_WRONLY);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
        std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty())
        return -1;
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    pid_t xvfb = -1;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland)) {
        xvfb = StartXvfb();
        if (xvfb < 0) {
            std::fprintf(stderr, "window tests: no display and Xvfb could not start\n");
            return 1;
        }
    }
    // The window keeps the price history and its watches in the user's data
    // folder, its place in the user's config folder, and tells the desktop of new lows: point both somewhere of the
    // tests' own, never at the real user's.
    char dataHome[] = "/tmp/farewise-window-data-XXXXXX";
    if (!::mkdtemp(dataHome)) {
        std::fprintf(stderr, "window tests: no temporary folder\n");
        return 1;
    }
    ::setenv("XDG_DATA_HOME", dataHome, 1);
    // The window keeps its size and place there.
    ::setenv("XDG_CONFIG_HOME", (std::string(dataHome) + "/config").c_str(), 1);
    // And the last search's form in the state folder.
    ::setenv("XDG_STATE_HOME", (std::string(dataHome) + "/state").c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", (std::string("unix:path=") + dataHome + "/no-bus").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    PrepareWebEngineEnvironment();
    RegisterWorkerSchemes();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    int code = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        code = RUN_ALL_TESTS();
    }
    if (xvfb > 0) {
        ::kill(xvfb, SIGTERM);
        ::waitpid(xvfb, nullptr, 0);
    }
    std::error_code ignored;
    std::filesystem::remove_all(dataHome, ignored);
    return code;
}
