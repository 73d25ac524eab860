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
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// Waits for the events or the time-out; revents gets what poll reported.
Status WaitFor(SockHandle sock, short events, int timeoutMs, short* revents, const char* what)
{
    pollfd p { sock, events, 0 };
    // The deadline is fixed once, so retries after EINTR do not stretch the total wait past
    // timeoutMs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Rounded up: a wait that ends before its time-out would look like a time-out.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // A deadline already passed gives 0 rather than a negative value, which poll would take as
        // waiting without limit. A timeoutMs of 0 therefore checks once and returns.
        int wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
        int r = ::poll(&p, 1, wait);
        // Any reported event counts as ready, POLLERR or POLLHUP included; callers look at revents
        // to tell them apart.
        if (r > 0) {
            *revents = p.revents;
            return Status::Ok();
        }
        if (r == 0)
            return Status::FromErrno(ETIMEDOUT, what);
        if (errno != EINTR)
            return Status::FromErrno(errno, what);
    }
}

Status LookUp(const std::string& name, uint32_t* address)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    int r = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    // For EAI_SYSTEM the reason is in errno, not in gai_strerror.
    if (r == EAI_SYSTEM)
        return Status::FromErrno(errno, "cannot look up " + name);
    if (r != 0 || found == nullptr)
        return { StatusCode::NotFound, "cannot look up " + name + ": " + (r != 0 ? ::gai_strerror(r) : "no address") };
    *address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return Status::Ok();
}

// Shared between a caller and the lookup thread it may stop waiting for.
struct Lookup {
    // The detached lookup thread holds this through a shared_ptr, so it stays valid after
    // SockResolve has stopped waiting and returned.
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    uint32_t address = 0;
    Status status;
};

} // namespace

Status SockCreate(int family, int type, int protocol, SockHandle* sock)
{
    *sock = ::socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
    // The socket is non-blocking, so connect, send and recv return at once, and every wait goes
    // through WaitFor with its time-out.
    if (*sock < 0) {
        *sock = kInvalidSock;
        return Status::FromErrno(errno, "socket");
    }
    int on = 1;
    if (::setsockopt(*sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        // errno is kept before close, which may overwrite it.
        const int error = errno;
        ::close(*sock);
        *sock = kInvalidSock;
        return Status::FromErrno(error, "socket");
    }
    return Status::Ok();
}

void SockClose(SockHandle sock, bool abrupt)
{
    if (sock < 0)
        return;
    // Graceful close: shutting the write side tells the peer no more data comes. The loop then
    // discards what it still sends until it closes, an error occurs, or 4 s pass with nothing.
    if (!abrupt) {
        ::shutdown(sock, SHUT_WR);
        char scratch[256];
        for (;;) {
            short revents = 0;
            if (!WaitFor(sock, POLLIN, 4000, &revents, "close"))
                break;
            ssize_t n = ::recv(sock, scratch, sizeof scratch, 0);
            // A return of 0 is the peer's close; EAGAIN and EINTR go back to the wait.
            if (n <= 0 && !(n < 0 && (errno == EAGAIN || errno == EINTR)))
                break;
        }
        ::shutdown(sock, SHUT_RDWR);
    }
    ::close(sock);
}

Status SockResolve(const char* name, bool useThread, uint32_t* address)
{
    if (name == nullptr || *name == '\0')
        return { StatusCode::Invalid, "no host name to look up" };
    in_addr dotted {};
    // A dotted IPv4 address needs no lookup and never starts a thread.
    if (::inet_pton(AF_INET, name, &dotted) == 1) {
        *address = dotted.s_addr;
        return Status::Ok();
    }
    if (!useThread)
        return LookUp(name, address);
    // getaddrinfo cannot be cancelled; a lookup that outlives the limit is left to
    // finish on its own thread and its answer dropped.
    auto state = std::make_shared<Lookup>();
    try {
        // The thread captures its own copy of the name and the shared state, because the caller
        // may return before the thread finishes.
        std::thread([state, host = std::string(name)] {
            uint32_t a = 0;
            Status found = LookUp(host, &a);
            std::lock_guard<std::mutex> guard(state->lock);
            state->address = a;
            state->status = std::move(found);
            state->finished = true;
            state->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the lookup waits as long as the system takes.
        return LookUp(name, address);
    }
    std::unique_lock<std::mutex> guard(state->lock);
    // The predicate guards against spurious wake-ups. On time-out the caller gets ETIMEDOUT while
    // the thread goes on, and its result is later written to state nobody reads.
    if (!state->done.wait_for(guard, std::chrono::milliseconds(kSockResolveLimitMs), [&] { return state->finished; }))
        return Status::FromErrno(ETIMEDOUT, std::string("cannot look up ") + name);
    // The address is written only on success; on failure *address is left as it was.
    if (state->status)
        *address = state->address;
    return state->status;
}

Status SockConnect(SockHandle sock, const char* host, int port, int timeoutMs, bool useThread)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (Status resolved = SockResolve(host, useThread, &address.sin_addr.s_addr); !resolved)
        return resolved;
    const std::string what = std::string("connect to ") + host + ":" + std::to_string(port);
    // A non-blocking connect can succeed at once; the usual case is EINPROGRESS, followed by a
    // wait for the socket to become writable.
    if (::connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        return Status::Ok();
    if (errno != EINPROGRESS && errno != EINTR)
        return Status::FromErrno(errno, what);
    short revents = 0;
    if (Status ready = WaitFor(sock, POLLOUT, timeoutMs, &revents, what.c_str()); !ready)
        return ready;
    int error = 0;
    socklen_t len = sizeof error;
    // A socket also turns writable when the connect fails, so SO_ERROR tells which it was.
    if (::getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
        return Status::FromErrno(errno, what);
    return error == 0 ? Status::Ok() : Status::FromErrno(error, what);
}

Status SockSendAll(SockHandle sock, const char* data, int length, int timeoutMs)
{
    int sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL makes a peer that has gone away yield EPIPE instead of raising SIGPIPE.
        ssize_t n = ::send(sock, data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Only EAGAIN, EWOULDBLOCK or a zero-byte send reach the wait. timeoutMs bounds each wait,
        // not the whole send.
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return Status::FromErrno(errno, "send");
        short revents = 0;
        if (Status ready = WaitFor(sock, POLLOUT, timeoutMs, &revents, "send"); !ready)
            return ready;
        // An error or hang-up with no room to write ends the send as a reset connection.
        if ((revents & (POLLERR | POLLHUP)) && !(revents & POLLOUT))
            return Status::FromErrno(ECONNRESET, "send");
    }
    return Status::Ok();
}

Status SockRecv(SockHandle sock, char* buffer, int length, int timeoutMs, int* received)
{
    *received = 0;
    for (;;) {
        // Data already waiting is taken without a wait; only an empty socket waits.
        ssize_t n = ::recv(sock, buffer, static_cast<size_t>(length), 0);
        if (n > 0) {
            *received = static_cast<int>(n);
            return Status::Ok();
        }
        // A peer's orderly close is reported as a failure (ENOTCONN) with *received 0, so an end
        // of data is never mistaken for bytes.
        if (n == 0)
            return Status::FromErrno(ENOTCONN, "receive");
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return Status::FromErrno(errno, "receive");
        short revents = 0;
        // After the wait the loop tries recv again; each wait may take up to timeoutMs.
        if (Status ready = WaitFor(sock, POLLIN, timeoutMs, &revents, "receive"); !ready)
            return ready;
    }
}

Status ReaderCreate(SockHandle sock, int size, std::unique_ptr<SockReader>* reader)
{
    reader->reset();
    if (sock < 0 || size <= 0)
        return Status::FromErrno(EINVAL, "reader");
    // nothrow new turns an allocation failure into an ENOMEM Status instead of an exception.
    std::unique_ptr<SockReader> made(new (std::nothrow) SockReader);
    if (made)
        made->data.reset(new (std::nothrow) char[static_cast<size_t>(size)]);
    if (!made || !made->data)
        return Status::FromErrno(ENOMEM, "reader");
    made->socket = sock;
    made->size = size;
    *reader = std::move(made);
    return Status::Ok();
}

void ReaderFree(std::unique_ptr<SockReader> reader, bool closeSocket)
{
    // Without closeSocket the socket stays open for the caller; the reader itself is freed when
    // the unique_ptr parameter goes out of scope.
    if (reader && closeSocket)
        SockClose(reader->socket, false);
}

namespace {

// Receives straight into the ring's free run at writePos; a failure at end of data.
Status Refill(SockReader* r, int timeoutMs)
{
    // Buffered bytes are always handed out before any new receive.
    if (r->count > 0)
        return Status::Ok();
    // The ring is empty, so both positions restart at 0 and one recv can fill the whole ring as a
    // single run.
    r->readPos = r->writePos = 0;
    int n = 0;
    if (Status received = SockRecv(r->socket, r->data.get(), r->size, timeoutMs, &n); !received)
        return received;
    // A full fill wraps writePos back to 0: with size 4096 and n 4096, writePos is 0 and count is
    // 4096.
    r->writePos = n % r->size;
    r->count = n;
    return Status::Ok();
}

} // namespace

Status ReaderGetByte(SockReader* reader, int timeoutMs, unsigned char* byte)
{
    if (reader == nullptr)
        return Status::FromErrno(EINVAL, "reader");
    if (Status filled = Refill(reader, timeoutMs); !filled)
        return filled;
    *byte = static_cast<unsigned char>(reader->data[reader->readPos]);
    reader->readPos = (reader->readPos + 1) % reader->size;
    --reader->count;
    return Status::Ok();
}

Status ReaderReadLine(SockReader* reader, char* buffer, int length, bool* cut, int timeoutMs)
{
    *cut = false;
    if (reader == nullptr || buffer == nullptr || length <= 0)
        return Status::FromErrno(EINVAL, "reader");
    int stored = 0;
    for (;;) {
        // One byte is kept for the NUL: with length 5 at most 4 bytes are stored, and a fifth that
        // is not a line feed is left unread with *cut set.
        if (stored >= length - 1) {
            buffer[stored] = '\0';
            *cut = true;
            return Status::Ok();
        }
        unsigned char c = 0;
        if (Status got = ReaderGetByte(reader, timeoutMs, &c); !got) {
            buffer[stored] = '\0';
            return got;
        }
        if (c == '\n') {
            // A CR is dropped only when it comes just before the LF; a CR elsewhere stays in the
            // line.
            if (stored > 0 && buffer[stored - 1] == '\r')
                --stored;
            buffer[stored] = '\0';
            return Status::Ok();
        }
        buffer[stored++] = static_cast<char>(c);
    }
}

Status ReaderRead(SockReader* reader, char* buffer, int length, int timeoutMs, int* copied)
{
    *copied = 0;
    if (reader == nullptr || length <= 0)
        return Status::FromErrno(EINVAL, "reader");
    // Nothing buffered and a request at least as big as the ring: receive
    // straight into the caller's block instead of copying through the ring.
    if (reader->count == 0 && length >= reader->size)
        return SockRecv(reader->socket, buffer, length, timeoutMs, copied);
    // At most one receive per call: when bytes are buffered, only those are copied, even if fewer
    // than length.
    if (Status filled = Refill(reader, timeoutMs); !filled)
        return filled;
    while (*copied < length && reader->count > 0) {
        // Each run goes up to the end of the ring, so a wrapped span takes two passes. With size
        // 8, readPos 6, count 4 and length 10, runs of 2 and 2 copy 4 bytes, leaving readPos 2.
        int run = reader->size - reader->readPos;
        if (run > reader->count)
            run = reader->count;
        if (run > length - *copied)
            run = length - *copied;
        std::memcpy(buffer + *copied, reader->data.get() + reader->readPos, static_cast<size_t>(run));
        *copied += run;
        reader->count -= run;
        reader->readPos = (reader->readPos + run) % reader->size;
    }
    return Status::Ok();
}
