// SPDX-License-Identifier: GPL-3.0-or-later
// The updater's own socket functions: every wait is bounded by a time-out in
// milliseconds, and every call answers with a Status that says why it failed
// (StatusCode::TimedOut for a wait that ran out, which a caller may retry).
#pragma once
#include "platform/status.h"

#include <cstdint>
#include <memory>

using SockHandle = int;
constexpr SockHandle kInvalidSock = -1;
// How long a host-name lookup may take before it counts as failed.
constexpr int kSockResolveLimitMs = 15000;

// A non-blocking stream socket in `*sock` (kInvalidSock on failure).
Status SockCreate(int family, int type, int protocol, SockHandle* sock);
// Graceful: stop sending, drain what the peer still sends (4 s per wait),
// then close. Abrupt: close at once.
void SockClose(SockHandle sock, bool abrupt);
// The IPv4 address in network order. A dotted address is used as it is; a
// name is looked up on a helper thread when useThread is set, so the wait can
// be bounded by kSockResolveLimitMs.
Status SockResolve(const char* name, bool useThread, uint32_t* address);
Status SockConnect(SockHandle sock, const char* host, int port, int timeoutMs, bool useThread);
// Ok once every byte was sent.
Status SockSendAll(SockHandle sock, const char* data, int length, int timeoutMs);
// Ok with `*received` > 0 bytes; a failure (`*received` 0) on an error, a
// time-out or a peer that closed the connection.
Status SockRecv(SockHandle sock, char* buffer, int length, int timeoutMs, int* received);

// A ring buffer over one connection that hands out bytes, lines and blocks.
// The reader does not own its socket; ReaderFree closes it when asked.
struct SockReader {
    SockHandle socket = kInvalidSock;
    int size = 0;
    std::unique_ptr<char[]> data;
    int count = 0;
    int readPos = 0;
    int writePos = 0;
};

// Fails (`*reader` null) for no socket, a size of 0 or no memory.
Status ReaderCreate(SockHandle sock, int size, std::unique_ptr<SockReader>* reader);
// Frees the reader; closes its socket gracefully when asked.
void ReaderFree(std::unique_ptr<SockReader> reader, bool closeSocket);
// One byte; a failure at end of data or when the connection failed.
Status ReaderGetByte(SockReader* reader, int timeoutMs, unsigned char* byte);
// Reads up to a line feed into buffer (NUL-terminated, without the LF and a CR
// just before it): Ok with `*cut` false for a complete line, Ok with `*cut`
// true when length - 1 bytes filled the buffer first; a failure at end of
// data (the buffer holds what came before it).
Status ReaderReadLine(SockReader* reader, char* buffer, int length, bool* cut, int timeoutMs);
// Ok with 1 to length bytes copied into buffer; a failure (`*copied` 0) at end
// of data. With nothing buffered, a length of at least the ring's size is
// received directly.
Status ReaderRead(SockReader* reader, char* buffer, int length, int timeoutMs, int* copied);
