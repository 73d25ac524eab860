// SPDX-License-Identifier: GPL-3.0-or-later
// The direct download against a real server on 127.0.0.1 in this process.
#include "platform/http_fetch.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// What the /flight handler saw of the last request. path gets "?q" appended when the request had
// query parameters, so tests can check that a query was sent without depending on its value.
struct Seen {
    std::string method, path, body, userAgent;
    httplib::Headers headers;
};

class FetchTest : public ::testing::Test {
protected:
    // Creates one local server per test, with handlers for each kind of reply the tests need, on a
    // thread of its own.
    void SetUp() override
    {
        // The download honours proxy settings; this server is local.
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
        unsetenv("all_proxy");
        unsetenv("ALL_PROXY");
        // The handler runs on the server thread, so it writes m_seen under the mutex that LastSeen
        // reads under.
        m_server.Post(R"(/flight/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_seen = { req.method, req.path + (req.params.empty() ? "" : "?q"), req.body,
                req.get_header_value("User-Agent"), req.headers };
            res.status = 200;
            // The reply mixes CRLF, LF, an empty line, UTF-8 text and a last line with no LF, so
            // that the line joining is tested.
            res.set_content(u8"{\"a\":1}\r\nline two\n春秋航空\n\nlast", "text/plain");
        });
        m_server.Post("/garbage", [](const httplib::Request&, httplib::Response& res) {
            // The length is given explicitly because the content holds a NUL. Control bytes and
            // invalid UTF-8 make this reply count as unreadable.
            res.set_content(std::string("\x01\x9f\xff binary\x00 bytes", 17), "text/html");
        });
        m_server.Post("/error", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("server error\n", "text/html");
        });
        m_server.Post("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            res.set_content("late but whole\n", "text/plain");
        });
        m_server.Post("/stall", [this](const httplib::Request&, httplib::Response& res) {
            // The first call writes one complete line and the start of another. Later calls wait
            // until TearDown sets m_stop, so the client receives nothing more until its limit runs
            // out.
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                if (offset == 0) {
                    std::string first = "complete line\npartial";
                    sink.write(first.data(), first.size());
                    return true;
                }
                // Stall until the test ends.
                while (!m_stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                sink.done();
                return true;
            });
        });
        // Binding to any free loopback port keeps tests from fighting over a fixed one. A failed
        // bind gives a port of 0 or less, which the ASSERT catches.
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_nPort, 0);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waits until the server is listening, so the first request is not refused.
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void TearDown() override
    {
        // m_stop is set first so the stalled provider returns; otherwise stop and join could wait
        // on it.
        m_stop = true;
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    // FetchReplyText takes the host as "host:port", without a scheme.
    std::string Host() const { return "127.0.0.1:" + std::to_string(m_nPort); }

    Seen LastSeen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_seen;
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_nPort = 0;
    // Atomic because the test thread writes it and the server thread polls it.
    std::atomic<bool> m_stop { false };
    std::mutex m_mutex;
    Seen m_seen;
};

// A port that nothing listens on: bound, then closed.
int UnusedPort()
{
    // Binding to port 0 lets the kernel pick a free port. Once the socket is closed, nothing
    // listens there and a connection is refused.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    close(s);
    return ntohs(addr.sin_port);
}

} // namespace

TEST_F(FetchTest, PostsHeadersAndBodyAndJoinsTheLines)
{
    // Extra headers go in as one string of CRLF-separated lines, followed by the form body.
    std::string text = FetchReplyText(Host(), "/flight/flightresult.action?a=1",
        "Referer: http://example.test/b2c\r\nContent-Type: application/x-www-form-"
        "urlencoded; charset=UTF-8\r\nx-requested-with: XMLHttpRequest",
        "orgCity=PEK&dstCity=SHA&flightDate=2009-06-27&index=1");
    // LF dropped, the CR before it kept, lines joined, UTF-8 turned into GBK.
    EXPECT_EQ(text, "{\"a\":1}\rline two春秋航空last");
    Seen seen = LastSeen();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.path, "/flight/flightresult.action?q");
    EXPECT_EQ(seen.body, "orgCity=PEK&dstCity=SHA&flightDate=2009-06-27&index=1");
    // The User-Agent comes from FetchReplyText itself, since none is passed in.
    EXPECT_EQ(seen.userAgent, "My   Session");
    auto header = [&](const char* name) {
        auto it = seen.headers.find(name);
        return it == seen.headers.end() ? std::string("(none)") : it->second;
    };
    EXPECT_EQ(header("Referer"), "http://example.test/b2c");
    EXPECT_EQ(header("Content-Type"), "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(header("x-requested-with"), "XMLHttpRequest");
    // The request carries no Accept or Expect line.
    EXPECT_EQ(header("Accept"), "(none)");
    EXPECT_EQ(header("Expect"), "(none)");
}

TEST_F(FetchTest, AddIfNewKeepsTheFirstLineOfAName)
{
    // The two lines share a name spelled in different case, and the third line is unrelated.
    const std::string lines = "x-requested-with: XMLHttpRequest\r\nX-Requested-With: second\r\nReferer: r";
    FetchOptions ifNew;
    ifNew.m_bAddHeadersIfNew = true;
    FetchReplyText(Host(), "/flight/a.dat", lines, "", ifNew);
    Seen seen = LastSeen();
    // With m_bAddHeadersIfNew set, only the first of the two spellings is sent.
    EXPECT_EQ(seen.headers.count("X-Requested-With"), 1u);
    EXPECT_EQ(seen.headers.find("x-requested-with")->second, "XMLHttpRequest");
    EXPECT_EQ(seen.body, "");

    FetchReplyText(Host(), "/flight/a.dat", lines, "");
    // Without the option both lines are sent; the map compares names without case, so count finds
    // both.
    EXPECT_EQ(LastSeen().headers.count("X-Requested-With"), 2u);
}

// The body of a 500 reply is still returned, with its final LF dropped.
TEST_F(FetchTest, ReadsAReplyOfAnyStatus) { EXPECT_EQ(FetchReplyText(Host(), "/error", "", ""), "server error"); }

TEST_F(FetchTest, APathCannotLeaveTheHost)
{
    // Run on into "127.0.0.1:PORT", "flight/x" would make another address.
    FetchReplyText(Host(), "flight/x", "", "");
    // A leading slash is added before the path is joined to the host.
    EXPECT_EQ(LastSeen().path, "/flight/x");
}

TEST_F(FetchTest, ARefusedConnectionGivesNothing)
{
    // A refused connection gives an empty result, not an exception.
    EXPECT_EQ(FetchReplyText("127.0.0.1:" + std::to_string(UnusedPort()), "/flight/x", "", "body"), "");
}

TEST_F(FetchTest, AStalledTransferIsGivenUpWithTheLinesReadSoFar)
{
    FetchOptions options;
    // The stall handler sends "complete line\npartial" and then nothing, so the 300 ms limit runs
    // out.
    options.m_nTransferTimeoutMs = 300;
    // The unfinished line is not part of the result.
    EXPECT_EQ(FetchReplyText(Host(), "/stall", "", "", options), "complete line");
}

TEST_F(FetchTest, ASilentServerIsGivenUp)
{
    // Accepts the connection and never answers.
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // With a listen backlog, the kernel completes the handshake even though nothing ever accepts
    // or reads, so the connection succeeds and no reply comes.
    ASSERT_EQ(listen(s, 4), 0);
    socklen_t len = sizeof addr;
    getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
    FetchOptions options;
    options.m_nTransferTimeoutMs = 300;
    EXPECT_EQ(FetchReplyText("127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), "/x", "", "", options), "");
    // Closed only after the fetch returns, so the connection stays open while the download waits.
    close(s);
}

// The transfer's limit counts the time the program ran: a machine asleep
// for a minute, or the process stopped for one, while the reply was on its
// way leaves the download its time.
TEST_F(FetchTest, APauseOfTheProgramIsNoTimeOut)
{
    struct Case {
        const char* name;
        // Milliseconds added to the monotonic clock and to the boot clock. "asleep" advances only
        // the boot clock, while "stopped" advances both, so either way the readings look as if 60
        // s passed.
        ClockReading jump;
    };
    for (const Case& c : { Case { "asleep", { 0, 60'000 } }, Case { "stopped", { 60'000, 60'000 } } }) {
        SCOPED_TRACE(c.name);
        int calls = 0;
        FetchStatus status;
        FetchOptions options;
        options.m_nTransferTimeoutMs = 5000;
        options.m_pStatus = &status;
        // The pause falls between the first and the second look at the clocks.
        options.m_fnClock = [&] {
            // The first reading is real; every later one is shifted by the jump.
            ClockReading now = ReadKernelClocks();
            if (++calls > 1) {
                now.nMonotonicMs += c.jump.nMonotonicMs;
                now.nBootMs += c.jump.nBootMs;
            }
            return now;
        };
        EXPECT_EQ(FetchReplyText(Host(), "/slow", "", "", options), "late but whole");
        EXPECT_FALSE(status.m_bTimedOut);
        // More than one call shows that the shifted readings were actually taken.
        EXPECT_GT(calls, 1);
    }
}

TEST_F(FetchTest, RunsOnSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::vector<std::string> texts(4);
    for (size_t i = 0; i < texts.size(); ++i)
        threads.emplace_back([&, i] { texts[i] = FetchReplyText(Host(), "/flight/t", "", std::to_string(i)); });
    for (auto& t : threads)
        t.join();
    for (const auto& text : texts)
        EXPECT_EQ(text, "{\"a\":1}\rline two春秋航空last");
}

// A listener that takes one request and answers it with a TCP reset.
class ResettingListener {
public:
    // Binds a free loopback port and listens. The thread accepts one connection and reads the
    // request, then closes with SO_LINGER set to zero time, which sends a reset instead of a
    // normal close.
    ResettingListener()
    {
        m_nSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_nSocket, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(m_nSocket, 4);
        socklen_t len = sizeof addr;
        getsockname(m_nSocket, reinterpret_cast<sockaddr*>(&addr), &len);
        m_nPort = ntohs(addr.sin_port);
        m_thread = std::thread([this] {
            int fd = accept(m_nSocket, nullptr, nullptr);
            char buffer[4096];
            recv(fd, buffer, sizeof buffer, 0);
            linger hard { 1, 0 };
            setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            close(fd);
        });
    }
    // join returns only once a connection has arrived, so a test must connect to this listener
    // before it is destroyed.
    ~ResettingListener()
    {
        m_thread.join();
        close(m_nSocket);
    }
    int m_nPort = 0;

private:
    int m_nSocket = -1;
    std::thread m_thread;
};

TEST_F(FetchTest, StatusTellsHowTheTransferWent)
{
    struct Case {
        std::string host, path;
        long status;
        bool timedOut;
        const char* error;
        bool unreadable;
    };
    // Built before the cases so that its port is known when the table is filled in.
    ResettingListener resetting;
    const Case cases[] = {
        { Host(), "/flight/x", 200, false, "", false },
        { Host(), "/error", 500, false, "HTTP 500", false },
        { Host(), "/garbage", 200, false, "", true },
        { Host(), "/stall", 200, true, "", false },
        { "127.0.0.1:" + std::to_string(UnusedPort()), "/x", 0, false, "connection refused", false },
        { "127.0.0.1:" + std::to_string(resetting.m_nPort), "/x", 0, false, "connection reset", false },
    };
    for (const Case& c : cases) {
        FetchStatus status;
        // A stale message is planted to show that each fetch overwrites the error text.
        status.m_strError = "left from before";
        FetchOptions options;
        options.m_nTransferTimeoutMs = 300;
        options.m_pStatus = &status;
        FetchReplyText(c.host, c.path, "", "", options);
        EXPECT_EQ(status.m_nHttpStatus, c.status) << c.path;
        EXPECT_EQ(status.m_bTimedOut, c.timedOut) << c.path;
        EXPECT_EQ(status.m_strError, c.error) << c.path;
        EXPECT_EQ(status.m_bUnreadable, c.unreadable) << c.path;
        // Failed holds for a timeout or any error text. An unreadable reply with status 200 is not
        // a failure, while a 500 fails through its "HTTP 500" text.
        EXPECT_EQ(status.Failed(), c.timedOut || *c.error) << c.path;
    }
}

TEST(ReplyText, UnreadableMeansControlBytesOrUndecodableRuns)
{
    // Tab, CR, LF and form feed are allowed alongside GBK text.
    EXPECT_FALSE(LooksUnreadable("<html>\t\r\n\f 春秋航空 650</html>"));
    EXPECT_TRUE(LooksUnreadable(std::string("ab\0cd", 5)));
    // An escape byte counts as a control byte, like the NUL above.
    EXPECT_TRUE(LooksUnreadable("a\x1b[0m"));
    std::string fewBad, manyBad;
    for (int i = 0; i < 8; ++i)
        fewBad += "x\xEF\xBF\xBD";
    manyBad = fewBad + "\xEF\xBF\xBD";
    // fewBad holds eight of the three-byte sequences and manyBad nine, so the limit falls between
    // eight and nine.
    EXPECT_FALSE(LooksUnreadable(fewBad)); // a stray undecodable character or eight happen on real pages
    EXPECT_TRUE(LooksUnreadable(manyBad));
}

TEST(ReplyText, LinesAreCutAtLineFeeds)
{
    struct Case {
        const char* bytes;
        const char* text;
    } cases[] = {
        { "", "" },
        { "a\r\nb\n", "a\rb" },
        { "\n\n\n", "" },
        { "no line feed", "no line feed" },
        { "cr\ronly", "cr\ronly" },
        { u8"天津航空\n航班", "天津航空航班" },
        { "bad \xff byte\n", "bad ? byte" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplyTextFromBytes(c.bytes), c.text) << c.bytes;

    // Fed in pieces that split lines and characters, the result is the same.
    ReplyLineReader reader;
    std::string bytes = u8"天津\r\n航空\nx";
    // One byte at a time, so the multibyte characters and the CRLF are split across Feed calls.
    for (char ch : bytes)
        reader.Feed(std::string_view(&ch, 1));
    // Text gives only the lines already ended by an LF; Finish adds the trailing "x" that no LF
    // ended.
    EXPECT_EQ(reader.Text(), "天津\r航空");
    EXPECT_EQ(reader.Finish(), "天津\r航空x");
}
