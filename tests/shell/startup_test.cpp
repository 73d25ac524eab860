// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/app_startup.h"
#include "shell/update_check.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Each test gets its own empty folder under the gtest temporary directory, with leftovers from an
// earlier run removed.
fs::path TempDir(const char* name)
{
    fs::path dir = fs::path(::testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

} // namespace

// Switches match regardless of case and take a "/", "-" or "--" prefix. The per-user forms map to
// the same mode as the plain ones, and a bare word is no switch.
TEST(Startup, Switches)
{
    struct Case {
        std::vector<std::string> args;
        StartMode mode;
    };
    const Case cases[] = {
        { {}, StartMode::Normal },
        { { "-regserver" }, StartMode::Register },
        { { "/RegServerPerUser" }, StartMode::Register },
        { { "/Unregister" }, StartMode::Unregister },
        { { "-UNREGSERVERPERUSER" }, StartMode::Unregister },
        { { "/unregisterperuser" }, StartMode::Unregister },
        { { "-Embedding" }, StartMode::Server },
        { { "/automation" }, StartMode::Server },
        { { "regserver" }, StartMode::Normal }, // no switch without "/" or "-"
        { { "--regserver" }, StartMode::Register },
    };
    // The first argument labels a failing case; the empty-argument case is labelled with an empty
    // string.
    for (const Case& c : cases)
        EXPECT_EQ(ParseStartSwitches(c.args), c.mode) << (c.args.empty() ? "" : c.args[0]);
}

// Registration writes keys into a file-backed store. Each new CKeyStore on the same file shows
// what was persisted by the previous one.
TEST(Startup, RegistrationKeysRoundTrip)
{
    fs::path file = TempDir("keystore") / "keys";
    {
        // This store goes out of scope before the file is opened again, so the reread sees what it
        // left in the file.
        CKeyStore store(file.string());
        // An unrelated class key is seeded here to show that unregistering removes only this
        // server's keys.
        store.SetValue("HKEY_CLASSES_ROOT\\CLSID\\{other}", "", "kept");
        ASSERT_TRUE(RegisterServer(store, "/opt/farewise/Farewise"));
    }
    CKeyStore reread(file.string());
    const std::string cls = std::string("HKEY_CLASSES_ROOT\\CLSID\\") + kFilterClassId;
    // An empty value name reads the key's default value.
    EXPECT_EQ(reread.GetValue(cls + "\\LocalServer32", ""), "/opt/farewise/Farewise");
    EXPECT_EQ(reread.GetValue("HKEY_CLASSES_ROOT\\Farewise.AtlUrlFilter\\CurVer", ""), "Farewise.AtlUrlFilter.1");
    EXPECT_EQ(reread.GetValue("HKEY_CLASSES_ROOT\\AppID\\Farewise.EXE", "AppID"), std::string(kApplicationId));
    EXPECT_TRUE(reread.KeyExists(cls + "\\Programmable"));

    // Unregistering goes through the reread store, and a third store then checks the file.
    ASSERT_TRUE(UnregisterServer(reread));
    CKeyStore after(file.string());
    EXPECT_FALSE(after.KeyExists(cls));
    EXPECT_FALSE(after.KeyExists(cls + "\\Programmable"));
    EXPECT_FALSE(after.KeyExists("HKEY_CLASSES_ROOT\\Farewise.AtlUrlFilter"));
    EXPECT_EQ(after.GetValue("HKEY_CLASSES_ROOT\\CLSID\\{other}", ""), "kept"); // CLSID itself stays

    // The debugger values are written to the same file after unregistering, into a key outside the
    // class tree.
    ASSERT_TRUE(WriteScriptDebuggerValues(after));
    CKeyStore debuggers(file.string());
    EXPECT_EQ(debuggers.GetValue(
                  "HKEY_CURRENT_USER\\Software\\Microsoft\\Internet Explorer\\Main", "DisableScriptDebuggerIE"),
        "yes");
}

// The cases pin these parsing rules. An offer needs both "up=true" and a URL line. A URL line
// alone still yields its URL but offers nothing. A later URL line replaces an earlier one, and the
// trailing ";" is dropped.
TEST(UpdateCheck, ReplyLines)
{
    struct Case {
        std::vector<std::string> lines;
        bool offered;
        const char* url;
    };
    // In the one-line case, the expected URL is the whole line with the "upurl=" mark and the
    // semicolons removed.
    const Case cases[] = {
        { { "up=true", "upurl=http://h/update/update.zip;" }, true, "http://h/update/update.zip" },
        { { "up=true" }, false, "" },
        { { "upurl=http://h/a.zip;" }, false, "http://h/a.zip" },
        { { "up=true", "upurl=http://h/a.zip;", "upurl=http://h/b.zip" }, true, "http://h/b.zip" },
        { { "up=true;upurl=http://h/c.zip;" }, true, "up=truehttp://h/c.zip" }, // both marks on one line
        { { "up=false", "upurl=;" }, false, "" },
    };
    for (const Case& c : cases) {
        UpdateOffer offer = ParseUpdateReply(c.lines);
        // Every case has at least one line, so lines[0] can label it.
        EXPECT_EQ(offer.bNewVersion, c.offered) << c.lines[0];
        EXPECT_EQ(offer.strUrl, c.url) << c.lines[0];
    }
}

// A loopback server answers the update path. Its handler records the name and rev query parameters
// the checker sends.
TEST(UpdateCheck, AgainstAServer)
{
    httplib::Server server;
    std::string reply = "up=true\r\nupurl=http://127.0.0.1/update/update.zip;\r\n";
    std::string query;
    server.Get("/update/", [&](const httplib::Request& req, httplib::Response& res) {
        query = req.get_param_value("name") + " " + req.get_param_value("rev");
        res.set_content(reply, "text/plain");
    });
    // Binding to any free port avoids a fixed-port clash. The loop waits until the listener thread
    // is running before the first query.
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::string home = "http://127.0.0.1:" + std::to_string(port);

    CUpdateChecker checker;
    // The first answer offers a version with a URL, so the checker reports an offer and keeps the
    // URL.
    EXPECT_EQ(checker.CheckForUpdate(home), UpdateCheck::kNewVersionOffered);
    EXPECT_EQ(checker.UpdateUrl(), "http://127.0.0.1/update/update.zip");
    EXPECT_EQ(query, "frws frws-v2.00b");
    // The handler captures reply by reference, so this changes the next answer. An "up=false"
    // reply also clears the URL kept from the first check.
    reply = "up=false\n";
    EXPECT_EQ(checker.CheckForUpdate(home), UpdateCheck::kNothingOffered);
    EXPECT_EQ(checker.UpdateUrl(), "");
    // After stop and join nothing listens on the port, so the third check takes the unreachable
    // path.
    server.stop();
    thread.join();
    EXPECT_EQ(checker.CheckForUpdate(home), UpdateCheck::kNothingOffered); // unreachable: no offer
}

// A window closing while the home site keeps its answer waiting abandons the
// check: the query ends long before its own time limit, with nothing offered.
TEST(UpdateCheck, AnAbandonedQueryEndsWhileTheServerWaits)
{
    httplib::Server server;
    std::mutex lock;
    std::condition_variable changed;
    bool asked = false, released = false;
    // The handler signals that the request arrived, then holds its reply for up to 120 seconds or
    // until released. The query can therefore only end early through the abandon flag.
    server.Get("/update/", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock<std::mutex> guard(lock);
        asked = true;
        changed.notify_all();
        changed.wait_for(guard, std::chrono::seconds(120), [&] { return released; });
        res.set_content("up=true\r\nupurl=http://127.0.0.1/update/update.zip;\r\n", "text/plain");
    });
    int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    std::atomic<bool> abandon { false };
    UpdateOffer offer;
    // The time limit of 600000 passed here is far longer than the test waits. The query returning
    // at all shows that the abandon flag ended it.
    std::thread query([&] { offer = QueryUpdate("http://127.0.0.1:" + std::to_string(port), 600000, &abandon); });
    {
        std::unique_lock<std::mutex> guard(lock);
        // This waits until the handler holds the request, so abandon is set while the query is in
        // flight.
        changed.wait(guard, [&] { return asked; });
    }
    abandon = true;
    // Joining before releasing the handler proves the query returned while the server still
    // withheld its answer.
    query.join();
    {
        std::lock_guard<std::mutex> guard(lock);
        // Releasing the handler afterwards lets server.stop and the serving thread finish.
        released = true;
        changed.notify_all();
    }
    server.stop();
    serving.join();
    // An abandoned query yields no offer, even though the held reply would have offered one.
    EXPECT_FALSE(offer.bNewVersion);
}

// The staged "Update.new" replaces the file named kUpdaterFileName, and a plain "Update" file is
// removed as well.
TEST(UpdateCheck, UpdaterFilesMoveIntoPlace)
{
    fs::path dir = TempDir("updater-files");
    std::ofstream(dir / "Update.new") << "new";
    std::ofstream(dir / "Update") << "old";
    std::ofstream(dir / kUpdaterFileName) << "older";
    EXPECT_TRUE(PrepareUpdaterFiles(dir.string()));
    EXPECT_FALSE(fs::exists(dir / "Update.new"));
    EXPECT_FALSE(fs::exists(dir / "Update"));
    // The content "new" shows the staged file, not either older one, ended up under the final
    // name.
    std::ifstream in(dir / kUpdaterFileName);
    std::string content;
    in >> content;
    EXPECT_EQ(content, "new");
}
