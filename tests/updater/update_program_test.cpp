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
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

using namespace testing_support;

namespace {

// Runs the program with QT_QPA_PLATFORM=offscreen; its exit status, or -1 when
// it had to be killed after the time limit.
int RunOffscreen(const std::vector<std::string>& args, int limitSeconds)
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
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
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
    TempDir site, app;
    // The installed program: the updater and an old Farewise.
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
    EXPECT_EQ(ReadFile(app / "started-new.txt"), app / "Farewise 0\n") << "started without arguments";
    EXPECT_EQ(ReadFile(app / "data/readme.txt"), "updated");
    EXPECT_EQ(ReadFile(app / "update.zip"), ReadFile(site / "farewise.zip"));
    CUpdateSiteCounts counts = UpdateSiteCounts();
    EXPECT_TRUE(counts.m_bCut);
    EXPECT_EQ(counts.m_nWhole, 1);
    EXPECT_EQ(counts.m_nRanged, 1);
}
