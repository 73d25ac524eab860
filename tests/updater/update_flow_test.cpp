// SPDX-License-Identifier: GPL-3.0-or-later
// The updater's flow driven without a window, against the simulator's home site.
#include "platform/settings.h"
#include "platform/update_address.h"
#include "sites/home_update.h"
#include "sites/simulator.h"
#include "test_support.h"
#include "updater/update_flow.h"
#include "updater/update_signature.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace testing_support;

namespace {

// Records every call the flow makes on the window in plain lists, with no lock, so it suits only
// flows driven on the test's own thread; the tests compare these lists once the flow has returned.
class FakeUi final : public CUpdateUi {
public:
    // The answer AskOkCancel gives to every question. The failure table sets it to false so each
    // failure's question is declined, and WithoutArgumentRefuses tries both answers.
    bool m_bAnswer = true;
    std::vector<std::string> m_listStatus;
    std::vector<int> m_listProgress;
    std::vector<std::string> m_listAsked;
    std::vector<std::string> m_listOpened;
    std::vector<std::string> m_listStarted;
    int m_nClosed = 0;

    void SetStatusText(const std::string& text) override { m_listStatus.push_back(text); }
    void SetProgress(int percent) override { m_listProgress.push_back(percent); }
    // Each question is checked for its caption as it is asked, so a question with any other
    // caption fails the current test right there.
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

// A text shorter than the prefix compares unequal and gives false; an empty prefix gives true.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Every file and folder below root with its content; a partial download kept
// for the next attempt to resume is left out.
std::map<std::string, std::string> Snapshot(const std::string& root)
{
    // Keys are paths relative to root, so snapshots of two folders, or of one folder at two times,
    // compare as plain maps. Folders get a marker value, so an added or removed empty folder also
    // changes the map.
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        std::string name = e.path().lexically_relative(root).string();
        // Any path with ".down" anywhere in it is skipped. This covers "update.zip.down" and
        // "update.zip.down.if-range", which a failed download may keep.
        if (name.find(".down") != std::string::npos)
            continue;
        files[name] = e.is_directory() ? "<folder>" : ReadFile(e.path().string());
    }
    return files;
}

// Staging folders an update left beside the program folder or in it.
int StagingFoldersBeside(const std::string& folder)
{
    // Staging folders are counted in two places: entries in the parent whose name starts with the
    // program folder's own name in the pattern below, and entries in the program folder whose name
    // contains ".update-" anywhere.
    std::filesystem::path program(folder);
    // Other tests stage their own updates in the shared temporary folder at the
    // same time: only the staging folders of this program folder count.
    const std::string beside = "." + program.filename().string() + ".update-";
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(program.parent_path()))
        n += e.path().filename().string().rfind(beside, 0) == 0;
    for (const auto& e : std::filesystem::directory_iterator(program))
        n += e.path().filename().string().find(".update-") != std::string::npos;
    return n;
}

// One simulator serves the whole suite. Each test then starts from default settings, a fresh key
// pair, a fresh archive and fresh update-site options, so no test sees another's changes.
class UpdateFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The simulator is started once for all tests of the suite and stopped in
        // TearDownTestSuite; a failed start is reported with its error text.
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
        // Settings are reset first, so a key that an earlier test set cannot leak into this one;
        // home_site then points at the simulator's port.
        Settings::Instance().ResetToDefaults();
        EXPECT_TRUE(Settings::Instance().Set("home_site", Home()));
        // Each test gets its own pair. The public half goes into the settings the updater checks
        // against, and the secret half goes to the site, which signs with it.
        MakeSigningKeyPair(&m_strPublic, &m_strSecret);
        EXPECT_TRUE(Settings::Instance().Set("update.public_key", m_strPublic));
        // The archive the home site serves: big enough to be cut midway.
        ASSERT_TRUE(ZipWrite(
            m_site / "farewise.zip", { { "data/new.txt", "new data" }, { "payload.bin", PatternBytes(300000) } }));
        // The options are held by reference and shared between tests, so they are first reset
        // whole. This drops a redirect, cut or key left by an earlier test. Tests call
        // RearmUpdateSite after each change to them.
        CUpdateSiteOptions& o = UpdateSiteOptions();
        o = CUpdateSiteOptions {};
        o.m_bOffer = true;
        o.m_strArchive = m_site / "farewise.zip";
        o.m_strSecretKeyHex = m_strSecret;
        RearmUpdateSite();
    }
    void TearDown() override { Settings::Instance().ResetToDefaults(); }

    // The port is the one the simulator reports, so addresses are built only after SetUpTestSuite
    // has started it.
    static std::string Home() { return "http://127.0.0.1:" + std::to_string(s_sim->HomePort()); }
    static std::string ArchiveAddress() { return Home() + kUpdateArchivePath; }

    static CSiteSimulator* s_sim;
    // Both folders are made anew for each test: m_site holds the archive the home site serves, and
    // m_app is the program folder the updater writes to.
    TempDir m_site;
    TempDir m_app;
    std::string m_strPublic, m_strSecret;
};
CSiteSimulator* UpdateFlowTest::s_sim = nullptr;

} // namespace

// The rows fix the argument rule. An empty list gives "". A single address is kept. A word before
// an address is dropped. Two words without a scheme are joined with one space, as a path split at
// a space.
TEST(UpdateFlowArguments, ArgumentAndDomain)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(CUpdateFlow::ArgumentFromCommandLine(V {}), "");
    EXPECT_EQ(CUpdateFlow::ArgumentFromCommandLine(V { "http://a.example/u.zip" }), "http://a.example/u.zip");
    EXPECT_EQ(CUpdateFlow::ArgumentFromCommandLine(V { "junk", "http://a.example/u.zip" }), "http://a.example/u.zip");
    EXPECT_EQ(CUpdateFlow::ArgumentFromCommandLine(V { "/opt/my", "update.zip" }), "/opt/my update.zip");

    // The updater's rule, which the window asks too before it offers an update.
    using A = UpdateAddress;
    // Each row checks both functions on one address. The host must equal the domain or end in "."
    // plus the domain, in any letter case and with any port. "badexample.com", a domain only in
    // the path and "example.com.evil.test" all fail, and an empty domain matches nothing. The
    // check also wants http or https and a path.
    struct Case {
        const char* address;
        const char* domain;
        bool inDomain;
        A check;
    };
    const Case cases[] = {
        { "http://www.example.com/u.zip", "example.com", true, A::kUsable },
        { "http://EXAMPLE.com:8080/u.zip", "example.com", true, A::kUsable },
        { "www.example.com/u.zip", "example.com", true, A::kNotHttp },
        { "https://www.example.com/u.zip", "example.com", true, A::kUsable },
        { "HTTPS://evil.test/u.zip", "example.com", false, A::kAnotherHost },
        { "ftp://www.example.com/u.zip", "example.com", false, A::kNotHttp },
        { "http://www.example.com", "example.com", false, A::kNotHttp },
        { "http://badexample.com/u.zip", "example.com", false, A::kAnotherHost },
        { "http://evil.test/example.com/u.zip", "example.com", false, A::kAnotherHost },
        { "http://example.com.evil.test/u.zip", "example.com", false, A::kAnotherHost },
        { "http://127.0.0.1:18900/update/farewise.zip", "127.0.0.1", true, A::kUsable },
        { "http://127.0.0.10/u.zip", "127.0.0.1", false, A::kAnotherHost },
        { "http://example.com/u.zip", "", false, A::kAnotherHost },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HostInDomain(c.address, c.domain), c.inDomain) << c.address << " in " << c.domain;
        EXPECT_EQ(CheckUpdateAddress(c.address, c.domain), c.check) << c.address << " in " << c.domain;
    }
}

// Both answers are tried. Either way the flow refuses, asks once and closes the window once; the
// download page opens only when the answer is OK.
TEST_F(UpdateFlowTest, WithoutArgumentRefuses)
{
    for (bool ok : { true, false }) {
        // A fresh window and flow for each answer, so the counts belong to that answer alone.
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

// A local archive is told from an address by having no scheme, even in a
// folder named "http"; it is applied only with its signature beside it, and stays.
TEST_F(UpdateFlowTest, LocalSignedArchiveIsUnpackedWithoutNetwork)
{
    FakeUi ui;
    CUpdateFlow flow(ui, m_app.Path());
    // The folder name starts with "http", so the address must be told apart by having no scheme,
    // not by its first letters.
    std::string local = m_site / "http-files/farewise.zip";
    WriteFile(local, ReadFile(m_site / "farewise.zip"));
    // The signature is written with a trailing newline, so one is allowed after it.
    WriteFile(local + ".sig", SignFile(local, m_strSecret) + "\n");
    ASSERT_EQ(CUpdateFlow::ArgumentFromCommandLine({ local }), local);
    // A local archive goes straight to extraction: there is no download step, and
    // ExtractAndRestart gets the source the flow settled on.
    ASSERT_EQ(flow.Start(local), CUpdateFlow::kExtractLocal);
    flow.ExtractAndRestart(flow.Source());
    EXPECT_EQ(flow.Failure(), UpdateFailure::kNone) << flow.FailureMessage();
    EXPECT_EQ(ReadFile(m_app / "data/new.txt"), "new data");
    EXPECT_TRUE(std::filesystem::exists(local)) << "the user's own archive is theirs to keep";
    EXPECT_EQ(ui.m_listStarted, std::vector<std::string> { m_app / "Farewise" });
    EXPECT_EQ(ui.m_nClosed, 1);
    // Neither a whole nor a ranged request reached the home site.
    EXPECT_EQ(UpdateSiteCounts().m_nWhole + UpdateSiteCounts().m_nRanged, 0);
}

TEST_F(UpdateFlowTest, DownloadCutMidwayIsResumedVerifiedAndUnpacked)
{
    // The same cut download is checked once served directly and once after a redirect. Each run
    // gets a new program folder, since the first run has already applied the update.
    for (bool redirect : { false, true }) {
        SCOPED_TRACE(redirect ? "through a redirect" : "direct");
        TempDir app;
        UpdateSiteOptions().m_bRedirect = redirect;
        // The payload alone is 300000 bytes that do not compress, so a cut at 150000 falls midway
        // through the archive.
        UpdateSiteOptions().m_nCutAt = 150000;
        RearmUpdateSite();
        FakeUi ui;
        CUpdateFlow flow(ui, app.Path());
        ASSERT_EQ(flow.Start(ArchiveAddress()), CUpdateFlow::kDownload);
        flow.DownloadThread();

        // One whole request, cut, then one ranged request: the second transfer resumed from the
        // partial file instead of starting again.
        CUpdateSiteCounts counts = UpdateSiteCounts();
        EXPECT_TRUE(counts.m_bCut);
        EXPECT_EQ(counts.m_nWhole, 1);
        EXPECT_EQ(counts.m_nRanged, 1);
        EXPECT_TRUE(ui.m_listAsked.empty());
        EXPECT_EQ(ReadFile(app / "data/new.txt"), "new data");
        EXPECT_FALSE(std::filesystem::exists(app / "update.zip")) << "applied, the archive only takes room";
        EXPECT_EQ(ui.m_listStarted, std::vector<std::string> { app / "Farewise" });
        EXPECT_EQ(ui.m_nClosed, 1);
        EXPECT_EQ(ui.m_listProgress.back(), 100);
        // The last status shows the full size both as the bytes done and as the total.
        size_t total = ReadFile(m_site / "farewise.zip").size();
        EXPECT_EQ(ui.m_listStatus.back(),
            u8"已经下载" + std::to_string(total) + u8"字节/共" + std::to_string(total) + u8"字节");
    }
}

// Every kind of failure: a message that names it, Farewise not started as if
// updated, the program folder exactly as it was (an update is applied whole or
// not at all), and no unverified or refused archive left in it. The rows that
// expect kNone are servers that misbehave in a way the updater gets past: the
// update is applied, and the archive is not left behind.
TEST_F(UpdateFlowTest, EveryFailureIsNamedAndChangesNothing)
{
    using F = UpdateFailure;
    // State handed to each row's setup and then to the run. The raw servers live as members, so
    // they last until the row's context goes at the end of its iteration, while their handlers
    // keep a pointer to that context.
    struct Context {
        std::string app, archive; // the program folder, the archive the home site serves
        std::string address; // what the updater is started with
        std::unique_ptr<RawHttpServer> raw, other;
    };
    using Setup = std::function<void(Context&)>;
    // Replaces the served archive with these entries.
    auto Serve = [](std::vector<ZipSpec> entries) -> Setup {
        return [entries](Context& c) { ASSERT_TRUE(ZipWrite(c.archive, entries)); };
    };
    // Rewrites the archive already written for the row through a function of its bytes, for
    // example its first half.
    auto ServeBytes = [](std::function<std::string(const std::string& archive)> bytes) -> Setup {
        return [bytes](Context& c) { WriteFile(c.archive, bytes(ReadFile(c.archive))); };
    };
    // Puts a scripted server in place of the home site: the address keeps its path but points at
    // the new server.
    auto Raw = [](std::function<std::string(const std::string&, int)> reply) -> Setup {
        return [reply](Context& c) {
            c.raw = std::make_unique<RawHttpServer>(reply);
            c.address = c.raw->Base() + "/update/farewise.zip";
        };
    };
    // Stored without compression but with a CRC that does not match "damaged", so only checking
    // the data finds the fault.
    ZipSpec badCrc { "data/old.txt", "damaged" };
    badCrc.wrongCrc = true;
    // 4 MiB of pattern bytes are written raw as if deflated, while the headers claim 600 MiB (600
    // << 20 = 629145600 bytes).
    ZipSpec over512 { "huge.bin", PatternBytes(4 << 20) };
    over512.declaredSize = int64_t { 600 } << 20;
    // 5 << 30 = 5368709120 bytes is past 32 bits, so the declared size needs the zip64 headers
    // that are forced on here.
    ZipSpec zip64 { "big.iso", PatternBytes(1 << 20) };
    zip64.declaredSize = int64_t { 5 } << 30;
    zip64.zip64 = true;
    ZipSpec link { "data/link", "/etc/passwd" };
    // The upper 16 bits of the external attributes carry a Unix mode; 0120000 is the symbolic-link
    // file type, read this way because the entry's host is 3.
    link.external = 0120777u << 16;
    const ZipSpec newProgram { "Farewise", "new program" };
    const std::string lastModified = "Last-Modified: Wed, 15 Jul 2009 12:34:56 GMT\r\n";
    // The head promises 50000 bytes, but only the first 20000 bytes of the reply, head included,
    // ever go out.
    const std::string cutEveryTime = Reply("200 OK", lastModified, PatternBytes(50000)).substr(0, 20000);
    // What a plain file server answers for the archive and its signature.
    auto Signed = [&](const Context& c, const std::string& request) {
        if (RequestPath(request).find(".sig") != std::string::npos)
            return Reply("200 OK", "", SignFile(c.archive, m_strSecret));
        std::string reply = Reply("200 OK", lastModified, ReadFile(c.archive));
        return request.compare(0, 4, "HEAD") == 0 ? reply.substr(0, reply.find("\r\n\r\n") + 4) : reply;
    };
    // A partial download larger than the archive, written under its validator
    // (the date a server gives it), so that the updater asks for a range past the end.
    auto LeaveStalePartial = [](Context& c, const std::string& validator) {
        // 5000 bytes longer than the archive, with a different seed, so its bytes do not match the
        // archive's either.
        WriteFile(c.app + "/update.zip.down", PatternBytes(ReadFile(c.archive).size() + 5000, 5));
        WriteFile(c.app + "/update.zip.down.if-range", validator + "\n");
    };
    // The validator is the same date that Signed sends as Last-Modified, so the updater takes the
    // partial as belonging to this file and asks for a range starting past its end.
    auto StalePartial = [&](Context& c) { LeaveStalePartial(c, "Wed, 15 Jul 2009 12:34:56 GMT"); };
    // The validator is the archive's modification time written as an HTTP date in UTC. For
    // example, a time of 1247661296 gives "Wed, 15 Jul 2009 12:34:56 GMT".
    auto StaleOnHomeSite = [&](Context& c) {
        struct stat st { };
        ::stat(c.archive.c_str(), &st);
        char date[64];
        std::tm tm {};
        gmtime_r(&st.st_mtime, &tm);
        std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &tm);
        LeaveStalePartial(c, date);
    };
    // A ranged request answered by `ranged`, anything else as a file server would.
    auto StaleAnswer = [&](std::function<std::string(const std::string& archive)> ranged) -> Setup {
        return [&, ranged](Context& c) {
            StalePartial(c);
            c.raw = std::make_unique<RawHttpServer>([&, ranged, context = &c](const std::string& r, int) {
                return RequestHeader(r, "Range").empty() ? Signed(*context, r) : ranged(ReadFile(context->archive));
            });
            c.address = c.raw->Base() + "/update/farewise.zip";
        };
    };
    auto Trickled = [&](bool headToo) -> Setup {
        return [&, headToo](Context& c) {
            // 0.05 minutes is 3 seconds. This overrides the 30 minutes set for every row, because
            // the setup runs after that setting is made.
            EXPECT_TRUE(Settings::Instance().Set("update.deadline_minutes", "0.05"));
            c.raw = std::make_unique<RawHttpServer>(
                [&, context = &c](const std::string& r, int) { return Signed(*context, r); });
            // At one byte every 50 ms, only 60 bytes go out in 3 seconds. That is fewer than the
            // head from Signed, and fewer than a zip holding two entries.
            c.raw->Trickle(1, 50, headToo);
            c.address = c.raw->Base() + "/update/farewise.zip";
        };
    };
    // A valid archive with the new program and one entry under the given name.
    auto Climbing = [&](const char* name) { return Serve({ newProgram, { name, "climbed" } }); };

    struct Case {
        const char* what;
        Setup setup;
        F failure;
        // Not the whole message: the text must only contain this piece.
        const char* named; // a piece of the message
    };
    const Case cases[] = {
        { "no archive at the address", [](Context& c) { UpdateSiteOptions().m_strArchive = c.archive + ".missing"; },
            F::kMissing, u8"找不到升级文件" },
        { "a local archive that is not there", [](Context& c) { c.address = c.archive + ".missing"; }, F::kMissing,
            u8"找不到升级文件(/" },
        { "not a zip", ServeBytes([](const std::string&) { return std::string("<html>not an archive</html>"); }),
            F::kNotZip, u8"不是zip压缩文件" },
        { "truncated", ServeBytes([](const std::string& whole) { return whole.substr(0, whole.size() / 2); }),
            F::kTruncated, u8"升级文件不完整" },
        { "a damaged entry after a good one", Serve({ newProgram, badCrc }), F::kDamagedEntry,
            u8"升级文件中的\"data/old.txt\"已损坏" },
        { "signed by another key",
            [](Context&) {
                // The site signs with a secret that does not match the public key set in SetUp.
                std::string pub, secret;
                MakeSigningKeyPair(&pub, &secret);
                UpdateSiteOptions().m_strSecretKeyHex = secret;
            },
            F::kSignature, u8"签名校验失败" },
        { "no signature", [](Context&) { UpdateSiteOptions().m_strSecretKeyHex.clear(); }, F::kSignature,
            u8"签名校验失败" },
        { "an entry over 200:1", Serve({ newProgram, { "zeros.bin", std::string(10 << 20, '\0') } }), F::kTooLarge,
            u8"超出大小限制(zeros.bin)" },
        { "600 MiB declared", Serve({ newProgram, over512 }), F::kTooLarge, u8"超出大小限制(huge.bin)" },
        { "a 5 GiB zip64 entry", Serve({ newProgram, zip64 }), F::kTooLarge, u8"超出大小限制(big.iso)" },
        { "one name twice", Serve({ newProgram, { "data/a.txt", "1" }, { "data/a.txt", "2" } }), F::kDuplicateName,
            u8"有两个\"data/a.txt\"" },
        { "a file and a folder of one name", Serve({ { "lib/x.so", "x" }, { "lib", "a file" } }), F::kFileFolderClash,
            u8"\"lib\"既是文件又是文件夹" },
        { "a link", Serve({ newProgram, link }), F::kUnsafeEntry, u8"\"data/link\"是链接" },
        { "a file where the program has a folder", Serve({ newProgram, { "data", "a file" } }), F::kFileFolderClash,
            u8"\"data\"既是文件又是文件夹" },
        { "a read-only file in the program folder",
            [](Context& c) {
                // "Farewise" comes first and can be written. Since the snapshot must stay
                // unchanged, not even that file may change when "frozen.txt" fails. TempDir's
                // clean-up restores write access.
                ASSERT_TRUE(ZipWrite(c.archive, { { "Farewise", "new" }, { "frozen.txt", "new" } }));
                ::chmod((c.app + "/frozen.txt").c_str(), 0444);
            },
            F::kWriteFailed, u8"无法写入\"frozen.txt\"" },
        { "another host", [](Context& c) { c.address = "http://127.0.0.1.evil.test/update/farewise.zip"; },
            F::kAnotherHost, u8"升级地址不在官网上(http://127.0.0.1.evil.test/update/farewise.zip)" },
        { "ftp", [](Context& c) { c.address = "ftp://127.0.0.1/update/farewise.zip"; }, F::kNotHttp,
            u8"不是本程序能下载的http地址" },
        { "a folder given as the archive",
            [](Context& c) {
                // A signature file sits beside the folder, so the row expects kNotZip and not the
                // kNoSignature that a missing signature gives.
                std::filesystem::create_directories(c.archive + ".d/data");
                WriteFile(c.archive + ".d.sig", "not looked at");
                c.address = c.archive + ".d";
            },
            F::kNotZip, u8"升级文件不是zip压缩文件(/" },
        { "a signed local archive with an LZMA entry",
            [&](Context& c) {
                // ZipWrite writes only stored or deflated entries, so python3's zipfile module
                // writes the archive with an LZMA entry. The command must exit with 0.
                ASSERT_EQ(std::system(("python3 -c \"import zipfile as z\nwith z.ZipFile('" + c.archive
                              + "', 'w') as a:\n  a.writestr('Farewise', 'new program')\n"
                                "  a.writestr('data/readme.txt', 'text ' * 500, z.ZIP_LZMA)\"")
                                          .c_str()),
                    0);
                // Signed with the test's own secret, so the signature check passes and the
                // compression method is what fails.
                WriteFile(c.archive + ".sig", SignFile(c.archive, m_strSecret));
                c.address = c.archive;
            },
            F::kUnsupportedMethod, u8"不支持的压缩方式 LZMA：data/readme.txt，本次升级失败" },
        { "every transfer cut, Range ignored", Raw([&](const std::string& r, int) {
             // With Range ignored and every body cut the same way, no attempt gains any bytes. The
             // retries give up, and their pauses are checked at the end of the loop.
             return r.compare(0, 4, "HEAD") == 0 ? std::string("HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n")
                                                 : cutEveryTime;
         }),
            F::kStalled, u8"下载一再中断" },
        { "a Content-Length of 10^15", Raw([](const std::string&, int) {
             // withLength is false, so the only length is the huge one, over a two-byte body.
             return Reply("200 OK", "Content-Length: 1000000000000000\r\n", "xx", false);
         }),
            F::kTooLarge, u8"超出大小限制，" },
        { "a flood of header lines", Raw([](const std::string&, int) {
             // Lines of about 110 bytes are repeated until the head passes 1000000 bytes, about
             // 9100 lines, and it never ends with a blank line.
             std::string flood = "HTTP/1.1 200 OK\r\n";
             while (flood.size() < 1000000)
                 flood += "X-Flood: " + std::string(100, 'f') + "\r\n";
             return flood;
         }),
            F::kBadHeaders, u8"应答头过长或过慢" },
        { "a redirect to another loopback host",
            [&](Context& c) {
                // A second server on another loopback address serves the signed archive, and the
                // first server answers every request with a redirect to it.
                c.other = std::make_unique<RawHttpServer>(
                    [&, context = &c](const std::string& r, int) { return Signed(*context, r); }, "127.0.0.2");
                // The path differs from the first only in letter case.
                const std::string target = c.other->Base() + "/Update/Farewise.zip";
                c.raw = std::make_unique<RawHttpServer>([target](const std::string&, int) {
                    return Reply("302 Found", "Location: " + target + "\r\n", "");
                });
                c.address = c.raw->Base() + "/update/farewise.zip";
            },
            F::kAnotherHost, u8"升级地址不在官网上(http://127.0.0.2:" },
        { "a name climbing out", Climbing("../x"), F::kUnsafeEntry, u8"\"../x\"是链接或指向程序文件夹之外" },
        { "a name climbing out with backslashes", Climbing("..\\x"), F::kUnsafeEntry, u8"\"..\\x\"" },
        { "a name climbing out from a folder", Climbing("data/../../x"), F::kUnsafeEntry, u8"\"data/../../x\"" },
        { "an absolute name", Climbing("/tmp/x"), F::kUnsafeEntry, u8"\"/tmp/x\"" },
        { "a name with a drive", Climbing("C:\\x"), F::kUnsafeEntry, u8"\"C:\\x\"" },
        { "a local archive without its signature", [](Context& c) { c.address = c.archive; }, F::kNoSignature,
            u8"升级文件旁没有签名文件(/" },
        { "a local archive with another key's signature",
            [](Context& c) {
                // The signature beside the local archive is made with a secret from another pair.
                std::string pub, secret;
                MakeSigningKeyPair(&pub, &secret);
                WriteFile(c.archive + ".sig", SignFile(c.archive, secret));
                c.address = c.archive;
            },
            F::kSignature, u8"签名校验失败" },
        { "a body a byte every 50 ms past a 3 s deadline", Trickled(false), F::kDeadline,
            u8"下载超过0.05分钟仍未完成" },
        { "a head a byte every 50 ms past a 3 s deadline", Trickled(true), F::kDeadline, u8"下载超过0.05分钟仍未完成" },
        { "a stale larger partial, the home site", StaleOnHomeSite, F::kNone, "" },
        { "a stale larger partial, 416", StaleAnswer([](const std::string& archive) {
             // The server refuses the range and gives the full size; the row expects the update to
             // succeed anyway.
             return Reply(
                 "416 Range Not Satisfiable", "Content-Range: bytes */" + std::to_string(archive.size()) + "\r\n", "");
         }),
            F::kNone, "" },
        { "a stale larger partial, a 206 of a length that overflows", StaleAnswer([&](const std::string& archive) {
             // The Content-Range's first byte lies past its last, and a Content-Length near 2^64
             // is given as the only length, since withLength is false.
             return Reply("206 Partial Content",
                 lastModified + "Content-Range: bytes " + std::to_string(archive.size() + 5000) + "-"
                     + std::to_string(archive.size() - 1) + "/" + std::to_string(archive.size())
                     + "\r\nContent-Length: 18446744073709547119\r\n",
                 "", false);
         }),
            F::kNone, "" },
        { "a stale larger partial, a 206 from the start", StaleAnswer([&](const std::string& archive) {
             // The server ignores the asked start and sends the whole archive as a range from byte
             // 0.
             return Reply("206 Partial Content",
                 lastModified + "Content-Range: bytes 0-" + std::to_string(archive.size() - 1) + "/"
                     + std::to_string(archive.size()) + "\r\n",
                 archive);
         }),
            F::kNone, "" },
    };
    // Each row gets its own program and site folders. The program folder holds an old program, an
    // old data file and a file that one row makes read-only.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir app, site;
        WriteFile(app / "Farewise", "old program");
        WriteFile(app / "data/old.txt", "old data");
        WriteFile(app / "frozen.txt", "kept");
        Context context;
        context.app = app.Path();
        context.archive = site / "farewise.zip";
        context.address = ArchiveAddress();
        // The default archive is written before the setup, which can replace it, change it or
        // point past it.
        ASSERT_TRUE(ZipWrite(context.archive, { newProgram, { "data/new.txt", "new data" } }));
        // Only the archive and the key are set again; these are the two fields that earlier rows
        // change.
        CUpdateSiteOptions& o = UpdateSiteOptions();
        o.m_strArchive = context.archive;
        o.m_strSecretKeyHex = m_strSecret;
        RearmUpdateSite();
        EXPECT_TRUE(Settings::Instance().Set("update.deadline_minutes", "30"));
        c.setup(context);
        // Taken after the setup, so changes the setup itself makes to the folder belong to what
        // must stay. On success the two new files are added, and "data/old.txt" stays since the
        // archive does not hold it.
        auto expected = Snapshot(app.Path());
        if (c.failure == F::kNone) {
            expected["Farewise"] = "new program";
            expected["data/new.txt"] = "new data";
        }

        FakeUi ui;
        // Every failure's question is declined, so only the failure path runs.
        ui.m_bAnswer = false;
        CUpdateFlow flow(ui, app.Path());
        std::vector<int> pauses;
        // Retries call this instead of waiting, which keeps the table fast and records each pause
        // in milliseconds.
        flow.SetDownloadPause([&](int ms) { pauses.push_back(ms); });
        // Start may return neither step, for a refused address; the failure is then already set
        // and nothing more runs.
        switch (flow.Start(context.address)) {
        case CUpdateFlow::kDownload:
            flow.DownloadThread();
            break;
        case CUpdateFlow::kExtractLocal:
            flow.ExtractAndRestart(flow.Source());
            break;
        default:
            break;
        }
        EXPECT_EQ(flow.Failure(), c.failure) << flow.FailureMessage();
        EXPECT_EQ(ui.m_nClosed, 1);
        EXPECT_EQ(Snapshot(app.Path()), expected) << "the program folder is not as it should be";
        EXPECT_EQ(StagingFoldersBeside(app.Path()), 0);
        if (c.failure == F::kNone) {
            EXPECT_TRUE(ui.m_listAsked.empty()) << ui.m_listAsked.at(0);
            EXPECT_EQ(ui.m_listStarted, std::vector<std::string> { app / "Farewise" });
            // A successful update leaves no archive, partial, validator or signature in the
            // program folder.
            for (const char* left : { "update.zip", "update.zip.down", "update.zip.down.if-range", "update.zip.sig" })
                EXPECT_FALSE(std::filesystem::exists(app / left)) << left;
            continue;
        }
        ASSERT_EQ(ui.m_listAsked.size(), 1u);
        // The question the window showed is exactly the failure message.
        EXPECT_EQ(ui.m_listAsked[0], flow.FailureMessage());
        EXPECT_NE(flow.FailureMessage().find(c.named), std::string::npos) << flow.FailureMessage();
        EXPECT_TRUE(StartsWith(flow.FailureMessage(), u8"非常抱歉，")) << flow.FailureMessage();
        EXPECT_TRUE(ui.m_listStarted.empty()) << "Farewise started as if updated";
        if (c.failure == F::kStalled) {
            // Four retries, with the pause doubling from 500 ms.
            EXPECT_EQ(pauses, (std::vector<int> { 500, 1000, 2000, 4000 }));
        }
        if (c.failure == F::kAnotherHost || c.failure == F::kNotHttp) {
            // An address refused by its host or scheme is refused before any request reaches the
            // home site.
            EXPECT_EQ(UpdateSiteCounts().m_nWhole + UpdateSiteCounts().m_nRanged, 0);
        }
    }
}

// A partial download left from another archive is not joined to this one,
// and the update goes through.
TEST_F(UpdateFlowTest, PartialDownloadOfAnotherArchiveIsNotJoined)
{
    // Together with 894, the partial and its validator date differ from the Last-Modified the home
    // site gives, so the partial is not resumed.
    WriteFile(m_app / "update.zip.down", PatternBytes(120000, 3));
    WriteFile(m_app / "update.zip.down.if-range", "Tue, 14 Jul 2009 10:00:00 GMT\n");
    FakeUi ui;
    CUpdateFlow flow(ui, m_app.Path());
    ASSERT_EQ(flow.Start(ArchiveAddress()), CUpdateFlow::kDownload);
    flow.DownloadThread();
    EXPECT_EQ(flow.Failure(), UpdateFailure::kNone) << flow.FailureMessage();
    EXPECT_EQ(ReadFile(m_app / "data/new.txt"), "new data");
    EXPECT_EQ(ui.m_listStarted.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(m_app / "update.zip.down"));
    EXPECT_FALSE(std::filesystem::exists(m_app / "update.zip.sig"));
}

// The home site never answers a range with a length it cannot send.
TEST_F(UpdateFlowTest, HomeSiteAnswersARangePastTheEndWith416)
{
    // The cases below ask from byte 10, from exactly the size, from 5000 past it, and from 0 to
    // 5000 past it. Only the first can be sent, and it has size − 10 bytes.
    const size_t size = ReadFile(m_site / "farewise.zip").size();
    struct Case {
        std::string range;
        int status;
        size_t length;
    };
    const Case cases[] = {
        { "bytes=10-", 206, size - 10 },
        { "bytes=" + std::to_string(size) + "-", 416, 0 },
        { "bytes=" + std::to_string(size + 5000) + "-", 416, 0 },
        { "bytes=0-" + std::to_string(size + 5000), 416, 0 },
    };
    httplib::Client client("127.0.0.1", s_sim->HomePort());
    for (const auto& c : cases) {
        auto res = client.Get(kUpdateArchivePath, { { "Range", c.range } });
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        EXPECT_EQ(res->body.size(), c.length) << c.range;
        if (c.status == 416) {
            EXPECT_EQ(res->get_header_value("Content-Range"), "bytes */" + std::to_string(size));
        }
    }
}

TEST_F(UpdateFlowTest, CurrentArchiveIsNotFetchedAgain)
{
    std::string archive = m_site / "farewise.zip";
    // The program folder already holds the archive the site serves.
    WriteFile(m_app / "update.zip", ReadFile(archive));
    struct stat st { };
    ::stat(archive.c_str(), &st);
    // The client reads Last-Modified as local time, and gives the file that time.
    std::tm tm {};
    // gmtime_r splits the UTC time into fields and mktime reads those fields as local time, with
    // tm_isdst = -1 leaving daylight saving to it. For example, at UTC+8 a time of 12:00 UTC
    // becomes 04:00 UTC.
    gmtime_r(&st.st_mtime, &tm);
    tm.tm_isdst = -1;
    time_t asRead = std::mktime(&tm);
    // Both access and modification times are set to that value.
    timespec times[2] = { { asRead, 0 }, { asRead, 0 } };
    ::utimensat(AT_FDCWD, (m_app / "update.zip").c_str(), times, 0);

    FakeUi ui;
    CUpdateFlow flow(ui, m_app.Path());
    ASSERT_EQ(flow.Start(ArchiveAddress()), CUpdateFlow::kDownload);
    flow.DownloadThread();
    // Only a start and an end: the archive was taken as current and not fetched again.
    EXPECT_EQ(ui.m_listProgress, (std::vector<int> { 0, 100 }));
    EXPECT_EQ(ui.m_listStatus.size(), 1u) << "no byte counts: nothing was transferred";
    EXPECT_EQ(ReadFile(m_app / "data/new.txt"), "new data");
    EXPECT_EQ(ui.m_listStarted.size(), 1u);
}

TEST(UpdateFlowProgress, LargeFilesReportTheRightShare)
{
    FakeUi ui;
    // No folder is used: only the progress report is tested.
    CUpdateFlow flow(ui, "/nowhere");
    DownloadProgress p;
    // done × 100 is 1.5 × 10^10, past a 32-bit int, while the share must still come out as 75.
    p.done = 150000000;
    p.total = 200000000;
    flow.OnProgress(&p);
    // A null report gives no call on the window.
    flow.OnProgress(nullptr);
    EXPECT_EQ(ui.m_listProgress, std::vector<int> { 75 });
    EXPECT_EQ(ui.m_listStatus, std::vector<std::string> { u8"已经下载150000000字节/共200000000字节" });
}

namespace {

// A window as the download thread sees it: it records, from any thread, and
// lets the test wait for the first bytes.
class ThreadedUi final : public CUpdateUi {
public:
    void SetStatusText(const std::string&) override { }
    // Only calls with a share above zero are counted, and a waiter is woken on each call.
    void SetProgress(int percent) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_nProgressCalls += percent > 0;
        m_changed.notify_all();
    }
    // Every question is declined, since Record always returns false.
    bool AskOkCancel(const std::string&, const std::string&) override { return Record(m_nAsked); }
    void OpenUrl(const std::string&) override { }
    void StartProgram(const std::string&) override { Record(m_nStarted); }
    void CloseWindow() override { Record(m_nClosed); }
    void WaitForProgress()
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [this] { return m_nProgressCalls > 0; });
    }
    // The counter is one of the public fields; it is read under the lock because the download
    // thread may still write to it.
    int Calls(const int& counter)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return counter;
    }
    int m_nAsked = 0, m_nStarted = 0, m_nClosed = 0;

private:
    // Counts under the lock, so calls from the download thread and reads from the test do not
    // race.
    bool Record(int& counter)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        ++counter;
        return false;
    }
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_nProgressCalls = 0;
};

} // namespace

// A window closing mid-download stops the flow and waits for its thread: the
// thread ends without asking or telling the window anything more, and the
// partial archive stays for the next attempt to resume.
TEST(UpdateFlowStop, StoppedMidDownloadTheThreadEndsQuietly)
{
    TempDir app;
    const std::string body = PatternBytes(400000);
    // Each reply stops 50000 bytes in, and the connection is then held open, so the receive blocks
    // until the client drops it.
    RawHttpServer server([&](const std::string& request, int) { return StallingReply(request, body, 50000); });
    server.HoldOpen();
    // The raw server's address must pass the host check.
    EXPECT_TRUE(Settings::Instance().Set("home_site_domain", "127.0.0.1"));
    ThreadedUi ui;
    auto flow = std::make_unique<CUpdateFlow>(ui, app.Path());
    ASSERT_EQ(flow->Start(server.Base() + "/update.zip"), CUpdateFlow::kDownload);
    // Stop is called from the test thread while the download runs on its own thread. join returns
    // only if Stop ends the blocked receive.
    std::thread download([&] { flow->DownloadThread(); });
    ui.WaitForProgress();
    flow->Stop();
    download.join();
    // The flow is destroyed only after its thread has ended.
    flow.reset();
    Settings::Instance().ResetToDefaults();

    EXPECT_EQ(ui.Calls(ui.m_nAsked), 0);
    EXPECT_EQ(ui.Calls(ui.m_nClosed), 0);
    EXPECT_EQ(ui.Calls(ui.m_nStarted), 0);
    EXPECT_FALSE(std::filesystem::exists(app / "update.zip"));
    EXPECT_GT(ReadFile(app / "update.zip.down").size(), 0u);
    // One query plus one transfer: a stopped download is not retried.
    EXPECT_EQ(server.Requests().size(), 2u) << "one query, one transfer, no retry";
}
