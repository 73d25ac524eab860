// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"
#include "updater/sock_layer.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace testing_support;

namespace {

// A loopback listener whose one accepted connection gets `bytes` (or nothing)
// and is then closed, unless hold is set.
class OneShotPeer {
public:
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
        m_thread = std::thread([this] {
            int c = ::accept(m_listen, nullptr, nullptr);
            ::send(c, m_bytes.data(), m_bytes.size(), MSG_NOSIGNAL);
            if (m_hold) {
                char b[16];
                ::recv(c, b, sizeof b, 0); // until the client goes
            }
            ::close(c);
        });
    }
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

SockHandle ConnectTo(int port)
{
    SockHandle s = SockCreate(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(s, kInvalidSock);
    EXPECT_EQ(SockConnect(s, "127.0.0.1", port, 5000, true), 0) << SockLastError();
    return s;
}

} // namespace

TEST(SockReader, LineRules)
{
    std::string longLine(1500, 'x');
    OneShotPeer peer("a\r\nb\nc\rd\n" + longLine + "\r\ntail-without-end");
    std::unique_ptr<SockReader> r = ReaderCreate(ConnectTo(peer.Port()), 10240);
    ASSERT_NE(r, nullptr);
    char line[1024];
    int state = 9;
    struct Expect {
        std::string text;
        int state;
        int result;
    };
    const Expect expected[] = {
        { "a", 0, 0 },
        { "b", 0, 0 },
        { "c\rd", 0, 0 },
        { std::string(1023, 'x'), 1, 0 },
        { std::string(477, 'x'), 0, 0 },
        { "tail-without-end", -1, -1 },
    };
    for (const auto& e : expected) {
        int result = ReaderReadLine(r.get(), line, sizeof line, &state, 5000);
        EXPECT_EQ(result, e.result);
        EXPECT_EQ(state, e.state);
        if (e.state != -1) {
            EXPECT_EQ(std::string(line), e.text);
        }
    }
    ReaderFree(std::move(r), true);
}

TEST(SockReader, BytesAndBlocksAcrossRefills)
{
    std::string payload = PatternBytes(50000);
    OneShotPeer peer(payload);
    std::unique_ptr<SockReader> r = ReaderCreate(ConnectTo(peer.Port()), 4096);
    ASSERT_NE(r, nullptr);
    std::string got;
    got += static_cast<char>(ReaderGetByte(r.get(), 5000));
    // Small blocks come through the ring; one at least as big as the ring,
    // asked for when it is empty, is received directly.
    char block[5000];
    int sizes[] = { 3000, 5000 };
    for (int n, i = 0; (n = ReaderRead(r.get(), block, sizes[i++ % 2], 5000)) > 0;)
        got.append(block, static_cast<size_t>(n));
    EXPECT_EQ(got, payload);
    EXPECT_EQ(ReaderGetByte(r.get(), 1000), 256);
    ReaderFree(std::move(r), true);
}

TEST(SockLayer, PeerClosingWithoutDataIsEndOfData)
{
    OneShotPeer peer("");
    SockHandle s = ConnectTo(peer.Port());
    char b[16];
    EXPECT_EQ(SockRecv(s, b, sizeof b, 5000), -1);
    std::unique_ptr<SockReader> r = ReaderCreate(s, 64);
    EXPECT_EQ(ReaderGetByte(r.get(), 1000), 256);
    EXPECT_EQ(ReaderRead(r.get(), b, sizeof b, 1000), 0);
    ReaderFree(std::move(r), true);
}

TEST(SockLayer, ReceiveTimesOutWithTheTimeOutAsLastError)
{
    OneShotPeer peer("", /*hold=*/true);
    SockHandle s = ConnectTo(peer.Port());
    char b[16];
    SockSetLastError(0);
    EXPECT_EQ(SockRecv(s, b, sizeof b, 200), -1);
    EXPECT_EQ(SockLastError(), ETIMEDOUT);
    SockClose(s, true);
}

TEST(SockLayer, RefusedConnectReportsTheReasonPerThread)
{
    // A port that was just free and has nobody listening.
    int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(probe);

    SockHandle s = SockCreate(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(SockConnect(s, "127.0.0.1", ntohs(a.sin_port), 5000, true), -1);
    EXPECT_EQ(SockLastError(), ECONNREFUSED);
    int other = -1;
    std::thread([&] { other = SockLastError(); }).join();
    EXPECT_EQ(other, 0);
    SockClose(s, true);
}

TEST(SockLayer, Resolve)
{
    EXPECT_EQ(SockResolve("127.0.0.1", true), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(SockResolve("10.1.2.3", false), inet_addr("10.1.2.3"));
    EXPECT_EQ(SockResolve("localhost", true), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(SockResolve("", true), kSockNoAddress);
}

TEST(SockLayer, SendAllDeliversALargeBuffer)
{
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
    std::thread reader([&] {
        int c = ::accept(listen, nullptr, nullptr);
        char b[65536];
        for (ssize_t n; (n = ::recv(c, b, sizeof b, 0)) > 0;)
            received.append(b, static_cast<size_t>(n));
        ::close(c);
    });
    SockHandle s = ConnectTo(ntohs(a.sin_port));
    EXPECT_EQ(
        SockSendAll(s, payload.data(), static_cast<int>(payload.size()), 10000), static_cast<int>(payload.size()));
    SockClose(s, false);
    reader.join();
    ::close(listen);
    EXPECT_EQ(received, payload);
}
