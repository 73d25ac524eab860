// SPDX-License-Identifier: GPL-3.0-or-later
// watch install-timer | remove-timer: the systemd user units that run due
// watches while no window is open.
#include "cmd_watch.h"

#include "platform/program_paths.h"
#include "watch_timer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iostream>

extern char** environ;

namespace cli {

namespace {

std::string UnitDir() { return UserConfigHome() + "/systemd/user"; }

std::string ThisProgram()
{
    char path[PATH_MAX] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        throw std::runtime_error("cannot tell where this program is");
    return std::string(path, static_cast<size_t>(n));
}

std::string AbsoluteSettingsFile()
{
    const char* file = std::getenv("FAREWISE_SETTINGS");
    if (!file || !*file)
        return "";
    char resolved[PATH_MAX] = {};
    return realpath(file, resolved) ? std::string(resolved) : std::string(file);
}

// `systemctl --user ARGS...`, its output sent to stderr (stdout carries only
// JSON). Its exit status, or -1 when it cannot be started.
int SystemctlUser(std::vector<std::string> args)
{
    args.insert(args.begin(), { "systemctl", "--user" });
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "systemctl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

int RunWatchInstallTimer(ArgReader& args)
{
    args.Finish();
    std::vector<std::string> written;
    const Status installed
        = InstallWatchTimer(UnitDir(), BuildWatchTimerUnits(ThisProgram(), AbsoluteSettingsFile()), &written);
    if (!installed) {
        std::cerr << "farewise-cli: " << installed.Message() << "\n";
        return 1;
    }
    // The units are in place and enabled either way; without a user manager
    // running now, the timer starts at the next login.
    const bool started = SystemctlUser({ "daemon-reload" }) == 0 && SystemctlUser({ "start", kWatchTimerUnit }) == 0;
    if (!started)
        std::cerr << u8"farewise-cli: 定时器已安装，但现在无法启动（systemctl --user）；下次登录时启动\n";
    nlohmann::json files = nlohmann::json::array();
    for (const std::string& path : written)
        files.push_back(path);
    PrintJson({ { "installed", files }, { "started", started } });
    return 0;
}

int RunWatchRemoveTimer(ArgReader& args)
{
    args.Finish();
    // Stopped first, so no run starts from a unit that is about to go.
    const bool stopped = SystemctlUser({ "stop", kWatchTimerUnit }) == 0;
    std::vector<std::string> removed;
    if (const Status status = RemoveWatchTimer(UnitDir(), &removed); !status) {
        std::cerr << "farewise-cli: " << status.Message() << "\n";
        return 1;
    }
    if (stopped)
        SystemctlUser({ "daemon-reload" });
    nlohmann::json files = nlohmann::json::array();
    for (const std::string& path : removed)
        files.push_back(path);
    PrintJson({ { "removed", files } });
    return 0;
}

} // namespace cli
