// SPDX-License-Identifier: GPL-3.0-or-later
// The farewise-sites program as scripts run it: manifest, stdout, signals.
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// The test's own environment, handed to posix_spawn so the program runs with it.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// pid stays -1 when the spawn failed. out and err are the files that receive the program's stdout
// and stderr.
struct Child {
    pid_t pid = -1;
    fs::path out;
    fs::path err;
};

// Starts farewise-sites from FAREWISE_BIN_DIR with the given arguments, with fds 1 and 2 opened on
// fresh, truncated files in dir. It returns at once without waiting.
Child Spawn(const fs::path& dir, std::vector<std::string> args)
{
    Child run;
    run.out = dir / "stdout.txt";
    run.err = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv[0] is the full program path, which posix_spawn also uses as the file to run, since it
    // does no PATH search.
    args.insert(args.begin(), std::string(FAREWISE_BIN_DIR) + "/farewise-sites");
    std::vector<char*> argv;
    // The pointers point into the strings of args, so args must not change until posix_spawn has
    // used them.
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawn returns an error number rather than -1, so any nonzero result counts as failure
    // and leaves pid at -1 for the callers' ASSERT_GT.
    if (posix_spawn(&run.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        run.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// The exit status, or -1 when the program has not ended in time.
int WaitForExit(pid_t pid, std::chrono::seconds limit)
{
    // Polls waitpid every 20 ms without blocking. A program ended by a signal reports 128 plus its
    // number, as shells do; for example, 143 after SIGTERM.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On time-out the program is killed and reaped, so no process outlives the test, and -1 never
    // matches an expected status.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::string ReadAll(const fs::path& path)
{
    // Binary mode keeps the bytes as written, so stdout can be compared byte for byte with the
    // manifest.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/farewise-sites-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    // Removes everything the program wrote, even after a failed assertion.
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

TEST_F(ProgramTest, WritesManifestServesAndStopsCleanlyOnSigterm)
{
    const fs::path manifestPath = m_dir / "sites.json";
    const fs::path settingsPath = m_dir / "sites.conf";
    Child run = Spawn(
        m_dir, { "--settings", settingsPath.string(), "--manifest", manifestPath.string(), "--hang", u8"上海航空" });
    ASSERT_GT(run.pid, 0);
    // Waits up to 60 s, polling every 20 ms, for the program to write its manifest.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(manifestPath) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(manifestPath)) << ReadAll(run.err);
    // Renamed into place: complete at the moment it exists, no temporary left.
    const std::string manifestText = ReadAll(manifestPath);
    const auto manifest = nlohmann::json::parse(manifestText);
    // Exactly four entries must exist: stdout.txt, stderr.txt, the manifest and the settings file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 4);
    // The settings file holds the manifest's settings as the KEY=VALUE lines FAREWISE_SETTINGS reads.
    std::string expected;
    // nlohmann::json objects iterate their keys in sorted order, so the settings file must list
    // its lines in that order.
    for (const auto& [key, value] : manifest.at("settings").items())
        expected += key + "=" + value.get<std::string>() + "\n";
    EXPECT_EQ(ReadAll(settingsPath), expected);
    EXPECT_NE(expected.find("home_site=http://127.0.0.1:"), std::string::npos) << expected;

    httplib::Client home("127.0.0.1", manifest.at("home").get<int>());
    auto neutral = home.Get("/neutral.html");
    ASSERT_TRUE(neutral);
    EXPECT_EQ(neutral->status, 200);

    // An answer left hanging must not keep the program from ending.
    std::thread hanging([port = manifest.at("sites").at(u8"上海航空").get<int>()] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(120);
        client.Get("/");
    });
    // Gives the hanging request time to reach the program before SIGTERM.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    EXPECT_EQ(WaitForExit(run.pid, std::chrono::seconds(60)), 0);
    // The thread can end well inside its 120 s read timeout only if the program's exit closes its
    // connection.
    hanging.join();
    EXPECT_EQ(ReadAll(run.out), manifestText) << "stdout holds the manifest";
}

// Megabytes to a client that reads a trickle: the stop must not wait for it.
TEST_F(ProgramTest, StopsOnSigtermWhileSendingAHugePageToASlowReader)
{
    const fs::path manifestPath = m_dir / "sites.json";
    Child run = Spawn(m_dir, { "--manifest", manifestPath.string(), "--huge", "all" });
    ASSERT_GT(run.pid, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(manifestPath) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(manifestPath)) << ReadAll(run.err);
    const auto manifest = nlohmann::json::parse(ReadAll(manifestPath));

    // A raw socket is used instead of httplib, so the receive buffer can be shrunk and the reading
    // pace controlled.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    int small = 4096;
    // Set before connect, so the small window applies to this connection and the server's sends
    // soon stall.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(manifest.at("sites").at(u8"春秋航空").get<int>()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    ASSERT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::atomic<bool> done { false };
    // Reads 64 bytes every 20 ms, about 3.2 KB a second, until done is set or the connection ends.
    std::thread trickle([fd, &done] {
        char byte[64];
        while (!done && recv(fd, byte, sizeof byte, 0) > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    ASSERT_EQ(kill(run.pid, SIGTERM), 0);
    // Well past the promised two seconds, so a loaded machine does not fail
    // it; without the bound the transfer would take over an hour.
    EXPECT_EQ(WaitForExit(run.pid, std::chrono::seconds(15)), 0);
    // done is set first, then shutdown wakes a recv blocked in the thread. The socket is closed
    // only after join, so the thread never reads a closed descriptor.
    done = true;
    shutdown(fd, SHUT_RDWR);
    trickle.join();
    close(fd);
}

TEST_F(ProgramTest, HelpIsUtf8AndVersionHasTheBuildDate)
{
    Child run = Spawn(m_dir, { "--help" });
    ASSERT_GT(run.pid, 0);
    EXPECT_EQ(WaitForExit(run.pid, std::chrono::seconds(60)), 0);
    const std::string help = ReadAll(run.out);
    // The help text must carry the site names as UTF-8 and document the --settings option.
    EXPECT_NE(help.find(u8"春秋航空 ... 艺龙"), std::string::npos);
    EXPECT_NE(help.find("--settings FILE"), std::string::npos);

    run = Spawn(m_dir, { "--version" });
    ASSERT_GT(run.pid, 0);
    EXPECT_EQ(WaitForExit(run.pid, std::chrono::seconds(60)), 0);
    const std::string version = ReadAll(run.out);
    // rfind with position 0 returns 0 only when the output starts with that prefix.
    EXPECT_EQ(version.rfind("farewise-sites 1.", 0), 0u) << version;
    EXPECT_NE(version.find("built 20"), std::string::npos) << version;
}

TEST_F(ProgramTest, UsageErrorExitsTwoWithOneLine)
{
    // An unknown site given to --hang and an unknown option are both usage errors.
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "--hang", "nowhere" }, std::vector<std::string> { "--bogus" } }) {
        Child run = Spawn(m_dir, args);
        ASSERT_GT(run.pid, 0);
        EXPECT_EQ(WaitForExit(run.pid, std::chrono::seconds(60)), 2);
        const std::string err = ReadAll(run.err);
        EXPECT_FALSE(err.empty());
        // The first newline must be the last character, so the error is exactly one line.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
        EXPECT_TRUE(ReadAll(run.out).empty());
    }
}

} // namespace
