// SPDX-License-Identifier: GPL-3.0-or-later
// A second look at a page the browser engine is slow to load. The engine says
// nothing of a page until it has read and laid out all of it: a page of
// 80 MB, or a megabyte of noise, holds a worker for its whole time-out before
// the program could see that it is over the size cap or no text at all. The
// probe asks the site for the same page over the program's own HTTP path and
// reads only as far as it needs to tell either: the size the reply announces
// or the bytes it has sent (counted as the browser will hold them, in UTF-8),
// and the bytes at its start. Nothing of the reply is kept.
#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

enum class ProbeVerdict {
    kNone, // nothing to say: the page may be an ordinary one
    kTooLarge, // the page is larger than the cap
    kNoise, // the page's first bytes are no text a site sends
};

struct ProbeRequest {
    std::string strUrl; // http:// address
    std::string strHeaders; // CR LF separated header lines
    std::string strBody; // POSTed when not empty
    bool bPost = false;
};

struct ProbeLimits {
    // The most the page may hold as the browser holds it: UTF-8.
    size_t nMaxBytes = 0;
    long nConnectTimeoutMs = 10000;
    long nTransferTimeoutMs = 30000;
};

// Bytes at a page's start that no site sends and noise is full of: control
// characters other than tab, form feed and line ends. Used on the bytes as
// they came, before any decoding: GBK and UTF-8 hold none of these.
bool StartLooksLikeNoise(std::string_view firstBytes);

// Ends as soon as the verdict is clear, when `cancelled` becomes true (checked
// at least once a second), or at the limits. Safe on any thread.
ProbeVerdict ProbePage(const ProbeRequest& request, const ProbeLimits& limits, const std::atomic<bool>& cancelled);
