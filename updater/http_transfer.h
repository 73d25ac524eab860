// SPDX-License-Identifier: GPL-3.0-or-later
// One HTTP exchange carried by libcurl and read the way a socket is read: the
// response head first, then the body piece by piece, every wait bounded and
// cut short by a stop from another thread. libcurl speaks the protocol
// (chunked and close-delimited bodies, Host with its port, the proxies of
// http_proxy, https_proxy and no_proxy, TLS against the system's
// certificates); the download client above keeps every decision.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

class CHttpTransfer {
public:
    using Clock = std::chrono::steady_clock;
    enum class Wait {
        kReady, // the head, or body bytes, are there
        kEnded, // the exchange is over: see EndedWhole
        kTimedOut,
        kStopped,
        kHeadTooLarge,
    };

    // stop is looked at whenever a wait wakes; Wake wakes one at once.
    CHttpTransfer(size_t maxHeadBytes, const std::atomic<bool>* stop);
    ~CHttpTransfer();
    CHttpTransfer(const CHttpTransfer&) = delete;
    CHttpTransfer& operator=(const CHttpTransfer&) = delete;

    // GET, or HEAD when head is set, with these "Name: value" lines besides Host.
    bool Start(const std::string& url, bool head, const std::vector<std::string>& headers, int connectTimeoutMs);
    // The final response head (no interim 1xx, no proxy's CONNECT answer), each
    // line ending in CR LF, without the empty line; kReady once it is whole.
    Wait ReadHead(std::string* block, Clock::time_point until);
    // Up to size body bytes; kReady with *got > 0, or why there are none.
    Wait Read(char* buffer, size_t size, int timeoutMs, size_t* got);
    // After kEnded: the body ended the way the protocol says it ends.
    bool EndedWhole() const;
    // After kEnded without a head: the server answered with no HTTP at all.
    bool AnsweredNonsense() const;
    // The reason libcurl gave, for a failure.
    std::string Error() const;
    // From any thread.
    void Wake();

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
};
