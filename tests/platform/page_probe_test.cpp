// SPDX-License-Identifier: GPL-3.0-or-later
// The second look at a slow page, against a real server in this process: it
// tells a page over the cap or of noise from an ordinary one, whatever the
// reply announces, and reads no further than it must.
#include "platform/page_probe.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

constexpr size_t kCap = 1 << 20;

class PageProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("http_proxy");
        unsetenv("HTTP_PROXY");
        unsetenv("all_proxy");
        unsetenv("ALL_PROXY");
        // Every path answers with the page its name says, as GET and as POST.
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            m_nRequests++;
            const std::string page = req.path.substr(1);
            if (page == "announced") {
                // Announces more than the cap, then sends it slowly: the probe must not wait for it.
                auto body = std::make_shared<std::string>(2 * kCap, 'x');
                res.set_content_provider(
                    body->size(), "text/html", [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                        if (offset > 0)
                            while (!m_stop)
                                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        return offset == 0 && sink.write(body->data(), 1024);
                    });
            } else if (page == "chunked") {
                res.set_chunked_content_provider("text/html", [](size_t offset, httplib::DataSink& sink) {
                    const std::string piece(64 * 1024, 'x');
                    if (offset > 4 * kCap)
                        return false;
                    return sink.write(piece.data(), piece.size());
                });
            } else if (page == "gbk" || page == "gbk-as-latin1") {
                // Under the cap as bytes, over it in UTF-8: each "中" (two GBK bytes) takes three.
                std::string body = "<html><body>";
                while (body.size() < kCap * 3 / 4)
                    body += "\xD6\xD0";
                res.set_content(body, page == "gbk" ? "text/html; charset=GBK" : "text/html; charset=ISO-8859-1");
            } else if (page == "noise") {
                std::mt19937 random(39);
                std::string body(200 * 1024, '\0');
                for (char& c : body)
                    c = static_cast<char>(random());
                res.set_content(body, "text/html; charset=GBK");
            } else if (page == "stray") {
                // A real page with a stray control byte or two is no noise.
                res.set_content(
                    "<html><body>\x01 flights \x1b</body></html>" + std::string(100 * 1024, ' '), "text/html");
            } else if (page == "stall") {
                res.set_chunked_content_provider("text/html", [this](size_t, httplib::DataSink&) {
                    while (!m_stop)
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    return false;
                });
            } else {
                res.set_content("<html><body><table><tr><td>MU5101</td></tr></table></body></html>", "text/html");
            }
        };
        m_server.Get(R"(/.*)", answer);
        m_server.Post(R"(/.*)", answer);
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_nPort, 0);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void TearDown() override
    {
        m_stop = true;
        m_server.stop();
        if (m_thread.joinable())
            m_thread.join();
    }

    ProbeVerdict Probe(const std::string& page, bool post = false, const std::atomic<bool>* cancelled = nullptr)
    {
        ProbeRequest request;
        request.strUrl = "http://127.0.0.1:" + std::to_string(m_nPort) + "/" + page;
        request.strHeaders = "Accept: text/html\r\nReferer: http://127.0.0.1/";
        request.bPost = post;
        request.strBody = post ? "dep=PEK&arr=SHA" : "";
        ProbeLimits limits;
        limits.nMaxBytes = kCap;
        limits.nTransferTimeoutMs = 20000;
        static const std::atomic<bool> never { false };
        return ProbePage(request, limits, cancelled ? *cancelled : never);
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_nPort = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_nRequests { 0 };
};

} // namespace

TEST_F(PageProbeTest, TellsAPageOverTheCapOrOfNoiseFromAnOrdinaryOne)
{
    const struct {
        const char* page;
        bool post;
        ProbeVerdict verdict;
    } cases[] = {
        { "ordinary", false, ProbeVerdict::kNone },
        { "ordinary", true, ProbeVerdict::kNone },
        { "announced", false, ProbeVerdict::kTooLarge }, // decided on the size alone
        { "announced", true, ProbeVerdict::kTooLarge },
        { "chunked", false, ProbeVerdict::kTooLarge }, // no size announced: counted
        { "gbk", false, ProbeVerdict::kTooLarge },
        { "gbk-as-latin1", false, ProbeVerdict::kNone },
        { "noise", true, ProbeVerdict::kNoise },
        { "stray", false, ProbeVerdict::kNone },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Probe(c.page, c.post), c.verdict) << c.page << (c.post ? " (POST)" : "");
    EXPECT_EQ(m_nRequests.load(), static_cast<int>(std::size(cases)));
}

TEST_F(PageProbeTest, AProbeGivenUpEndsWithoutAVerdict)
{
    std::atomic<bool> cancelled { false };
    std::thread giveUp([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancelled = true;
    });
    EXPECT_EQ(Probe("stall", false, &cancelled), ProbeVerdict::kNone);
    giveUp.join();
}

TEST(PageProbeNoise, ControlBytesAtThePageStart)
{
    EXPECT_FALSE(StartLooksLikeNoise("<html><body>\t\r\n\f text</body></html>"));
    EXPECT_FALSE(StartLooksLikeNoise(std::string(15, '\x01')));
    EXPECT_TRUE(StartLooksLikeNoise(std::string(16, '\x01')));
    // Only the start counts: a long page with control bytes far down is judged by its browser load.
    EXPECT_FALSE(StartLooksLikeNoise(std::string(64 * 1024, ' ') + std::string(100, '\x02')));
}
