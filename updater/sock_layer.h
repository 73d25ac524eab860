// SPDX-License-Identifier: GPL-3.0-or-later
// The updater's own socket functions: every wait is bounded by a time-out in
// milliseconds, failures are return values, and the reason is left in a
// per-thread last error (an errno value; ETIMEDOUT for a time-out).
#pragma once
#include <cstdint>
#include <memory>

using SockHandle = int;
constexpr SockHandle kInvalidSock = -1;
// SockResolve's answer for a name that does not resolve.
constexpr uint32_t kSockNoAddress = 0xFFFFFFFFu;
// How long a host-name lookup may take before it counts as failed.
constexpr int kSockResolveLimitMs = 15000;

int SockLastError();
void SockSetLastError(int error);

int SockStartup();
SockHandle SockCreate(int family, int type, int protocol);
// Graceful: stop sending, drain what the peer still sends (4 s per wait),
// then close. Abrupt: close at once.
void SockClose(SockHandle sock, bool abrupt);
// IPv4 address in network order, or kSockNoAddress. A dotted address is used
// as it is; a name is looked up on a helper thread when useThread is set, so the
// wait can be bounded by kSockResolveLimitMs.
uint32_t SockResolve(const char* name, bool useThread);
int SockConnect(SockHandle sock, const char* host, int port, int timeoutMs, bool useThread);
// The count sent; equal to length on success.
int SockSendAll(SockHandle sock, const char* data, int length, int timeoutMs);
// Bytes received (> 0), or -1 on failure, time-out or a peer that closed.
int SockRecv(SockHandle sock, char* buffer, int length, int timeoutMs);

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

// Null (last error set) for no socket, a size of 0 or no memory.
std::unique_ptr<SockReader> ReaderCreate(SockHandle sock, int size);
// Frees the reader; closes its socket gracefully when asked.
void ReaderFree(std::unique_ptr<SockReader> reader, bool closeSocket);
// 0..255, or 256 at end of data or on failure.
int ReaderGetByte(SockReader* reader, int timeoutMs);
// Reads up to a line feed into buffer (NUL-terminated, without the LF and a CR
// just before it): state 0 and result 0 for a complete line; state 1 and result
// 0 when length - 1 bytes filled the buffer first; state -1 and result -1 at end
// of data.
int ReaderReadLine(SockReader* reader, char* buffer, int length, int* state, int timeoutMs);
// Bytes copied (up to length), 0 at end of data or on failure. With nothing
// buffered, a length of at least the ring's size is received directly.
int ReaderRead(SockReader* reader, char* buffer, int length, int timeoutMs);
