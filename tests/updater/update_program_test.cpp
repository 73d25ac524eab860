// SPDX-License-Identifier: GPL-3.0-or-later
// The Update program from start to end, without a display: the simulator's
// home site serves a signed archive and cuts the first transfer midway; the
// program resumes, checks, unpacks over its own folder and starts the
// Farewise it just delivered.
#include "sites/home_update.h"
#include "sites/simulator.h"
#include "test_support.h"
#include "updater/update_signature.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

using namespace testing_support;

namespace {

// Runs the program with QT_QPA_PLATFORM=offscreen, its output into the files
// given; its exit status, or -1 when it had to be killed after the time limit.
int RunOffscreen(
    const std::vector<std::string>& args, int limitSeconds, const std::string& out = "", const std::string& err = "")
{
    std::vector<std::string> env = { "QT_QPA_PLATFORM=offscreen" };
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (!out.empty())
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!err.empty())
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    int spawned = ::posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return -2;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitForFile(const std::string& path, int limitSeconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace

TEST(UpdateProgram, DownloadsResumesVerifiesUnpacksAndRestarts)
{
    TempDir site, root;
    // The installed program: the updater and an old Farewise, in a folder
    // named as a user here would name it.
    const std::filesystem::path app = root / u8"云翼宝 测试";
    std::filesystem::create_directory(app);
    std::filesystem::copy_file(FAREWISE_BIN_DIR "/Update", app / "Update");
    const std::string recorder = "#!/bin/sh\necho \"$0 $#\" > \"$(dirname \"$0\")/started-";
    WriteFile(app / "Farewise", recorder + "old.txt\"\n");
    ::chmod((app / "Farewise").c_str(), 0755);

    // The update delivers a new Farewise (executable) and data.
    ZipSpec program { "Farewise", recorder + "new.txt\"\n" };
    program.external = 0100755u << 16;
    ASSERT_TRUE(ZipWrite(site / "farewise.zip",
        { program, { "data/readme.txt", "updated" }, { "data/blob.bin", PatternBytes(400000) } }));
    std::string publicKey, secretKey;
    MakeSigningKeyPair(&publicKey, &secretKey);
    CUpdateSiteOptions& o = UpdateSiteOptions();
    o = CUpdateSiteOptions {};
    o.m_bOffer = true;
    o.m_strArchive = site / "farewise.zip";
    o.m_strSecretKeyHex = secretKey;
    o.m_nCutAt = 200000;
    RearmUpdateSite();

    CSiteSimulator sim { CSimulatorOptions {} };
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    const std::string home = "http://127.0.0.1:" + std::to_string(sim.HomePort());

    int status = RunOffscreen({ app / "Update", "--set", "home_site=" + home, "--set", "update.public_key=" + publicKey,
                                  home + kUpdateArchivePath },
        120);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(WaitForFile(app / "started-new.txt", 30)) << "the delivered Farewise was not started";
    sim.Stop();

    EXPECT_FALSE(std::filesystem::exists(app / "started-old.txt"));
    EXPECT_EQ(ReadFile(app / "started-new.txt"), (app / "Farewise 0\n").string()) << "started without arguments";
    EXPECT_EQ(ReadFile(app / "data/readme.txt"), "updated");
    EXPECT_FALSE(std::filesystem::exists(app / "update.zip")) << "the applied archive stayed";
    CUpdateSiteCounts counts = UpdateSiteCounts();
    EXPECT_TRUE(counts.m_bCut);
    EXPECT_EQ(counts.m_nWhole, 1);
    EXPECT_EQ(counts.m_nRanged, 1);
}

// The program's answers to what a user or a script may hand it: each failure
// is printed with its name, nothing is started, and the exit status says so.
TEST(UpdateProgram, FailuresExitNonZeroAndStartNothing)
{
    TempDir site;
    ASSERT_TRUE(ZipWrite(site / "farewise.zip", { { "Farewise", "#!/bin/sh\n" }, { "data/readme.txt", "updated" } }));
    std::string publicKey, secretKey, otherPublic, otherSecret;
    MakeSigningKeyPair(&publicKey, &secretKey);
    MakeSigningKeyPair(&otherPublic, &otherSecret);
    CUpdateSiteOptions& o = UpdateSiteOptions();
    o = CUpdateSiteOptions {};
    o.m_bOffer = true;
    o.m_strArchive = site / "farewise.zip";
    o.m_strSecretKeyHex = otherSecret; // signed, but not by the key the updater trusts
    RearmUpdateSite();
    CSiteSimulator sim { CSimulatorOptions {} };
    std::string error;
    ASSERT_TRUE(sim.Start(&error)) << error;
    const std::string home = "http://127.0.0.1:" + std::to_string(sim.HomePort());

    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        const char* printed; // on stdout for --help, else on stderr
    };
    const Case cases[] = {
        { "--help", { "--help" }, 0, "Usage: Update" },
        { "no argument", { "--unattended" }, 2, "no update address or archive named" },
        { "an unknown option", { "--bogus", "/tmp/u.zip" }, 2, "unknown option '--bogus'" },
        { "a missing archive", { "--unattended", site / "none.zip" }, 1, u8"找不到升级文件" },
        { "a wrong signature", { "--unattended", home + kUpdateArchivePath }, 1, u8"签名校验失败" },
        { "another host", { "--unattended", "http://127.0.0.2:9/update/farewise.zip" }, 1, u8"升级地址不在官网上" },
        { "ftp", { "--unattended", "ftp://127.0.0.1/update/farewise.zip" }, 1, u8"http地址" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app;
        std::filesystem::copy_file(FAREWISE_BIN_DIR "/Update", app / "Update");
        WriteFile(app / "Farewise", "#!/bin/sh\ntouch \"$(dirname \"$0\")/started\"\n");
        ::chmod((app / "Farewise").c_str(), 0755);
        std::vector<std::string> args
            = { app / "Update", "--set", "home_site=" + home, "--set", "update.public_key=" + publicKey };
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(RunOffscreen(args, 60, app / "out.txt", app / "err.txt"), c.status);
        std::string printed = ReadFile(app / (c.status == 0 ? "out.txt" : "err.txt"));
        EXPECT_NE(printed.find(c.printed), std::string::npos) << printed;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(std::filesystem::exists(app / "started")) << "Farewise started as if updated";
        EXPECT_FALSE(std::filesystem::exists(app / "update.zip")) << "the unverified archive stayed";
        EXPECT_FALSE(std::filesystem::exists(app / "data/readme.txt"));
    }
    sim.Stop();
}
