// SPDX-License-Identifier: GPL-3.0-or-later
#include "page_probe.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string_view>

namespace {

// How much of a page's start decides whether it is noise, and how many
// control characters it takes: one stray byte in a real page is no noise.
constexpr size_t kNoiseWindow = 64 * 1024;
// StartLooksLikeNoise reports noise at the 16th control character within the window; tab, LF, CR
// and FF never count (see IsControl).
constexpr size_t kNoiseControls = 16;

// OnBytes and OnProgress share this through curl's user pointers. ProbePage owns it on its stack
// for one transfer, and its verdict is the probe's result, kNone unless a callback set another.
struct ProbeState {
    CURL* easy = nullptr;
    const ProbeLimits* limits = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    std::chrono::steady_clock::time_point deadline;
    size_t nBytes = 0;
    // A GBK page grows by half of its bytes above 0x7F when the browser holds
    // it as UTF-8 (two bytes for a character that takes three), and the cap
    // is on what the browser holds.
    bool bGbk = false;
    // Tallied only for a GBK page; half of it is added to nBytes for the cap. Example: 1000 bytes
    // with 600 above 0x7F count as 1000 + 300 = 1300 against nMaxBytes.
    size_t nHighBytes = 0;
    // The page's first kNoiseWindow bytes, gathered across chunks so the noise test sees the start
    // whole.
    std::string start;
    ProbeVerdict verdict = ProbeVerdict::kNone;
    bool bDecided = false; // nothing more to read
};

bool IsControl(unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f'; }

size_t OnBytes(char* data, size_t size, size_t count, void* user)
{
    auto* s = static_cast<ProbeState*>(user);
    const size_t n = size * count;
    // The announced length and the content type are read on the first call only, so bGbk is known
    // before any bytes are counted.
    if (s->nBytes == 0) {
        // The size the reply announces, before any of it is read.
        curl_off_t announced = -1;
        if (curl_easy_getinfo(s->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK && announced > 0
            && static_cast<size_t>(announced) > s->limits->nMaxBytes) {
            s->verdict = ProbeVerdict::kTooLarge;
            s->bDecided = true;
            // Returning fewer bytes than were given makes curl abort the transfer; perform's
            // result goes unread, so the verdict alone tells why it stopped.
            return 0;
        }
        const char* type = nullptr;
        if (curl_easy_getinfo(s->easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
            std::string lower(type);
            for (char& c : lower)
                c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            // A substring search of the lowered Content-Type, so "text/html; charset=GB2312" sets
            // bGbk.
            s->bGbk = lower.find("gbk") != std::string::npos || lower.find("gb2312") != std::string::npos
                || lower.find("gb18030") != std::string::npos;
        }
    }
    s->nBytes += n;
    if (s->bGbk)
        s->nHighBytes += static_cast<size_t>(
            std::count_if(data, data + n, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
    // The halving rounds down: 3 high bytes add 1.
    if (s->nBytes + s->nHighBytes / 2 > s->limits->nMaxBytes) {
        s->verdict = ProbeVerdict::kTooLarge;
        s->bDecided = true;
        return 0;
    }
    // Once the window is full the test is skipped, so control bytes past the first 64 KiB never
    // stop a transfer.
    if (s->start.size() < kNoiseWindow) {
        s->start.append(data, std::min(n, kNoiseWindow - s->start.size()));
        if (StartLooksLikeNoise(s->start)) {
            s->verdict = ProbeVerdict::kNoise;
            s->bDecided = true;
            return 0;
        }
    }
    return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* s = static_cast<ProbeState*>(user);
    // A nonzero return makes curl abort. Cancellation and the time limit end a probe this way and
    // leave the verdict as it stood.
    return s->cancelled->load() || std::chrono::steady_clock::now() > s->deadline ? 1 : 0;
}

} // namespace

// Only the first kNoiseWindow bytes are examined, so a longer text may be passed; an empty one is
// never noise.
bool StartLooksLikeNoise(std::string_view firstBytes)
{
    size_t controls = 0;
    for (char c : firstBytes.substr(0, kNoiseWindow))
        if (IsControl(static_cast<unsigned char>(c)) && ++controls >= kNoiseControls)
            return true;
    return false;
}

ProbeVerdict ProbePage(const ProbeRequest& request, const ProbeLimits& limits, const std::atomic<bool>& cancelled)
{
    // curl_global_init runs once per process, however many threads probe at the same time.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* easy = curl_easy_init();
    // Without a curl handle the probe reports nothing found rather than a failure.
    if (easy == nullptr)
        return ProbeVerdict::kNone;
    curl_slist* headers = nullptr;
    size_t start = 0;
    // Lines are split at CR LF, a last line without one is still taken, and lines without a colon
    // are dropped. Example: "A: 1\r\nB\r\nC: 2" sends A and C.
    while (start < request.strHeaders.size()) {
        size_t end = request.strHeaders.find("\r\n", start);
        if (end == std::string::npos)
            end = request.strHeaders.size();
        const std::string line = request.strHeaders.substr(start, end - start);
        if (line.find(':') != std::string::npos)
            headers = curl_slist_append(headers, line.c_str());
        start = end + 2;
    }
    // An empty Expect header keeps curl from waiting for a 100-continue before sending a POST
    // body.
    headers = curl_slist_append(headers, "Expect:");

    ProbeState state;
    state.easy = easy;
    state.limits = &limits;
    state.cancelled = &cancelled;
    // Set before connecting, so the time limit also covers the connection.
    state.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.nTransferTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_URL, request.strUrl.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    // Without bPost curl sends a GET. POSTFIELDS keeps a pointer to strBody, so the request must
    // outlive curl_easy_perform.
    if (request.bPost) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.strBody.data());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.strBody.size()));
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, limits.nConnectTimeoutMs);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBytes);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    // The result code is ignored: a refused connection or an HTTP error leaves kNone, and only the
    // verdicts the callbacks set come back.
    curl_easy_perform(easy);
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    return state.verdict;
}
