// SPDX-License-Identifier: GPL-3.0-or-later
#include "sock_layer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

thread_local int t_lastError = 0;

int Fail(int error)
{
    t_lastError = error;
    return -1;
}

// Waits for the events or the time-out: 1 ready, 0 timed out (last error
// ETIMEDOUT), -1 failed. revents gets what poll reported.
int WaitFor(SockHandle sock, short events, int timeoutMs, short* revents)
{
    pollfd p { sock, events, 0 };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounded up: a wait that ends before its time-out would look like a time-out.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        int wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        int r = ::poll(&p, 1, wait);
        if (r > 0) {
            *revents = p.revents;
            return 1;
        }
        if (r == 0) {
            t_lastError = ETIMEDOUT;
            return 0;
        }
        if (errno != EINTR) {
            t_lastError = errno;
            return -1;
        }
    }
}

uint32_t LookUp(const std::string& name, int* error)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int r = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (r != 0 || found == nullptr) {
        *error = r == EAI_SYSTEM ? errno : EHOSTUNREACH;
        return kSockNoAddress;
    }
    uint32_t address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return address;
}

// Shared between a caller and the lookup thread it may stop waiting for.
struct Lookup {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    uint32_t address = kSockNoAddress;
    int error = 0;
};

} // namespace

int SockLastError() { return t_lastError; }
void SockSetLastError(int error) { t_lastError = error; }

int SockStartup() { return 0; }

SockHandle SockCreate(int family, int type, int protocol)
{
    SockHandle sock = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    if (sock < 0)
        return Fail(errno);
    int on = 1;
    if (::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        int error = errno;
        ::close(sock);
        return Fail(error);
    }
    return sock;
}

void SockClose(SockHandle sock, bool abrupt)
{
    if (sock < 0)
        return;
    if (!abrupt) {
        ::shutdown(sock, SHUT_WR);
        char scratch[256];
        for (;;) {
            short revents = 0;
            if (WaitFor(sock, POLLIN, 4000, &revents) != 1)
                break;
            ssize_t n = ::recv(sock, scratch, sizeof scratch, 0);
            if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR)))
                break;
        }
        ::shutdown(sock, SHUT_RDWR);
    }
    ::close(sock);
}

uint32_t SockResolve(const char* name, bool useThread)
{
    if (name == nullptr || *name == '\0') {
        t_lastError = EINVAL;
        return kSockNoAddress;
    }
    in_addr dotted {};
    if (::inet_pton(AF_INET, name, &dotted) == 1)
        return dotted.s_addr;
    int error = 0;
    if (!useThread) {
        uint32_t address = LookUp(name, &error);
        if (address == kSockNoAddress)
            t_lastError = error;
        return address;
    }
    // getaddrinfo cannot be cancelled; a lookup that outlives the limit is left to
    // finish on its own thread and its answer dropped.
    auto state = std::make_shared<Lookup>();
    try {
        std::thread([state, host = std::string(name)] {
            int e = 0;
            uint32_t a = LookUp(host, &e);
            std::lock_guard<std::mutex> guard(state->lock);
            state->address = a;
            state->error = e;
            state->finished = true;
            state->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        uint32_t address = LookUp(name, &error);
        if (address == kSockNoAddress)
            t_lastError = error;
        return address;
    }
    std::unique_lock<std::mutex> guard(state->lock);
    if (!state->done.wait_for(guard, std::chrono::milliseconds(kSockResolveLimitMs), [&] { return state->finished; })) {
        t_lastError = ETIMEDOUT;
        return kSockNoAddress;
    }
    if (state->address == kSockNoAddress)
        t_lastError = state->error;
    return state->address;
}

int SockConnect(SockHandle sock, const char* host, int port, int timeoutMs, bool useThread)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = SockResolve(host, useThread);
    if (address.sin_addr.s_addr == kSockNoAddress)
        return -1;
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return 0;
    if (errno != EINPROGRESS && errno != EINTR)
        return Fail(errno);
    short revents = 0;
    if (WaitFor(sock, POLLOUT, timeoutMs, &revents) != 1)
        return -1;
    int error = 0;
    socklen_t len = sizeof error;
    if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        return Fail(errno);
    return error == 0 ? 0 : Fail(error);
}

int SockSendAll(SockHandle sock, const char* data, int length, int timeoutMs)
{
    int sent = 0;
    while (sent < length) {
        ssize_t n = ::send(sock, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            t_lastError = errno;
            break;
        }
        short revents = 0;
        if (WaitFor(sock, POLLOUT, timeoutMs, &revents) != 1)
            break;
        if ((revents & (POLLERR | POLLHUP)) && !(revents & POLLOUT)) {
            t_lastError = ECONNRESET;
            break;
        }
    }
    return sent;
}

int SockRecv(SockHandle sock, char* buffer, int length, int timeoutMs)
{
    for (;;) {
        // Data already waiting is taken without a wait; only an empty socket waits.
        ssize_t n = ::recv(sock, buffer, static_cast<size_t>(length), 0);
        if (n > 0)
            return static_cast<int>(n);
        if (n == 0)
            return Fail(ENOTCONN);
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(errno);
        short revents = 0;
        if (WaitFor(sock, POLLIN, timeoutMs, &revents) != 1)
            return -1;
    }
}

std::unique_ptr<SockReader> ReaderCreate(SockHandle sock, int size)
{
    if (sock < 0 || size <= 0) {
        t_lastError = EINVAL;
        return nullptr;
    }
    std::unique_ptr<SockReader> reader(new (std::nothrow) SockReader);
    if (reader)
        reader->data.reset(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (!reader || !reader->data) {
        t_lastError = ENOMEM;
        return nullptr;
    }
    reader->socket = sock;
    reader->size = size;
    return reader;
}

void ReaderFree(std::unique_ptr<SockReader> reader, bool closeSocket)
{
    if (reader && closeSocket)
        SockClose(reader->socket, false);
}

namespace {

// Receives straight into the ring's free run at writePos; false at end of data.
bool Refill(SockReader* r, int timeoutMs)
{
    if (r->count > 0)
        return true;
    r->readPos = r->writePos = 0;
    int n = SockRecv(r->socket, r->data.get(), r->size, timeoutMs);
    if (n <= 0)
        return false;
    r->writePos = n % r->size;
    r->count = n;
    return true;
}

} // namespace

int ReaderGetByte(SockReader* reader, int timeoutMs)
{
    if (reader == nullptr || !Refill(reader, timeoutMs))
        return 256;
    unsigned char c = static_cast<unsigned char>(reader->data[reader->readPos]);
    reader->readPos = (reader->readPos + 1) % reader->size;
    --reader->count;
    return c;
}

int ReaderReadLine(SockReader* reader, char* buffer, int length, int* state, int timeoutMs)
{
    if (reader == nullptr || buffer == nullptr || length <= 0) {
        *state = -1;
        return -1;
    }
    int stored = 0;
    for (;;) {
        if (stored >= length - 1) {
            buffer[stored] = '\0';
            *state = 1;
            return 0;
        }
        int c = ReaderGetByte(reader, timeoutMs);
        if (c == 256) {
            buffer[stored] = '\0';
            *state = -1;
            return -1;
        }
        if (c == '\n') {
            if (stored > 0 && buffer[stored - 1] == '\r')
                --stored;
            buffer[stored] = '\0';
            *state = 0;
            return 0;
        }
        buffer[stored++] = static_cast<char>(c);
    }
}

int ReaderRead(SockReader* reader, char* buffer, int length, int timeoutMs)
{
    if (reader == nullptr || length <= 0)
        return 0;
    // Nothing buffered and a request at least as big as the ring: receive
    // straight into the caller's block instead of copying through the ring.
    if (reader->count == 0 && length >= reader->size) {
        int n = SockRecv(reader->socket, buffer, length, timeoutMs);
        return n > 0 ? n : 0;
    }
    if (!Refill(reader, timeoutMs))
        return 0;
    int copied = 0;
    while (copied < length && reader->count > 0) {
        int run = reader->size - reader->readPos;
        if (run > reader->count)
            run = reader->count;
        if (run > length - copied)
            run = length - copied;
        std::memcpy(buffer + copied, reader->data.get() + reader->readPos, static_cast<size_t>(run));
        copied += run;
        reader->count -= run;
        reader->readPos = (reader->readPos + run) % reader->size;
    }
    return copied;
}
