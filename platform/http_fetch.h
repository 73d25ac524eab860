// SPDX-License-Identifier: GPL-3.0-or-later
// The direct download of the sites that are asked over HTTP instead of through
// a worker browser: one POST, the reply read line by line into GBK text.
#pragma once
#include "pause_rule.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// How a download went, for telling a failed site from one without offers.
struct FetchStatus {
    // The reply's HTTP status; 0 when no reply came.
    long m_nHttpStatus = 0;
    // The transfer did not end in time.
    bool m_bTimedOut = false;
    // Why the transfer broke off ("connection reset"), or "HTTP 500"; empty when it went well.
    std::string m_strError;
    // The bytes were not text at all (see LooksUnreadable).
    bool m_bUnreadable = false;
    bool Failed() const { return m_bTimedOut || !m_strError.empty(); }
};

// Control characters other than tab and line ends, or a run of characters
// that failed to decode: no site sends these, a broken or hostile reply does.
bool LooksUnreadable(std::string_view utf8Text);

struct FetchOptions {
    // Without limits one silent site would hold the search for ever; after
    // either limit the text read so far is the result.
    long m_nConnectTimeoutMs = 10000;
    // Counts only the time the program ran: a stopped process or a sleeping
    // machine never makes a site late (see pause_rule.h).
    long m_nTransferTimeoutMs = 30000;
    // The kernel's clocks the transfer limit is measured on (none: the real ones).
    std::function<ClockReading()> m_fnClock;
    // Each header line is added only when no earlier line of the request has
    // that name (the first of two lines with one name wins).
    bool m_bAddHeadersIfNew = false;
    // Filled with how the transfer went, when given.
    FetchStatus* m_pStatus = nullptr;
};

// The most a reply may hold: the same cap as a saved reply given to
// `farewise-cli parse` (kMaxDocumentBytes). A longer one is cut off there and
// the site fails ("reply larger than 64 MB").
inline constexpr size_t kMaxReplyBytes = size_t { 64 } << 20;

// POSTs `body` to http://HOST/PATH (HOST may carry ":port", otherwise port 80)
// with the CR LF separated `headerLines`, and returns the reply of any status
// as GBK text: the reply cut into lines at LF, each LF dropped (a CR before it
// stays), each line converted from UTF-8, the lines joined with nothing between.
// Never fails: on a refused connection, a time-out or a broken transfer the
// text of the lines read until then is the result. Safe on any thread.
std::string FetchReplyText(const std::string& host, const std::string& path, const std::string& headerLines,
    const std::string& body, FetchOptions options = {});

// The line reading of FetchReplyText on bytes already at hand (a saved reply).
// Feed the bytes as they arrive; Finish takes the last line even without a LF.
class ReplyLineReader {
public:
    void Feed(std::string_view bytes);
    // The text of the complete lines so far.
    const std::string& Text() const { return m_strText; }
    // Adds an unfinished last line and returns the whole text.
    std::string Finish();

private:
    std::string m_strLine;
    std::string m_strText;
};

std::string ReplyTextFromBytes(std::string_view utf8Bytes);
