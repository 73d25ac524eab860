// SPDX-License-Identifier: GPL-3.0-or-later
#include "http_fetch.h"

#include "bounded_read.h"
#include "gbk.h"

#include <curl/curl.h>

#include <mutex>
#include <set>
#include <vector>

void ReplyLineReader::Feed(std::string_view bytes)
{
    size_t start = 0;
    while (start < bytes.size()) {
        size_t lf = bytes.find('\n', start);
        if (lf == std::string_view::npos) {
            m_strLine.append(bytes.data() + start, bytes.size() - start);
            return;
        }
        m_strLine.append(bytes.data() + start, lf - start);
        // A LF never falls inside a UTF-8 sequence, so each line converts on its own.
        m_strText += GbkFromUtf8(m_strLine);
        m_strLine.clear();
        start = lf + 1;
    }
}

std::string ReplyLineReader::Finish()
{
    if (!m_strLine.empty()) {
        m_strText += GbkFromUtf8(m_strLine);
        m_strLine.clear();
    }
    return std::move(m_strText);
}

std::string ReplyTextFromBytes(std::string_view utf8Bytes)
{
    ReplyLineReader reader;
    reader.Feed(utf8Bytes);
    return reader.Finish();
}

bool LooksUnreadable(std::string_view utf8Text)
{
    // U+FFFD, what a decoder puts for bytes it cannot read.
    static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    constexpr int kReplacementsTolerated = 8;
    int replacements = 0;
    for (size_t i = 0; i < utf8Text.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8Text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f')
            return true;
        if (c == 0xEF && utf8Text.compare(i, kReplacement.size(), kReplacement) == 0
            && ++replacements > kReplacementsTolerated)
            return true;
    }
    return false;
}

namespace {

void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct ReplySink {
    CURL* easy = nullptr;
    ReplyLineReader reader;
    bool bUnreadable = false;
    size_t nBytes = 0;
    bool bTooLarge = false;
};

size_t OnReplyBytes(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<ReplySink*>(user);
    const std::string_view bytes(data, size * count);
    // A reply that announces more than the cap is refused before it is read.
    curl_off_t announced = -1;
    if (sink->nBytes == 0 && sink->easy != nullptr
        && curl_easy_getinfo(sink->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0
        && static_cast<size_t>(announced) > kMaxReplyBytes) {
        sink->bTooLarge = true;
        return 0;
    }
    // The time limit alone would let a fast server send gigabytes.
    sink->nBytes += bytes.size();
    if (sink->nBytes > kMaxReplyBytes) {
        sink->bTooLarge = true;
        return 0; // ends the transfer
    }
    sink->reader.Feed(bytes);
    // Checked on the raw bytes: the conversion to GBK would hide what broke.
    sink->bUnreadable = sink->bUnreadable || LooksUnreadable(bytes);
    return size * count;
}

// What a broken transfer is called where a person reads it.
std::string TransferError(CURLcode rc)
{
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
        return "connection refused";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return "connection reset";
    case CURLE_GOT_NOTHING:
        return "empty reply";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "host not found";
    default:
        return curl_easy_strerror(rc);
    }
}

std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::vector<std::string> HeaderLines(const std::string& headerLines, bool addIfNew)
{
    std::vector<std::string> lines;
    std::set<std::string> names;
    size_t start = 0;
    while (start <= headerLines.size()) {
        size_t end = headerLines.find('\n', start);
        if (end == std::string::npos)
            end = headerLines.size();
        std::string line = headerLines.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        start = end + 1;
        size_t colon = line.find(':');
        if (line.empty() || colon == std::string::npos || colon == 0)
            continue;
        if (addIfNew && !names.insert(AsciiLower(line.substr(0, colon))).second)
            continue;
        lines.push_back(line);
    }
    return lines;
}

// The transfer's time limit on running time. Curl calls this at least once
// a second while it waits, more often while bytes arrive.
struct TransferDeadline {
    std::function<ClockReading()> read;
    CPauseLedger ledger;
    long nLimitMs;
    bool bPassed = false;
};

constexpr int64_t kProgressCallMs = 1000;

int OnTransferProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* deadline = static_cast<TransferDeadline*>(user);
    const ClockReading now = deadline->read();
    deadline->ledger.Beat(now);
    deadline->bPassed = deadline->ledger.RunningMs(now) > deadline->nLimitMs;
    return deadline->bPassed ? 1 : 0;
}

struct CurlHandles {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    ~CurlHandles()
    {
        curl_slist_free_all(headers);
        if (easy)
            curl_easy_cleanup(easy);
    }
};

} // namespace

std::string FetchReplyText(const std::string& host, const std::string& path, const std::string& headerLines,
    const std::string& body, FetchOptions options)
{
    InitCurlOnce();
    ReplySink sink;
    ReplyLineReader& reader = sink.reader;
    FetchStatus ignored;
    FetchStatus& status = options.m_pStatus ? *options.m_pStatus : ignored;
    status = FetchStatus();
    CurlHandles h;
    h.easy = curl_easy_init();
    if (!h.easy) {
        status.m_strError = "cannot start a download";
        return std::string();
    }

    // The request goes to the given host whatever the path holds: a path
    // without its leading "/" would otherwise run on into the host name.
    std::string url = "http://" + host + (path.empty() || path[0] != '/' ? "/" : "") + path;
    // What the old client sends by itself and curl does not, or the reverse:
    // no Accept line, no "Expect: 100-continue" pause before the body.
    bool callerAccept = false;
    for (const std::string& line : HeaderLines(headerLines, options.m_bAddHeadersIfNew)) {
        callerAccept = callerAccept || AsciiLower(line.substr(0, line.find(':'))) == "accept";
        h.headers = curl_slist_append(h.headers, line.c_str());
    }
    if (!callerAccept)
        h.headers = curl_slist_append(h.headers, "Accept:");
    h.headers = curl_slist_append(h.headers, "Expect:");

    curl_easy_setopt(h.easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h.easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h.easy, CURLOPT_POST, 1L);
    curl_easy_setopt(h.easy, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h.easy, CURLOPT_HTTPHEADER, h.headers);
    curl_easy_setopt(h.easy, CURLOPT_USERAGENT, "My   Session");
    curl_easy_setopt(h.easy, CURLOPT_CONNECTTIMEOUT_MS, options.m_nConnectTimeoutMs);
    // Not CURLOPT_TIMEOUT: curl measures it on a clock that runs on while the
    // process is stopped, and would end a reply waiting in the socket.
    std::function<ClockReading()> read = options.m_fnClock ? options.m_fnClock : &ReadKernelClocks;
    TransferDeadline deadline { read, CPauseLedger(read(), kProgressCallMs, kProgressCallMs),
        options.m_nTransferTimeoutMs };
    curl_easy_setopt(h.easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h.easy, CURLOPT_XFERINFOFUNCTION, OnTransferProgress);
    curl_easy_setopt(h.easy, CURLOPT_XFERINFODATA, &deadline);
    curl_easy_setopt(h.easy, CURLOPT_NOSIGNAL, 1L); // no SIGALRM: safe off the main thread
    curl_easy_setopt(h.easy, CURLOPT_WRITEFUNCTION, OnReplyBytes);
    sink.easy = h.easy;
    curl_easy_setopt(h.easy, CURLOPT_WRITEDATA, &sink);

    // Any status is read; a failure leaves the complete lines read until then.
    CURLcode rc = curl_easy_perform(h.easy);
    curl_easy_getinfo(h.easy, CURLINFO_RESPONSE_CODE, &status.m_nHttpStatus);
    status.m_bUnreadable = sink.bUnreadable;
    if (sink.bTooLarge) {
        status.m_strError = "reply larger than " + SizeText(kMaxReplyBytes);
        return reader.Text();
    }
    if (rc != CURLE_OK) {
        status.m_bTimedOut = rc == CURLE_OPERATION_TIMEDOUT || (rc == CURLE_ABORTED_BY_CALLBACK && deadline.bPassed);
        if (!status.m_bTimedOut)
            status.m_strError = TransferError(rc);
        return reader.Text();
    }
    if (status.m_nHttpStatus >= 400)
        status.m_strError = "HTTP " + std::to_string(status.m_nHttpStatus);
    return reader.Finish();
}
