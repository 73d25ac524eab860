// SPDX-License-Identifier: GPL-3.0-or-later
// watch install-timer / remove-timer against a temporary XDG_CONFIG_HOME and
// a stand-in systemctl on PATH: the real user's units are never touched.
#include "cli/watch_timer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace {

// Returns the whole file as one string; when the file cannot be opened nothing is streamed and the
// result is empty, so the unit checks below fail rather than crash.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each test runs in its own mkdtemp folder: bin holds the systemctl script, config serves as
// XDG_CONFIG_HOME, and settings is handed to the program. TearDown deletes the whole tree, so
// units written there never reach the user's own folders.
class WatchTimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable array and
        // m_dir is taken from it only after the call.
        char pattern[] = "/tmp/watchtimerXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        fs::create_directories(m_dir / "bin");
        fs::create_directories(m_dir / "config");
        // The install test expects this file's path in the service's Environment line, so the file
        // must exist before the program runs.
        std::ofstream(m_dir / "settings") << "home_site=http://127.0.0.1:1\n";
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A systemctl that logs its arguments and exits with `status`.
    void FakeSystemctl(int status)
    {
        // The script appends its arguments to systemctl.log, one call per line, then prints a line
        // on stdout; because the tests parse the program's stdout as JSON, that line must not
        // reach it. owner_all makes the script executable.
        const fs::path script = m_dir / "bin" / "systemctl";
        std::ofstream(script) << "#!/bin/sh\necho \"$*\" >> '" << (m_dir / "systemctl.log").string()
                              << "'\necho 'a word for the terminal'\nexit " << status << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    // farewise-cli with this test's config folder and PATH; stdout only.
    int Cli(const std::string& args, std::string* out)
    {
        // The test's bin comes first on PATH, so its systemctl is found before any other; stderr
        // goes to /dev/null, so out holds only the program's stdout.
        const std::string command = "env XDG_CONFIG_HOME='" + (m_dir / "config").string() + "' PATH='"
            + (m_dir / "bin").string() + ":/usr/bin:/bin' FAREWISE_SETTINGS='" + (m_dir / "settings").string() + "' "
            + FAREWISE_BIN_DIR + "/farewise-cli " + args + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        std::array<char, 4096> buffer {};
        size_t n;
        // Reads until fread returns 0 at end of stream; WEXITSTATUS of pclose gives the program's
        // exit code.
        while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            out->append(buffer.data(), n);
        return WEXITSTATUS(pclose(pipe));
    }

    fs::path UnitDir() const { return m_dir / "config" / "systemd" / "user"; }
    fs::path m_dir;
};

TEST_F(WatchTimerTest, InstallWritesEnabledUnitsAndRemoveTakesThemAway)
{
    FakeSystemctl(0);
    std::string out;
    ASSERT_EQ(Cli("watch install-timer", &out), 0);
    // started reports whether systemctl succeeded; installed lists three paths, the same three
    // that remove-timer must take away below.
    const auto installed = nlohmann::json::parse(out);
    EXPECT_TRUE(installed.at("started").get<bool>());
    EXPECT_EQ(installed.at("installed").size(), 3u);

    const std::string service = ReadAll(UnitDir() / kWatchServiceUnit);
    // ExecStart names the program by its canonical path, quoted, so a link or relative path in the
    // build folder is resolved when the unit is written.
    EXPECT_NE(service.find("ExecStart=\"" + fs::canonical(std::string(FAREWISE_BIN_DIR) + "/farewise-cli").string()
                  + "\" watch run\n"),
        std::string::npos)
        << service;
    EXPECT_NE(
        service.find("Environment=\"FAREWISE_SETTINGS=" + (m_dir / "settings").string() + "\"\n"), std::string::npos)
        << "the runs read the settings the installer had";
    EXPECT_EQ(service.find('@'), std::string::npos) << "every marker filled in";
    const std::string timer = ReadAll(UnitDir() / kWatchTimerUnit);
    EXPECT_NE(timer.find("WantedBy=timers.target"), std::string::npos);
    // The enable link is relative and is made by the program itself: the log shows systemctl was
    // asked only to reload and to start.
    EXPECT_EQ(fs::read_symlink(UnitDir() / "timers.target.wants" / kWatchTimerUnit), fs::path("..") / kWatchTimerUnit);
    EXPECT_EQ(ReadAll(m_dir / "systemctl.log"), "--user daemon-reload\n--user start farewise-watch.timer\n");

    // Installing again replaces the files in place.
    out.clear();
    ASSERT_EQ(Cli("watch install-timer", &out), 0);

    out.clear();
    ASSERT_EQ(Cli("watch remove-timer", &out), 0);
    EXPECT_EQ(nlohmann::json::parse(out).at("removed").size(), 3u);
    EXPECT_FALSE(fs::exists(UnitDir() / kWatchServiceUnit));
    EXPECT_FALSE(fs::exists(UnitDir() / kWatchTimerUnit));
    EXPECT_FALSE(fs::is_symlink(UnitDir() / "timers.target.wants" / kWatchTimerUnit));
    out.clear();
    // A second removal still exits 0 and reports an empty removed list.
    ASSERT_EQ(Cli("watch remove-timer", &out), 0) << "removing what is not there is fine";
    EXPECT_TRUE(nlohmann::json::parse(out).at("removed").empty());
}

TEST_F(WatchTimerTest, WithoutAUserManagerTheUnitsStillGoInPlace)
{
    // With systemctl exiting 1 on every call, the install still exits 0 and leaves the files and
    // the link in place, with started false.
    FakeSystemctl(1);
    std::string out;
    ASSERT_EQ(Cli("watch install-timer", &out), 0);
    EXPECT_FALSE(nlohmann::json::parse(out).at("started").get<bool>());
    EXPECT_TRUE(fs::exists(UnitDir() / kWatchServiceUnit));
    EXPECT_TRUE(fs::is_symlink(UnitDir() / "timers.target.wants" / kWatchTimerUnit));

    // A unit folder that cannot be made is an error, not a success.
    fs::remove_all(m_dir / "config");
    // A regular file where config should be makes the unit folder impossible to create; the
    // program must exit 1 and print nothing on stdout.
    std::ofstream(m_dir / "config") << "a file where the folder should be";
    out.clear();
    EXPECT_EQ(Cli("watch install-timer", &out), 1);
    EXPECT_TRUE(out.empty());
}

TEST(WatchTimerUnits, OddPathsAreQuotedForSystemd)
{
    // Inside the quoted ExecStart a percent sign is doubled, a dollar sign doubled and a double
    // quote escaped with a backslash; the settings path in Environment keeps its space and dollar
    // sign as given.
    const CWatchTimerUnits units = BuildWatchTimerUnits("/opt/my apps/100%/$HOME/\"cli\"", "/etc/a b/$x");
    EXPECT_NE(
        units.m_strService.find("ExecStart=\"/opt/my apps/100%%/$$HOME/\\\"cli\\\"\" watch run"), std::string::npos)
        << units.m_strService;
    EXPECT_NE(units.m_strService.find("Environment=\"FAREWISE_SETTINGS=/etc/a b/$x\""), std::string::npos);
    // An empty settings path leaves out the Environment line altogether.
    EXPECT_EQ(BuildWatchTimerUnits("/usr/bin/farewise-cli", "").m_strService.find("Environment="), std::string::npos);
}

} // namespace
