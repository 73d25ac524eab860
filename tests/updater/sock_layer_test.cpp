// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"
#include "updater/sock_layer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace testing_support;

namespace {

// A loopback listener whose one accepted connection gets `bytes` (or nothing)
// and is then closed, unless hold is set.
class OneShotPeer {
public:
    // The listener binds port 0 and reads back the port the kernel chose. The thread accepts
    // exactly one connection, and MSG_NOSIGNAL stops a client that has already left from raising
    // SIGPIPE.
    OneShotPeer(std::string bytes, bool hold = false)
        : m_bytes(std::move(bytes))
        , m_hold(hold)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 1);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        // m_bytes and m_hold are set in the initialiser list, before the body starts the thread
        // that reads them.
        m_thread = std::thread([this] {
            int c = ::accept(m_listen, nullptr, nullptr);
            ::send(c, m_bytes.data(), m_bytes.size(), MSG_NOSIGNAL);
            // With hold, recv blocks until the client closes or sends, so the client sees an open
            // connection with neither data nor end of stream.
            if (m_hold) {
                char b[16];
                ::recv(c, b, sizeof b, 0); // until the client goes
            }
            ::close(c);
        });
    }
    // join waits for the peer thread, which finishes only after one client has connected. A test
    // that never connects would hang here.
    ~OneShotPeer()
    {
        m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }

private:
    std::string m_bytes;
    bool m_hold;
    int m_listen = -1;
    int m_port = 0;
    std::thread m_thread;
};

// These are EXPECT checks because ASSERT cannot be used in a function that returns a value; a
// failure is recorded and the handle is returned anyway.
SockHandle ConnectTo(int port)
{
    SockHandle s = kInvalidSock;
    EXPECT_TRUE(SockCreate(AF_INET, SOCK_STREAM, 0, &s));
    EXPECT_NE(s, kInvalidSock);
    const Status connected = SockConnect(s, "127.0.0.1", port, 5000, true);
    EXPECT_TRUE(connected) << connected.Message();
    return s;
}

// Returns null when ReaderCreate fails, which callers check with ASSERT_NE.
std::unique_ptr<SockReader> ReaderOn(SockHandle s, int size)
{
    std::unique_ptr<SockReader> r;
    EXPECT_TRUE(ReaderCreate(s, size, &r));
    return r;
}

} // namespace

TEST(SockReader, LineRules)
{
    std::string longLine(1500, 'x');
    OneShotPeer peer("a\r\nb\nc\rd\n" + longLine + "\r\ntail-without-end");
    std::unique_ptr<SockReader> r = ReaderOn(ConnectTo(peer.Port()), 10240);
    ASSERT_NE(r, nullptr);
    char line[1024];
    struct Expect {
        std::string text;
        bool cut;
        bool ok;
    };
    // CR LF and a bare LF both end a line, while a lone CR stays inside it, as in c\rd. The
    // 1500-byte line overflows the 1024-byte buffer, so the first read returns 1023 bytes plus the
    // terminator with cut set, and the next read returns the remaining 477. The last text has no
    // line end before the peer closes, so that read fails but still leaves the text in line.
    const Expect expected[] = {
        { "a", false, true },
        { "b", false, true },
        { "c\rd", false, true },
        { std::string(1023, 'x'), true, true },
        { std::string(477, 'x'), false, true },
        { "tail-without-end", false, false },
    };
    for (const auto& e : expected) {
        // cut starts as the opposite of the expected value, so the check proves that
        // ReaderReadLine wrote it.
        bool cut = !e.cut;
        const Status read = ReaderReadLine(r.get(), line, sizeof line, &cut, 5000);
        EXPECT_EQ(static_cast<bool>(read), e.ok) << read.Message();
        EXPECT_EQ(cut, e.cut);
        EXPECT_EQ(std::string(line), e.text);
    }
    ReaderFree(std::move(r), true);
}

TEST(SockReader, BytesAndBlocksAcrossRefills)
{
    std::string payload = PatternBytes(50000);
    OneShotPeer peer(payload);
    std::unique_ptr<SockReader> r = ReaderOn(ConnectTo(peer.Port()), 4096);
    ASSERT_NE(r, nullptr);
    std::string got;
    unsigned char first = 0;
    ASSERT_TRUE(ReaderGetByte(r.get(), 5000, &first));
    got += static_cast<char>(first);
    // Small blocks come through the ring; one at least as big as the ring,
    // asked for when it is empty, is received directly.
    char block[5000];
    // i++ % 2 alternates requests of 3000 and 5000 bytes, below and above the 4096-byte ring,
    // until ReaderRead fails at end of data. Each success appends n bytes.
    int sizes[] = { 3000, 5000 };
    for (int n = 0, i = 0; ReaderRead(r.get(), block, sizes[i++ % 2], 5000, &n);)
        got.append(block, static_cast<size_t>(n));
    EXPECT_EQ(got, payload);
    unsigned char past = 0;
    // Once the peer has closed and every byte has been consumed, further reads fail.
    EXPECT_FALSE(ReaderGetByte(r.get(), 1000, &past));
    ReaderFree(std::move(r), true);
}

TEST(SockLayer, PeerClosingWithoutDataIsEndOfData)
{
    OneShotPeer peer("");
    SockHandle s = ConnectTo(peer.Port());
    char b[16];
    int n = -1;
    // End of data shows up as a failed receive with a zero count. A reader built on the same
    // socket reports it the same way.
    EXPECT_FALSE(SockRecv(s, b, sizeof b, 5000, &n));
    EXPECT_EQ(n, 0);
    std::unique_ptr<SockReader> r = ReaderOn(s, 64);
    unsigned char c = 0;
    EXPECT_FALSE(ReaderGetByte(r.get(), 1000, &c));
    n = -1;
    EXPECT_FALSE(ReaderRead(r.get(), b, sizeof b, 1000, &n));
    EXPECT_EQ(n, 0);
    ReaderFree(std::move(r), true);
}

TEST(SockLayer, ReceiveTimesOutAsATimeOut)
{
    // Holding the connection open without sending makes the 200 ms receive end as TimedOut rather
    // than end of data, with n still 0.
    OneShotPeer peer("", /*hold=*/true);
    SockHandle s = ConnectTo(peer.Port());
    char b[16];
    int n = -1;
    const Status received = SockRecv(s, b, sizeof b, 200, &n);
    EXPECT_EQ(received.Code(), StatusCode::TimedOut) << received.Message();
    EXPECT_EQ(n, 0);
    SockClose(s, true);
}

TEST(SockLayer, RefusedConnectSaysWhy)
{
    // A port that was just free and has nobody listening.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding port 0 and then closing the socket leaves a port number with no listener, so the
    // connect below is refused.
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(probe);

    SockHandle s = kInvalidSock;
    ASSERT_TRUE(SockCreate(AF_INET, SOCK_STREAM, 0, &s));
    const Status connected = SockConnect(s, "127.0.0.1", ntohs(a.sin_port), 5000, true);
    EXPECT_EQ(connected.Code(), StatusCode::Network);
    // The message names the host and port and ends with the system text for ECONNREFUSED.
    EXPECT_EQ(connected.Message(),
        "connect to 127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + ": " + std::strerror(ECONNREFUSED));
    SockClose(s, true);
}

TEST(SockLayer, Resolve)
{
    struct Case {
        const char* name;
        bool useThread;
        uint32_t expected;
    };
    // Expected addresses are in network byte order, as htonl and inet_addr return them. The cases
    // cover both values of the thread flag.
    const Case cases[] = {
        { "127.0.0.1", true, htonl(INADDR_LOOPBACK) },
        { "10.1.2.3", false, inet_addr("10.1.2.3") },
        { "localhost", true, htonl(INADDR_LOOPBACK) },
        { "localhost", false, htonl(INADDR_LOOPBACK) },
    };
    for (const Case& c : cases) {
        uint32_t address = 0;
        const Status resolved = SockResolve(c.name, c.useThread, &address);
        EXPECT_TRUE(resolved) << c.name << ": " << resolved.Message();
        EXPECT_EQ(address, c.expected) << c.name;
    }
    uint32_t address = 0;
    // An empty name is rejected as Invalid, and a failed lookup must mention the name in its
    // message.
    EXPECT_EQ(SockResolve("", true, &address).Code(), StatusCode::Invalid);
    // ".invalid" never resolves (RFC 6761), with or without a resolver.
    const Status unknown = SockResolve("no-such-host.invalid", true, &address);
    EXPECT_FALSE(unknown);
    EXPECT_NE(unknown.Message().find("no-such-host.invalid"), std::string::npos) << unknown.Message();
}

TEST(SockLayer, SendAllDeliversALargeBuffer)
{
    // 4 << 20 is 4194304 bytes, which still fits in the int length that SockSendAll takes.
    std::string payload = PatternBytes(4 << 20);
    std::string received;
    int listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen, 1);
    socklen_t len = sizeof a;
    ::getsockname(listen, reinterpret_cast<sockaddr*>(&a), &len);
    // The thread reads until recv returns 0, which happens only once the client socket is closed.
    // SockClose must therefore come before join or the test hangs, and received is compared only
    // after join.
    std::thread reader([&] {
        int c = ::accept(listen, nullptr, nullptr);
        char b[65536];
        for (ssize_t n; (n = ::recv(c, b, sizeof b, 0)) > 0;)
            received.append(b, static_cast<size_t>(n));
        ::close(c);
    });
    SockHandle s = ConnectTo(ntohs(a.sin_port));
    const Status sent = SockSendAll(s, payload.data(), static_cast<int>(payload.size()), 10000);
    EXPECT_TRUE(sent) << sent.Message();
    SockClose(s, false);
    reader.join();
    ::close(listen);
    EXPECT_EQ(received, payload);
}
