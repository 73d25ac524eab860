// SPDX-License-Identifier: GPL-3.0-or-later
// CHttpDownload fetches one file over plain HTTP/1.1 into a local path:
// resume from a ".down" temporary file with Range, redirects, a skip when the
// local copy is already current, and progress records for the window.
// A resume asks with If-Range for the very file the temporary one was cut
// from (its validator kept beside it in ".down.if-range"), so the bytes of
// another version are never joined to it.
#pragma once
#include "sock_layer.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>

// One progress report: type 2, 1 and 3 once when a body starts, then 3 after
// every block written.
struct DownloadProgress {
    int type = 0;
    int64_t total = 0;
    int64_t done = 0;
    std::string name;
};
using ProgressSink = std::function<void(const DownloadProgress&)>;

class CHttpDownload {
public:
    enum Result { kDownloaded = 0, kCurrent = 1, kFailed = 3 };
    // Why the last call failed.
    enum Failure {
        kNoFailure,
        kNetworkFailure, // connection, send or receive failure, or a 5xx answer
        kRefusedAnswer, // a 4xx answer other than "not found", no length, a bad redirect
        kNotFound, // 404 or 410
        kTooLarge, // the file is bigger than the size limit
        kStalled, // attempt after attempt ended without the file growing
        kFileError, // the local file could not be written
    };
    // Bounds the client keeps so that a misbehaving server cannot hold it for ever.
    static constexpr int kMaxRedirects = 10;
    // Attempts in a row that end without the temporary file growing past its
    // largest size so far; the pause before each doubles from kFirstPauseMs.
    static constexpr int kMaxStalledAttempts = 5;
    static constexpr int kFirstPauseMs = 500;
    // The connection's reader holds 10240 bytes (enough for any header line);
    // the body is taken in larger blocks, which the reader passes straight
    // through, so a big file costs few system calls.
    static constexpr int kReaderSize = 10240;
    static constexpr int kBlockSize = 65536;

    CHttpDownload() = default;
    ~CHttpDownload();
    CHttpDownload(const CHttpDownload&) = delete;
    CHttpDownload& operator=(const CHttpDownload&) = delete;

    // Progress goes to sink when enable is set and a sink is given; otherwise off.
    void SetNotify(ProgressSink sink, bool enable);
    // A HEAD request: the file's size and Last-Modified time.
    bool QueryInfo(const std::string& address, int64_t* size, time_t* modified);
    // kDownloaded, kCurrent (nothing fetched) or kFailed.
    int Download(const std::string& address, const std::string& file);

    // Files larger than this are refused before a byte is written (0: no limit).
    void SetMaxSize(int64_t bytes) { m_nMaxSize = bytes; }
    // How the client waits between attempts; tests record instead of sleeping.
    void SetPause(std::function<void(int ms)> pause) { m_pause = std::move(pause); }
    int LastFailure() const { return m_nFailure; }

    void SetTimeouts(int connectMs, int recvMs, int sendMs)
    {
        m_nConnectTimeout = connectMs;
        m_nRecvTimeout = recvMs;
        m_nSendTimeout = sendMs;
    }

    // "http://host[:port]/path" into its parts; false for another scheme or no path.
    static bool ParseUrl(const std::string& url, std::string* host, std::string* object, int* port);
    // The RFC 1123 form ("wed, 15 jul 2009 12:34:56 gmt", lower case) as local
    // time; false without a comma.
    static bool ParseHttpDate(const std::string& text, time_t* result);
    // 0 a body follows, 1 server failure, 2 redirect (address updated), 3 refused.
    int ParseResponse(const std::string& block, int64_t* length, int* status, time_t* modified);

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
    int SendRequest(bool head);
    // The strong ETag, else the Last-Modified text of the current response: what
    // a later If-Range must match. "" when the response has neither.
    std::string Validator() const;
    std::string ValidatorFile() const { return m_strTempFile + ".if-range"; }
    void DropTemporaryFile();
    // The failure for SendRequest's result 1 or 3.
    int RequestFailure(int sendResult) const;
    // Disconnects and records the failure; kFailed.
    int Fail(int failure);
    bool Connect();
    void Disconnect();
    void Notify(int type);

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
    int m_nFailure = kNoFailure;
    int m_nStatus = 0;
    std::function<void(int ms)> m_pause;
    std::string m_strResponseHeaders;
    time_t m_tModified = 0;
    bool m_bNotify = false;
    ProgressSink m_notify;
    SockHandle m_socket = kInvalidSock;
    SockReader* m_pReader = nullptr;
};
