// SPDX-License-Identifier: GPL-3.0-or-later
#include "http_transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// Body bytes held for the reader before libcurl is asked to pause.
constexpr size_t kMaxBuffered = size_t { 1 } << 20;

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

struct CHttpTransfer::Impl {
    size_t maxHead;
    const std::atomic<bool>* stop;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string head; // the response head being read
    bool headDone = false;
    bool headTooLarge = false;
    std::string body;
    size_t bodyAt = 0; // bytes of body already handed out
    bool paused = false;
    // Body bytes taken from libcurl so far: a pump that took some has done its work.
    unsigned long long received = 0;
    bool done = false;
    CURLcode result = CURLE_OK;
    char error[CURL_ERROR_SIZE] = {};

    static size_t OnHeader(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<Impl*>(self)->Header(std::string(data, size * count)) ? size * count : 0;
    }
    static size_t OnBody(char* data, size_t size, size_t count, void* self)
    {
        Impl* p = static_cast<Impl*>(self);
        if (p->body.size() - p->bodyAt >= kMaxBuffered) {
            p->paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (p->bodyAt > 0) {
            p->body.erase(0, p->bodyAt);
            p->bodyAt = 0;
        }
        p->body.append(data, size * count);
        p->received += size * count;
        return size * count;
    }

    bool Header(std::string line)
    {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        // Every status line starts a head of its own: an interim answer's
        // lines must not be read as the final one's.
        if (line.compare(0, 5, "HTTP/") == 0)
            head.clear();
        if (line.empty()) {
            size_t space = head.find(' ');
            int status = space == std::string::npos ? 0 : std::atoi(head.c_str() + space + 1);
            if (status >= 100 && status < 200)
                head.clear();
            else
                headDone = true;
            return true;
        }
        head += line + "\r\n";
        if (head.size() > maxHead) {
            headTooLarge = true;
            return false;
        }
        return true;
    }

    // Lets libcurl work for up to ms, or less when something arrives or Wake is called.
    void Pump(int ms)
    {
        int running = 0;
        const unsigned long long had = received;
        const bool headWas = headDone;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                done = true;
                result = msg->data.result;
            }
        }
        // A paused transfer has no socket to wait on: polling would sleep the
        // whole time before the reader could take what already arrived.
        if (done || ms <= 0 || received != had || headDone != headWas || paused)
            return;
        curl_multi_poll(multi, nullptr, 0, ms, nullptr);
        curl_multi_perform(multi, &running);
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg == CURLMSG_DONE) {
                done = true;
                result = msg->data.result;
            }
        }
    }
};

CHttpTransfer::CHttpTransfer(size_t maxHeadBytes, const std::atomic<bool>* stop)
    : m_p(std::make_unique<Impl>())
{
    GlobalInit();
    m_p->maxHead = maxHeadBytes;
    m_p->stop = stop;
    m_p->multi = curl_multi_init();
}

CHttpTransfer::~CHttpTransfer()
{
    if (m_p->easy) {
        curl_multi_remove_handle(m_p->multi, m_p->easy);
        curl_easy_cleanup(m_p->easy);
    }
    if (m_p->multi)
        curl_multi_cleanup(m_p->multi);
    curl_slist_free_all(m_p->headers);
}

bool CHttpTransfer::Start(
    const std::string& url, bool head, const std::vector<std::string>& headers, int connectTimeoutMs)
{
    Impl& p = *m_p;
    if (p.multi == nullptr || p.easy != nullptr || (p.easy = curl_easy_init()) == nullptr)
        return false;
    for (const std::string& h : headers)
        p.headers = curl_slist_append(p.headers, h.c_str());
    CURL* e = p.easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(e, CURLOPT_NOBODY, head ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, p.headers);
    // Redirects, encodings and lengths are the client's to judge: the body is
    // stored as the server sent it.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(1, connectTimeoutMs)));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &p);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &p);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, p.error);
    return curl_multi_add_handle(p.multi, e) == CURLM_OK;
}

CHttpTransfer::Wait CHttpTransfer::ReadHead(std::string* block, Clock::time_point until)
{
    Impl& p = *m_p;
    for (;;) {
        if (p.stop && *p.stop)
            return Wait::kStopped;
        if (p.headDone) {
            *block = p.head;
            return Wait::kReady;
        }
        if (p.headTooLarge)
            return Wait::kHeadTooLarge;
        if (p.done)
            return Wait::kEnded;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return Wait::kTimedOut;
        p.Pump(static_cast<int>(std::min<long long>(left, 1000)));
    }
}

CHttpTransfer::Wait CHttpTransfer::Read(char* buffer, size_t size, int timeoutMs, size_t* got)
{
    Impl& p = *m_p;
    *got = 0;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (p.stop && *p.stop)
            return Wait::kStopped;
        if (p.bodyAt < p.body.size()) {
            *got = std::min(size, p.body.size() - p.bodyAt);
            std::memcpy(buffer, p.body.data() + p.bodyAt, *got);
            p.bodyAt += *got;
            if (p.paused && p.body.size() - p.bodyAt < kMaxBuffered) {
                p.paused = false;
                curl_easy_pause(p.easy, CURLPAUSE_CONT);
            }
            return Wait::kReady;
        }
        if (p.done)
            return Wait::kEnded;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0)
            return Wait::kTimedOut;
        p.Pump(static_cast<int>(std::min<long long>(left, 1000)));
    }
}

bool CHttpTransfer::EndedWhole() const { return m_p->done && m_p->result == CURLE_OK; }

bool CHttpTransfer::AnsweredNonsense() const
{
    // A status line without a code reads to libcurl as HTTP/0.9, which it
    // refuses as an unsupported protocol (only http and https are asked for).
    return m_p->done && (m_p->result == CURLE_WEIRD_SERVER_REPLY || m_p->result == CURLE_UNSUPPORTED_PROTOCOL);
}

std::string CHttpTransfer::Error() const
{
    return m_p->error[0] ? std::string(m_p->error) : std::string(curl_easy_strerror(m_p->result));
}

void CHttpTransfer::Wake()
{
    if (m_p->multi)
        curl_multi_wakeup(m_p->multi);
}
