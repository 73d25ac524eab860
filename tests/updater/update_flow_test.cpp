// SPDX-License-Identifier: GPL-3.0-or-later
// The updater's flow driven without a window, against the simulator's home site.
#include "platform/settings.h"
#include "sites/home_update.h"
#include "sites/simulator.h"
#include "test_support.h"
#include "updater/update_flow.h"
#include "updater/update_signature.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace testing_support;

namespace {

class FakeUi final : public CUpdateUi {
public:
    bool m_bAnswer = true;
    std::vector<std::string> m_listStatus;
    std::vector<int> m_listProgress;
    std::vector<std::string> m_listAsked;
    std::vector<std::string> m_listOpened;
    std::vector<std::string> m_listStarted;
    int m_nClosed = 0;

    void SetStatusText(const std::string& text) override { m_listStatus.push_back(text); }
    void SetProgress(int percent) override { m_listProgress.push_back(percent); }
    bool AskOkCancel(const std::string& text, const std::string& caption) override
    {
        EXPECT_EQ(caption, u8"提示");
        m_listAsked.push_back(text);
        return m_bAnswer;
    }
    void OpenUrl(const std::string& url) override { m_listOpened.push_back(url); }
    void StartProgram(const std::string& path) override { m_listStarted.push_back(path); }
    void CloseWindow() override { ++m_nClosed; }
};

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

class UpdateFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_sim = new CSiteSimulator(CSimulatorOptions {});
        std::string error;
        ASSERT_TRUE(s_sim->Start(&error)) << error;
    }
    static void TearDownTestSuite()
    {
        s_sim->Stop();
        delete s_sim;
        s_sim = nullptr;
    }
    void SetUp() override
    {
        Settings::Instance().ResetToDefaults();
        Settings::Instance().Set("home_site", Home());
        MakeSigningKeyPair(&m_strPublic, &m_strSecret);
        Settings::Instance().Set("update.public_key", m_strPublic);
        // The archive the home site serves: big enough to be cut midway.
        ASSERT_TRUE(ZipWrite(
            m_site / "farewise.zip", { { "data/new.txt", "new data" }, { "payload.bin", PatternBytes(300000) } }));
        CUpdateSiteOptions& o = UpdateSiteOptions();
        o = CUpdateSiteOptions {};
        o.m_bOffer = true;
        o.m_strArchive = m_site / "farewise.zip";
        o.m_strSecretKeyHex = m_strSecret;
        RearmUpdateSite();
    }
    void TearDown() override { Settings::Instance().ResetToDefaults(); }

    static std::string Home() { return "http://127.0.0.1:" + std::to_string(s_sim->HomePort()); }
    static std::string ArchiveAddress() { return Home() + kUpdateArchivePath; }

    static CSiteSimulator* s_sim;
    TempDir m_site;
    TempDir m_app;
    std::string m_strPublic, m_strSecret;
};
CSiteSimulator* UpdateFlowTest::s_sim = nullptr;

} // namespace

TEST(UpdateFlowArguments, ArgumentAndDomain)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(CUpdateFlow::ArgumentFromCommandLine(V {}), "");
    EXPECT_EQ(CUpdateFlow::ArgumentFromCommandLine(V { "http://a.example/u.zip" }), "http://a.example/u.zip");
    EXPECT_EQ(CUpdateFlow::ArgumentFromCommandLine(V { "junk", "http://a.example/u.zip" }), "http://a.example/u.zip");
    EXPECT_EQ(CUpdateFlow::ArgumentFromCommandLine(V { "/opt/my", "update.zip" }), "/opt/my update.zip");

    struct Case {
        const char* address;
        const char* domain;
        bool in;
    };
    const Case cases[] = {
        { "http://www.example.com/u.zip", "example.com", true },
        { "http://EXAMPLE.com:8080/u.zip", "example.com", true },
        { "www.example.com/u.zip", "example.com", true },
        { "http://badexample.com/u.zip", "example.com", false },
        { "http://evil.test/example.com/u.zip", "example.com", false },
        { "http://example.com.evil.test/u.zip", "example.com", false },
        { "http://127.0.0.1:18900/update/farewise.zip", "127.0.0.1", true },
        { "http://127.0.0.10/u.zip", "127.0.0.1", false },
        { "http://example.com/u.zip", "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUpdateFlow::HostInDomain(c.address, c.domain), c.in) << c.address << " in " << c.domain;
}

TEST_F(UpdateFlowTest, WithoutArgumentRefuses)
{
    for (bool ok : { true, false }) {
        FakeUi ui;
        ui.m_bAnswer = ok;
        CUpdateFlow flow(ui, m_app.Path());
        EXPECT_EQ(flow.Start(""), CUpdateFlow::kRefused);
        ASSERT_EQ(ui.m_listAsked.size(), 1u);
        EXPECT_TRUE(StartsWith(ui.m_listAsked[0], u8"非常抱歉，本程序不能单独运行。\n\n")) << ui.m_listAsked[0];
        EXPECT_EQ(ui.m_listOpened,
            ok ? std::vector<std::string> { Home() + "/update/download.php" } : std::vector<std::string> {});
        EXPECT_EQ(ui.m_nClosed, 1);
    }
}

TEST_F(UpdateFlowTest, AddressOnAnotherHostFetchesNothing)
{
    FakeUi ui;
    CUpdateFlow flow(ui, m_app.Path());
    EXPECT_EQ(flow.Start("http://127.0.0.1.evil.test/update/farewise.zip"), CUpdateFlow::kWait);
    EXPECT_FALSE(flow.Started());
    EXPECT_EQ(ui.m_listStatus, std::vector<std::string> { u8"链接服务器，请等待..." });
    EXPECT_EQ(ui.m_listProgress, std::vector<int> { 0 });
    EXPECT_TRUE(ui.m_listAsked.empty());
    EXPECT_EQ(ui.m_nClosed, 0);
}

TEST_F(UpdateFlowTest, LocalArchiveIsUnpackedWithoutSignature)
{
    FakeUi ui;
    CUpdateFlow flow(ui, m_app.Path());
    std::string local = m_site / "farewise.zip";
    ASSERT_EQ(flow.Start(local), CUpdateFlow::kExtractLocal);
    flow.ExtractAndRestart(flow.Source());
    EXPECT_EQ(ReadFile(m_app / "data/new.txt"), "new data");
    EXPECT_EQ(ui.m_listStarted, std::vector<std::string> { m_app / "Farewise" });
    EXPECT_EQ(ui.m_nClosed, 1);
    EXPECT_EQ(UpdateSiteCounts().m_nWhole + UpdateSiteCounts().m_nRanged, 0);
}

TEST_F(UpdateFlowTest, DownloadCutMidwayIsResumedVerifiedAndUnpacked)
{
    for (bool redirect : { false, true }) {
        SCOPED_TRACE(redirect ? "through a redirect" : "direct");
        TempDir app;
        UpdateSiteOptions().m_bRedirect = redirect;
        UpdateSiteOptions().m_nCutAt = 150000;
        RearmUpdateSite();
        FakeUi ui;
        CUpdateFlow flow(ui, app.Path());
        ASSERT_EQ(flow.Start(ArchiveAddress()), CUpdateFlow::kDownload);
        flow.DownloadThread();

        CUpdateSiteCounts counts = UpdateSiteCounts();
        EXPECT_TRUE(counts.m_bCut);
        EXPECT_EQ(counts.m_nWhole, 1);
        EXPECT_EQ(counts.m_nRanged, 1);
        EXPECT_TRUE(ui.m_listAsked.empty());
        EXPECT_EQ(ReadFile(app / "data/new.txt"), "new data");
        EXPECT_EQ(ReadFile(app / "update.zip"), ReadFile(m_site / "farewise.zip"));
        EXPECT_EQ(ui.m_listStarted, std::vector<std::string> { app / "Farewise" });
        EXPECT_EQ(ui.m_nClosed, 1);
        EXPECT_EQ(ui.m_listProgress.back(), 100);
        size_t total = ReadFile(m_site / "farewise.zip").size();
        EXPECT_EQ(ui.m_listStatus.back(),
            u8"已经下载" + std::to_string(total) + u8"字节/共" + std::to_string(total) + u8"字节");
    }
}

TEST_F(UpdateFlowTest, MissingOrWrongSignatureFailsTheUpdate)
{
    std::string otherPublic, otherSecret;
    MakeSigningKeyPair(&otherPublic, &otherSecret);
    struct Case {
        const char* what;
        std::string secret;
        std::string archive;
    };
    const Case cases[] = {
        { "no signature", "", m_site / "farewise.zip" },
        { "signed by another key", otherSecret, m_site / "farewise.zip" },
        { "no archive", m_strSecret, m_site / "missing.zip" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app;
        UpdateSiteOptions().m_strSecretKeyHex = c.secret;
        UpdateSiteOptions().m_strArchive = c.archive;
        FakeUi ui;
        ui.m_bAnswer = false;
        CUpdateFlow flow(ui, app.Path());
        ASSERT_EQ(flow.Start(ArchiveAddress()), CUpdateFlow::kDownload);
        flow.DownloadThread();
        ASSERT_EQ(ui.m_listAsked.size(), 1u);
        EXPECT_TRUE(StartsWith(ui.m_listAsked[0], u8"非常抱歉，可能因为网络原因，本次升级失败。"));
        EXPECT_TRUE(ui.m_listOpened.empty());
        EXPECT_FALSE(std::filesystem::exists(app / "data/new.txt"));
        EXPECT_TRUE(ui.m_listStarted.empty());
        EXPECT_EQ(ui.m_nClosed, 1);
    }
}

TEST_F(UpdateFlowTest, CurrentArchiveIsNotFetchedAgain)
{
    std::string archive = m_site / "farewise.zip";
    WriteFile(m_app / "update.zip", ReadFile(archive));
    struct stat st { };
    ::stat(archive.c_str(), &st);
    // The client reads Last-Modified as local time, and gives the file that time.
    std::tm tm {};
    gmtime_r(&st.st_mtime, &tm);
    tm.tm_isdst = -1;
    time_t asRead = std::mktime(&tm);
    timespec times[2] = { { asRead, 0 }, { asRead, 0 } };
    ::utimensat(AT_FDCWD, (m_app / "update.zip").c_str(), times, 0);

    FakeUi ui;
    CUpdateFlow flow(ui, m_app.Path());
    ASSERT_EQ(flow.Start(ArchiveAddress()), CUpdateFlow::kDownload);
    flow.DownloadThread();
    EXPECT_EQ(ui.m_listProgress, (std::vector<int> { 0, 100 }));
    EXPECT_EQ(ui.m_listStatus.size(), 1u) << "no byte counts: nothing was transferred";
    EXPECT_EQ(ReadFile(m_app / "data/new.txt"), "new data");
    EXPECT_EQ(ui.m_listStarted.size(), 1u);
}

TEST(UpdateFlowProgress, LargeFilesReportTheRightShare)
{
    FakeUi ui;
    CUpdateFlow flow(ui, "/nowhere");
    DownloadProgress p;
    p.done = 150000000;
    p.total = 200000000;
    flow.OnProgress(&p);
    flow.OnProgress(nullptr);
    EXPECT_EQ(ui.m_listProgress, std::vector<int> { 75 });
    EXPECT_EQ(ui.m_listStatus, std::vector<std::string> { u8"已经下载150000000字节/共200000000字节" });
}
