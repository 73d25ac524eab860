// SPDX-License-Identifier: GPL-3.0-or-later
// CHttpDownload fetches one file over HTTP/1.1 or HTTPS into a local path:
// resume from a ".down" temporary file with Range, redirects, a skip when the
// local copy is already current, and progress records for the window. The
// exchange itself is libcurl's (CHttpTransfer); the decisions are made here.
// A resume asks with If-Range for the very file the temporary one was cut
// from (its validator kept beside it in ".down.if-range"), so the bytes of
// another version are never joined to it.
#pragma once
#include "http_transfer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// What a progress report says; the numbers are the ones the reports have
// always carried. A body's start sends kFileStarted, kTotalKnown and
// kBytesWritten once, then kBytesWritten follows every block written.
enum class ProgressType { kTotalKnown = 1, kFileStarted = 2, kBytesWritten = 3 };

struct DownloadProgress {
    ProgressType type = ProgressType::kBytesWritten;
    int64_t total = 0;
    int64_t done = 0;
    std::string name;
};
using ProgressSink = std::function<void(const DownloadProgress&)>;

// Why a download or a query failed.
enum class DownloadError {
    kNone,
    kNetwork, // connection, send or receive failure, or a 5xx answer
    kRefusedAnswer, // a 4xx answer other than "not found", no length, a bad redirect
    kNotFound, // 404 or 410
    kTooLarge, // the file is bigger than the size limit
    kStalled, // attempt after attempt ended without the file growing
    kFileError, // the local file could not be written
    kStopped, // Stop() was called; a partial file stays for the next attempt
    kBadHeaders, // a response head over kMaxHeaderBytes, or not complete within kHeaderTimeMs
    kAnotherHost, // a redirect to an address off the allowed domain
    kDeadline, // the deadline set with SetDeadline passed
    kTooSlow, // fewer bytes than the lowest rate asks for over a whole window
};

// How a download ended.
enum class DownloadOutcome {
    kDownloaded,
    kAlreadyCurrent, // the local copy has the server's size and date: nothing fetched
    kAnswered, // a query got the file's size and date; nothing fetched
    kFailed,
};

// What Download and QueryInfo give back: true when the file is there (or the
// query was answered), else Error() says why.
class DownloadResult {
public:
    DownloadResult(DownloadOutcome outcome)
        : m_outcome(outcome)
    {
    }
    DownloadResult(DownloadError error)
        : m_outcome(DownloadOutcome::kFailed)
        , m_error(error)
    {
    }
    explicit operator bool() const { return m_outcome != DownloadOutcome::kFailed; }
    DownloadOutcome Outcome() const { return m_outcome; }
    DownloadError Error() const { return m_error; }

private:
    DownloadOutcome m_outcome;
    DownloadError m_error = DownloadError::kNone;
};

// What the head of a response means for the request that got it.
enum class ResponseStart {
    kBodyFollows,
    kNetworkFailure, // no answer at all (connection, send, receive), or a 5xx answer
    kRedirected, // the address was changed: ask again
    kRefused, // an answer the client cannot use
};

// The lowest rate a body must keep: measured over whole windows, so that a
// short pause is no failure but a trickle is. Time is handed in, never read,
// so the rule can be checked without waiting.
class CRateWatch {
public:
    using Clock = std::chrono::steady_clock;
    // A rate of 0 watches nothing.
    CRateWatch(int64_t minBytesPerSecond, Clock::duration window)
        : m_nMinRate(minBytesPerSecond)
        , m_window(window)
    {
    }
    void Start(Clock::time_point now, int64_t bytes)
    {
        m_windowStart = now;
        m_nWindowBytes = bytes;
    }
    // True once a window (or more) has passed with fewer bytes than the rate
    // asks for over that time; a window that kept the rate starts the next one.
    bool TooSlow(Clock::time_point now, int64_t bytes);

private:
    int64_t m_nMinRate;
    Clock::duration m_window;
    Clock::time_point m_windowStart {};
    int64_t m_nWindowBytes = 0;
};

class CHttpDownload {
public:
    using Clock = std::chrono::steady_clock;
    // Bounds the client keeps so that a misbehaving server cannot hold it for ever.
    static constexpr int kMaxRedirects = 10;
    // Attempts in a row that end without the temporary file growing past its
    // largest size so far; the pause before each doubles from kFirstPauseMs.
    static constexpr int kMaxStalledAttempts = 5;
    static constexpr int kFirstPauseMs = 500;
    // The body is written in blocks of up to this size.
    static constexpr int kBlockSize = 65536;
    // A response head larger than this, or not read whole within this time,
    // is no answer the client can use.
    static constexpr int kMaxHeaderBytes = 64 * 1024;
    static constexpr int kHeaderTimeMs = 30000;

    CHttpDownload() = default;
    ~CHttpDownload();
    CHttpDownload(const CHttpDownload&) = delete;
    CHttpDownload& operator=(const CHttpDownload&) = delete;

    // Progress goes to sink when enable is set and a sink is given; otherwise off.
    void SetNotify(ProgressSink sink, bool enable);
    // A HEAD request: the file's size and Last-Modified time.
    DownloadResult QueryInfo(const std::string& address, int64_t* size, time_t* modified);
    DownloadResult Download(const std::string& address, const std::string& file);
    // From any thread: ends the transfer under way (and every later one) at
    // once, leaving the partial file for the next attempt to resume.
    void Stop();

    // Files larger than this are refused before a byte is written (0: no limit).
    void SetMaxSize(int64_t bytes) { m_nMaxSize = bytes; }
    // How the client waits between attempts; tests record instead of sleeping.
    void SetPause(std::function<void(int ms)> pause) { m_pause = std::move(pause); }
    // No wait, request or transfer goes on past this point (default: none).
    void SetDeadline(Clock::time_point until) { m_deadline = until; }
    // A body that brings fewer than minBytesPerSecond over a window ends the
    // download (0: no lowest rate).
    void SetMinRate(int64_t minBytesPerSecond, Clock::duration window)
    {
        m_nMinRate = minBytesPerSecond;
        m_rateWindow = window;
    }
    // The time a response head may take (kHeaderTimeMs unless changed).
    void SetHeaderTimeout(int ms) { m_nHeaderTimeMs = ms; }
    // Redirects are followed only to hosts in this domain (HostInDomain); "" allows any.
    void SetAllowedDomain(const std::string& domain) { m_strAllowedDomain = domain; }
    // The redirect target a kAnotherHost failure refused, as the server sent it.
    const std::string& RefusedAddress() const { return m_strRefusedAddress; }
    DownloadError LastFailure() const { return m_nFailure; }

    void SetTimeouts(int connectMs, int recvMs, int sendMs)
    {
        m_nConnectTimeout = connectMs;
        m_nRecvTimeout = recvMs;
        m_nSendTimeout = sendMs;
    }

    // "http://host[:port]/path" (or https) into its parts; false for another
    // scheme or no path.
    static bool ParseUrl(const std::string& url, std::string* host, std::string* object, int* port);
    // The RFC 1123 form ("wed, 15 jul 2009 12:34:56 gmt", lower case) as local
    // time; false without a comma.
    static bool ParseHttpDate(const std::string& text, time_t* result);
    // The status line and headers of a response; a redirect updates the address.
    // *length is -1 when the body's end is not told by a Content-Length
    // (chunked, or ended by closing the connection).
    ResponseStart ParseResponse(const std::string& block, int64_t* length, int* status, time_t* modified);

    const std::string& Url() const { return m_strUrl; }
    const std::string& Host() const { return m_strHost; }
    const std::string& Object() const { return m_strObject; }
    int Port() const { return m_nPort; }
    const std::string& Referer() const { return m_strReferer; }
    const std::string& ResponseHeaders() const { return m_strResponseHeaders; }
    int64_t Total() const { return m_nTotal; }
    int64_t Done() const { return m_nDone; }
    int64_t Length() const { return m_nLength; }
    time_t Modified() const { return m_tModified; }

private:
    bool SetUrl(const std::string& address);
    // kBodyFollows, kNetworkFailure or kRefused; redirects are followed.
    ResponseStart SendRequest(bool head);
    // The strong ETag, else the Last-Modified text of the current response: what
    // a later If-Range must match. "" when the response has neither.
    std::string Validator() const;
    std::string ValidatorFile() const { return m_strTempFile + ".if-range"; }
    void DropTemporaryFile();
    // Drops the partial file so that the whole file is asked for; false when
    // this request already did, so that it is not asked for without end.
    bool DropPartialOnce(bool* dropped);
    DownloadError RequestFailure(ResponseStart sendResult) const;
    // Disconnects and records the failure (kStopped once stopped).
    DownloadResult Fail(DownloadError failure);
    // Starts the request on a new transfer; false when it cannot even start.
    bool Connect(bool head, const std::vector<std::string>& headers);
    void Disconnect();
    // The address as the transfer asks for it: scheme, host, port and object.
    std::string RequestUrl() const;
    // The response head, within kMaxHeaderBytes, the header time and the
    // deadline; false with m_nRequestError set when it is not read whole.
    bool ReadHeaderBlock(std::string* block);
    // Turns the complete temporary file into m_strFile: decoded when the
    // server sent it with a content coding (gzip, deflate) despite being asked
    // for none, renamed otherwise.
    DownloadError FinishFile();
    // wantMs, cut to what is left before the deadline (at least 1 ms).
    int Bounded(int wantMs) const;
    bool PastDeadline() const { return Clock::now() >= m_deadline; }
    // The pause between attempts, cut short by Stop.
    void PauseBeforeRetry(int ms);
    void Notify(ProgressType type);

    std::string m_strUrl;
    std::string m_strFile;
    std::string m_strTempFile;
    std::string m_strHost;
    std::string m_strObject;
    int m_nPort = 80;
    std::string m_strFileName;
    std::string m_strReferer;
    std::string m_strUserAgent = "HttpDownload/2.0";
    int m_nConnectTimeout = 30000;
    int m_nRecvTimeout = 30000;
    int m_nSendTimeout = 30000;
    bool m_bResume = false;
    int64_t m_nLength = 0;
    int64_t m_nReceived = 0;
    int64_t m_nDone = 0;
    int64_t m_nTotal = 0;
    int64_t m_nMaxSize = 0;
    DownloadError m_nFailure = DownloadError::kNone;
    int m_nStatus = 0;
    std::function<void(int ms)> m_pause;
    Clock::time_point m_deadline = Clock::time_point::max();
    int64_t m_nMinRate = 0;
    int m_nHeaderTimeMs = kHeaderTimeMs;
    Clock::duration m_rateWindow = std::chrono::seconds(60);
    std::string m_strAllowedDomain;
    std::string m_strRefusedAddress;
    std::string m_strLastLocation; // the last redirect's target as sent
    bool m_bDroppedPartial = false; // the last request dropped the partial file
    // Why the last request failed, when it was for more than its answer's status.
    DownloadError m_nRequestError = DownloadError::kNone;
    std::string m_strResponseHeaders;
    time_t m_tModified = 0;
    bool m_bNotify = false;
    ProgressSink m_notify;
    // Guards m_pTransfer against Stop, which wakes it from another thread.
    std::mutex m_stopLock;
    std::condition_variable m_stopped;
    std::atomic<bool> m_bStopped { false };
    std::unique_ptr<CHttpTransfer> m_pTransfer;
};
