// SPDX-License-Identifier: GPL-3.0-or-later
#include "http_download.h"

#include "platform/file_io.h"
#include "platform/text_ops.h"
#include "platform/update_address.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// The value of a header, found at the start of a line of the block (its name
// given in lower case, matched without regard to case), up to the line end and
// trimmed, in the block's own case; false when the header is missing.
bool HeaderValue(const std::string& block, const std::string& name, std::string* value)
{
    size_t at = 0;
    while (at < block.size()) {
        size_t end = block.find('\n', at);
        if (end == std::string::npos)
            end = block.size();
        if (end - at >= name.size() && txt::LowerAscii(block.substr(at, name.size())) == name) {
            *value = txt::Trim(std::string_view(block).substr(at + name.size(), end - at - name.size()));
            return true;
        }
        at = end + 1;
    }
    return false;
}

std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return txt::Trim(s.str());
}

// A Content-Length or a byte position: decimal digits only, within int64_t.
bool ParseCount(const std::string& text, int64_t* value)
{
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *value = std::strtoll(text.c_str(), nullptr, 10);
    return true;
}

// "bytes FIRST-LAST/TOTAL" of a 206: its first position and its total (-1
// when "*"); false when the value is not of that form.
bool ParseContentRange(const std::string& value, int64_t* first, int64_t* total)
{
    std::string v = txt::LowerAscii(value);
    if (v.compare(0, 6, "bytes ") != 0)
        return false;
    size_t dash = v.find('-', 6);
    size_t slash = v.find('/', 6);
    if (dash == std::string::npos || slash == std::string::npos || dash > slash)
        return false;
    if (!ParseCount(txt::Trim(std::string_view(v).substr(6, dash - 6)), first))
        return false;
    std::string t = txt::Trim(std::string_view(v).substr(slash + 1));
    if (t == "*") {
        *total = -1;
        return true;
    }
    return ParseCount(t, total);
}

} // namespace

CHttpDownload::~CHttpDownload() { Disconnect(); }

void CHttpDownload::SetNotify(ProgressSink sink, bool enable)
{
    m_bNotify = enable && sink != nullptr;
    m_notify = m_bNotify ? std::move(sink) : nullptr;
}

void CHttpDownload::Notify(ProgressType type)
{
    if (!m_bNotify)
        return;
    DownloadProgress p;
    p.type = type;
    p.total = m_nTotal < 0 ? 0 : m_nTotal; // 0: not known before the end
    p.done = m_nDone;
    p.name = m_strFileName;
    m_notify(p);
}

bool CRateWatch::TooSlow(Clock::time_point now, int64_t bytes)
{
    if (m_nMinRate <= 0 || now - m_windowStart < m_window)
        return false;
    const int64_t elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(now - m_windowStart).count();
    // In floating point: a large rate times a long window must not overflow.
    if (static_cast<double>(bytes - m_nWindowBytes) < static_cast<double>(m_nMinRate) * elapsedMs / 1000.0)
        return true;
    Start(now, bytes);
    return false;
}

bool CHttpDownload::ParseUrl(const std::string& url, std::string* host, std::string* object, int* port)
{
    return ParseHttpUrl(url, host, object, port);
}

bool CHttpDownload::SetUrl(const std::string& address)
{
    m_strUrl = txt::Trim(address);
    if (m_strUrl.empty())
        return false;
    if (ParseUrl(m_strUrl, &m_strHost, &m_strObject, &m_nPort))
        return true;
    m_strUrl = "http://" + m_strUrl;
    return ParseUrl(m_strUrl, &m_strHost, &m_strObject, &m_nPort);
}

bool CHttpDownload::ParseHttpDate(const std::string& text, time_t* result)
{
    static const char* const kMonths[]
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    std::string s = text.substr(comma + 1);
    s.erase(0, s.find_first_not_of(" \t"));
    std::tm tm {};
    tm.tm_mday = static_cast<int>(txt::Atol(s.substr(0, 2)));
    int month = 1;
    std::string name = s.size() > 3 ? s.substr(3, 3) : "";
    for (int i = 0; i < 12; ++i)
        if (name == kMonths[i])
            month = i + 1;
    tm.tm_mon = month - 1;
    std::string rest = s.size() > 6 ? s.substr(6) : "";
    rest.erase(0, rest.find_first_not_of(" \t"));
    size_t blank = rest.find_first_of(" \t");
    if (blank == std::string::npos) {
        tm.tm_year = 2000 - 1900;
    } else {
        tm.tm_year = static_cast<int>(txt::Atol(rest.substr(0, blank))) - 1900;
        std::string clock = rest.substr(blank + 1);
        auto field
            = [&](size_t at) { return clock.size() > at ? static_cast<int>(txt::Atol(clock.substr(at, 2))) : 0; };
        tm.tm_hour = field(0);
        tm.tm_min = field(3);
        tm.tm_sec = field(6);
    }
    tm.tm_isdst = -1;
    *result = std::mktime(&tm);
    return true;
}

ResponseStart CHttpDownload::ParseResponse(const std::string& block, int64_t* length, int* status, time_t* modified)
{
    *modified = std::time(nullptr);
    std::string lower = txt::LowerAscii(block);
    size_t eol = lower.find('\n');
    if (eol == std::string::npos)
        return ResponseStart::kRefused;
    std::string line = txt::Trim(std::string_view(lower).substr(0, eol));
    size_t first = line.find(' ');
    size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos)
        return ResponseStart::kRefused;
    *status = static_cast<int>(txt::Atol(line.substr(first + 1, second - first - 1)));

    if (*status >= 300 && *status <= 399) {
        // The target is kept as sent: paths on a server may differ in case.
        std::string location;
        if (!HeaderValue(block, "location:", &location))
            return ResponseStart::kRefused;
        m_strLastLocation = location;
        m_strReferer = m_strUrl;
        if (HasUrlScheme(location)) {
            m_strUrl = location;
            return ParseUrl(m_strUrl, &m_strHost, &m_strObject, &m_nPort) ? ResponseStart::kRedirected
                                                                          : ResponseStart::kRefused;
        }
        for (char& c : location)
            if (c == '\\')
                c = '/';
        if (!location.empty() && location[0] == '/') {
            m_strObject = location;
            return ResponseStart::kRedirected;
        }
        int ups = 0;
        for (size_t at; (at = location.find("../")) != std::string::npos; ++ups)
            location.erase(0, at + 3);
        std::string base = m_strUrl;
        for (int i = 0; i <= ups; ++i) {
            size_t slash = base.rfind('/');
            if (slash != std::string::npos)
                base.erase(slash);
        }
        m_strUrl = base + "/" + location;
        return ParseUrl(m_strUrl, &m_strHost, &m_strObject, &m_nPort) ? ResponseStart::kRedirected
                                                                      : ResponseStart::kRefused;
    }
    if (*status >= 500)
        return ResponseStart::kNetworkFailure;
    if (*status >= 400)
        return ResponseStart::kRefused;

    std::string value;
    // A chunked body, or one without a length, ends where the transfer says;
    // a length that is no count, or one past what a file can hold, is no answer.
    if (HeaderValue(lower, "transfer-encoding:", &value) && value != "identity")
        *length = -1;
    else if (!HeaderValue(lower, "content-length:", &value))
        *length = -1;
    else if (!ParseCount(value, length))
        return ResponseStart::kRefused;
    if (HeaderValue(lower, "last-modified:", &value)) {
        time_t t = 0;
        if (ParseHttpDate(value, &t))
            *modified = t;
    }
    return ResponseStart::kBodyFollows;
}

std::string CHttpDownload::RequestUrl() const
{
    const size_t colon = m_strUrl.find("://");
    const std::string scheme = colon == std::string::npos ? "http" : txt::LowerAscii(m_strUrl.substr(0, colon));
    return scheme + "://" + m_strHost + ":" + std::to_string(m_nPort) + m_strObject;
}

bool CHttpDownload::Connect(bool head, const std::vector<std::string>& headers)
{
    Disconnect();
    auto transfer = std::make_unique<CHttpTransfer>(kMaxHeaderBytes, &m_bStopped);
    if (!transfer->Start(RequestUrl(), head, headers, Bounded(m_nConnectTimeout)))
        return false;
    // A Stop either sees this transfer or is seen by it, never neither.
    std::lock_guard<std::mutex> guard(m_stopLock);
    m_pTransfer = std::move(transfer);
    return !m_bStopped;
}

void CHttpDownload::Disconnect()
{
    std::unique_ptr<CHttpTransfer> ended;
    std::lock_guard<std::mutex> guard(m_stopLock);
    ended = std::move(m_pTransfer);
}

void CHttpDownload::Stop()
{
    std::lock_guard<std::mutex> guard(m_stopLock);
    m_bStopped = true;
    if (m_pTransfer)
        m_pTransfer->Wake();
    m_stopped.notify_all();
}

void CHttpDownload::PauseBeforeRetry(int ms)
{
    if (m_pause) {
        m_pause(ms);
        return;
    }
    std::unique_lock<std::mutex> guard(m_stopLock);
    m_stopped.wait_for(guard, std::chrono::milliseconds(Bounded(ms)), [this] { return m_bStopped.load(); });
}

std::string CHttpDownload::Validator() const
{
    std::string value;
    // A weak ETag ("W/...") may not be used with If-Range.
    if (HeaderValue(m_strResponseHeaders, "etag:", &value) && !value.empty() && value[0] == '"')
        return value;
    if (HeaderValue(m_strResponseHeaders, "last-modified:", &value))
        return value;
    return "";
}

void CHttpDownload::DropTemporaryFile()
{
    ::unlink(m_strTempFile.c_str());
    ::unlink(ValidatorFile().c_str());
}

bool CHttpDownload::DropPartialOnce(bool* dropped)
{
    // A partial file that cannot be removed would be offered again and again.
    if (*dropped)
        return false;
    *dropped = true;
    m_bDroppedPartial = true;
    DropTemporaryFile();
    return true;
}

DownloadError CHttpDownload::RequestFailure(ResponseStart sendResult) const
{
    if (m_nRequestError != DownloadError::kNone)
        return m_nRequestError;
    if (sendResult == ResponseStart::kNetworkFailure)
        return DownloadError::kNetwork;
    return m_nStatus == 404 || m_nStatus == 410 ? DownloadError::kNotFound : DownloadError::kRefusedAnswer;
}

DownloadResult CHttpDownload::Fail(DownloadError failure)
{
    Disconnect();
    m_nFailure = m_bStopped ? DownloadError::kStopped : failure;
    return m_nFailure;
}

int CHttpDownload::Bounded(int wantMs) const
{
    if (m_deadline == Clock::time_point::max())
        return wantMs;
    // Rounded up, so that a wait cut short by the deadline ends past it.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
    return static_cast<int>(std::max<int64_t>(1, std::min<int64_t>(wantMs, left)));
}

bool CHttpDownload::ReadHeaderBlock(std::string* block)
{
    const Clock::time_point until = std::min(m_deadline, Clock::now() + std::chrono::milliseconds(m_nHeaderTimeMs));
    switch (m_pTransfer->ReadHead(block, until)) {
    case CHttpTransfer::Wait::kReady:
        return true;
    case CHttpTransfer::Wait::kTimedOut:
        m_nRequestError = PastDeadline() ? DownloadError::kDeadline : DownloadError::kBadHeaders;
        return false;
    case CHttpTransfer::Wait::kHeadTooLarge:
        m_nRequestError = DownloadError::kBadHeaders;
        return false;
    case CHttpTransfer::Wait::kEnded:
        // A status line without a code is an answer, if not one to use.
        if (m_pTransfer->AnsweredNonsense())
            m_nRequestError = DownloadError::kRefusedAnswer;
        break;
    case CHttpTransfer::Wait::kStopped:
        break;
    }
    return false;
}

ResponseStart CHttpDownload::SendRequest(bool head)
{
    int redirects = 0;
    bool dropped = false;
    m_nRequestError = DownloadError::kNone;
    m_strRefusedAddress.clear();
    for (;;) {
        m_nDone = 0;
        m_nLength = 0;
        m_nStatus = 0;
        m_strResponseHeaders.clear();
        if (PastDeadline()) {
            m_nRequestError = DownloadError::kDeadline;
            return ResponseStart::kNetworkFailure;
        }
        // Host (with its port whenever it is not the scheme's own) is libcurl's.
        std::vector<std::string> headers = { "Accept: */*", "Accept-Encoding: identity", "Pragma: no-cache",
            "Cache-Control: no-cache", "User-Agent: " + m_strUserAgent };
        if (!m_strReferer.empty())
            headers.push_back("Referer: " + m_strReferer);
        headers.push_back("Connection: close");
        // A temporary file is continued only under the validator it was written
        // with: If-Range makes the server send the whole file when it changed.
        std::string sentValidator;
        struct stat st { };
        if (!head && !m_strTempFile.empty() && ::stat(m_strTempFile.c_str(), &st) == 0 && S_ISREG(st.st_mode)
            && st.st_size > 0) {
            sentValidator = ReadSmallFile(ValidatorFile());
            if (!sentValidator.empty() && sentValidator.find_first_of("\r\n") == std::string::npos) {
                m_nDone = st.st_size;
                headers.push_back("Range: bytes=" + std::to_string(m_nDone) + "-");
                headers.push_back("If-Range: " + sentValidator);
            } else {
                sentValidator.clear();
            }
        }
        const bool ranged = !sentValidator.empty();
        if (!Connect(head, headers)) {
            if (PastDeadline())
                m_nRequestError = DownloadError::kDeadline;
            return ResponseStart::kNetworkFailure;
        }

        std::string block;
        if (!ReadHeaderBlock(&block))
            return ResponseStart::kNetworkFailure;
        m_strResponseHeaders = block;

        int64_t bodyLength = 0;
        ResponseStart start = ParseResponse(block, &bodyLength, &m_nStatus, &m_tModified);
        // A partial the server cannot continue (416, a length past what can be
        // added to it, or a 206 that is not the rest of this very file) is
        // dropped, and the next request asks for the whole file: a stale
        // partial must not jam every later run.
        if (ranged && (m_nStatus == 416 || (m_nStatus == 206 && start == ResponseStart::kRefused))) {
            if (!DropPartialOnce(&dropped))
                return ResponseStart::kRefused;
            continue;
        }
        switch (start) {
        case ResponseStart::kBodyFollows:
            m_nLength = bodyLength;
            if (!ranged) {
                m_bResume = false;
                m_nTotal = bodyLength;
            } else if (m_nStatus == 206) {
                // A server that ignores If-Range still answers 206: the part is
                // joined only when it belongs to the same file, at the same place,
                // and makes a whole no larger than the file the server names.
                std::string range;
                int64_t first = 0, total = 0;
                bool samePlace = HeaderValue(block, "content-range:", &range)
                    && ParseContentRange(range, &first, &total) && first == m_nDone;
                // A chunked part takes its length from the whole it names.
                if (samePlace && bodyLength < 0 && total > m_nDone)
                    m_nLength = bodyLength = total - m_nDone;
                samePlace = samePlace && bodyLength >= 0 && bodyLength <= INT64_MAX - m_nDone
                    && (total < 0 || bodyLength + m_nDone == total);
                if (Validator() != sentValidator || !samePlace) {
                    if (!DropPartialOnce(&dropped))
                        return ResponseStart::kRefused;
                    continue;
                }
                m_bResume = true;
                m_nTotal = bodyLength + m_nDone;
            } else {
                m_bResume = false;
                m_nDone = 0;
                m_nTotal = bodyLength;
            }
            return ResponseStart::kBodyFollows;
        case ResponseStart::kNetworkFailure:
            return ResponseStart::kNetworkFailure;
        case ResponseStart::kRedirected:
            // Wherever a redirect leads, it must stay on the domain the first address was allowed on.
            if (!m_strAllowedDomain.empty() && !HostInDomain("http://" + m_strHost + "/", m_strAllowedDomain)) {
                m_strRefusedAddress = m_strLastLocation;
                m_nRequestError = DownloadError::kAnotherHost;
                return ResponseStart::kRefused;
            }
            if (++redirects > kMaxRedirects)
                return ResponseStart::kRefused;
            continue;
        case ResponseStart::kRefused:
            return ResponseStart::kRefused;
        }
        return ResponseStart::kRefused;
    }
}

DownloadResult CHttpDownload::QueryInfo(const std::string& address, int64_t* size, time_t* modified)
{
    m_nFailure = DownloadError::kNone;
    if (!SetUrl(address)) {
        m_nFailure = DownloadError::kRefusedAnswer;
        return m_nFailure;
    }
    m_strTempFile = "|";
    ResponseStart result = SendRequest(true);
    if (result != ResponseStart::kBodyFollows)
        return Fail(RequestFailure(result));
    Disconnect();
    if (m_nMaxSize > 0 && m_nLength > m_nMaxSize) {
        m_nFailure = DownloadError::kTooLarge;
        return m_nFailure;
    }
    if (size)
        *size = m_nLength;
    if (modified)
        *modified = m_tModified;
    return DownloadOutcome::kAnswered;
}

DownloadResult CHttpDownload::Download(const std::string& address, const std::string& file)
{
    m_nFailure = DownloadError::kNone;
    if (!SetUrl(address))
        return Fail(DownloadError::kRefusedAnswer);
    m_strFile = txt::Trim(file);
    if (m_strFile.empty())
        return Fail(DownloadError::kFileError);
    m_strTempFile = m_strFile + ".down";
    m_nReceived = m_nDone = m_nTotal = m_nLength = 0;
    bool startDue = true;
    std::vector<char> block(kBlockSize);
    char* buffer = block.data();
    // Attempts that leave the temporary file no larger than its largest size so
    // far, in a row: a server that cuts every transfer, or ignores Range and
    // cuts, is given up after a few, with growing pauses between them.
    struct stat before { };
    int64_t largest = ::stat(m_strTempFile.c_str(), &before) == 0 ? before.st_size : 0;
    int stalled = 0;
    // Every body byte of this download, over all its attempts, counts for the lowest rate.
    CRateWatch rate(m_nMinRate, m_rateWindow);
    rate.Start(Clock::now(), 0);
    int64_t arrived = 0;

    for (;;) {
        m_bDroppedPartial = false;
        if (ResponseStart r = SendRequest(false); r != ResponseStart::kBodyFollows)
            return Fail(RequestFailure(r));
        // A stale partial's size is no progress this download has to beat.
        if (m_bDroppedPartial)
            largest = 0;
        if (m_nLength == 0)
            return Fail(DownloadError::kRefusedAnswer);
        const bool known = m_nLength > 0;
        if (m_nMaxSize > 0 && m_nTotal > m_nMaxSize) {
            DropTemporaryFile();
            return Fail(DownloadError::kTooLarge);
        }
        struct stat st { };
        if (known && ::stat(m_strFile.c_str(), &st) == 0
            && std::llabs(static_cast<long long>(st.st_mtime - m_tModified)) <= 2 && st.st_size == m_nTotal) {
            Disconnect();
            return DownloadOutcome::kAlreadyCurrent;
        }
        // A server that ignored Range sends the file from its start: the old
        // content goes, or stale bytes would stay behind a shorter new end.
        int fd = ::open(m_strTempFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (m_bResume ? 0 : O_TRUNC), 0644);
        if (fd < 0 || (m_bResume && ::lseek(fd, 0, SEEK_END) < 0)) {
            if (fd >= 0)
                ::close(fd);
            return Fail(DownloadError::kFileError);
        }
        if (!m_bResume) {
            // What a later resume must match; without one there is no resume.
            std::string validator = Validator();
            if (validator.empty())
                ::unlink(ValidatorFile().c_str());
            else if (!(std::ofstream(ValidatorFile(), std::ios::trunc) << validator << "\n")) {
                ::close(fd);
                return Fail(DownloadError::kFileError);
            }
        }
        size_t cut = m_strObject.find_last_of("/\\");
        m_strFileName
            = (cut == std::string::npos || m_strObject.size() == 1) ? m_strObject : m_strObject.substr(cut + 1);
        if (startDue && m_bNotify) {
            Notify(ProgressType::kFileStarted);
            Notify(ProgressType::kTotalKnown);
            Notify(ProgressType::kBytesWritten);
            startDue = false;
        }

        m_nReceived = 0;
        bool complete = false;
        bool writeFailed = false;
        DownloadError ending = DownloadError::kNone;
        for (;;) {
            const int64_t left = known ? m_nLength - m_nReceived : kBlockSize;
            const size_t want = static_cast<size_t>(std::min<int64_t>(left, kBlockSize));
            size_t n = 0;
            const CHttpTransfer::Wait read = m_pTransfer->Read(buffer, want, Bounded(m_nRecvTimeout), &n);
            if (read == CHttpTransfer::Wait::kReady) {
                if (!WriteAll(fd, std::string_view(buffer, n), m_strTempFile)) {
                    writeFailed = true;
                    break;
                }
                m_nReceived += static_cast<int64_t>(n);
                m_nDone += static_cast<int64_t>(n);
                arrived += static_cast<int64_t>(n);
                Notify(ProgressType::kBytesWritten);
                // Without a length the size is only known as it grows.
                if (m_nMaxSize > 0 && m_nDone > m_nMaxSize) {
                    ending = DownloadError::kTooLarge;
                    break;
                }
                if (known && m_nReceived >= m_nLength) {
                    complete = true;
                    break;
                }
            } else if (read == CHttpTransfer::Wait::kEnded && !known && m_pTransfer->EndedWhole()) {
                complete = true;
                break;
            }
            if (PastDeadline())
                ending = DownloadError::kDeadline;
            else if (rate.TooSlow(Clock::now(), arrived))
                ending = DownloadError::kTooSlow;
            if (ending != DownloadError::kNone || read != CHttpTransfer::Wait::kReady)
                break;
        }
        // A full disk does not empty itself between attempts.
        if (::close(fd) != 0 || writeFailed)
            return Fail(DownloadError::kFileError);
        if (ending == DownloadError::kTooLarge) {
            DropTemporaryFile();
            return Fail(ending);
        }
        // A file that arrived whole is kept as it is, stopped or not.
        if (m_bStopped && !complete)
            return Fail(DownloadError::kStopped);
        // What arrived stays for a later run to resume.
        if (ending != DownloadError::kNone && !complete)
            return Fail(ending);
        Disconnect();
        if (complete) {
            if (m_nDone == 0) {
                DropTemporaryFile();
                return Fail(DownloadError::kRefusedAnswer);
            }
            if (DownloadError finished = FinishFile(); finished != DownloadError::kNone)
                return Fail(finished);
            timespec times[2];
            times[0].tv_nsec = UTIME_OMIT;
            times[1].tv_sec = m_tModified;
            times[1].tv_nsec = 0;
            ::utimensat(AT_FDCWD, m_strFile.c_str(), times, 0);
            return DownloadOutcome::kDownloaded;
        }
        if (m_nDone > largest) {
            largest = m_nDone;
            stalled = 0;
            continue;
        }
        if (++stalled >= kMaxStalledAttempts)
            return Fail(DownloadError::kStalled);
        PauseBeforeRetry(kFirstPauseMs << (stalled - 1));
        if (PastDeadline())
            return Fail(DownloadError::kDeadline);
    }
}

DownloadError CHttpDownload::FinishFile()
{
    std::string coding;
    HeaderValue(m_strResponseHeaders, "content-encoding:", &coding);
    coding = txt::LowerAscii(coding);
    if (coding.empty() || coding == "identity") {
        if (std::rename(m_strTempFile.c_str(), m_strFile.c_str()) != 0)
            return DownloadError::kFileError;
        ::unlink(ValidatorFile().c_str());
        return DownloadError::kNone;
    }
    // Asked for no coding, a server may still send one (nginx's gzip_static
    // always). The stored bytes are the coded file, which is what Range and
    // If-Range speak of; the file itself is decoded from them once whole.
    if (coding != "gzip" && coding != "x-gzip" && coding != "deflate") {
        DropTemporaryFile();
        return DownloadError::kRefusedAnswer;
    }
    const std::string decoded = m_strFile + ".decoding";
    std::ifstream in(m_strTempFile, std::ios::binary);
    int fd = ::open(decoded.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (!in || fd < 0) {
        if (fd >= 0)
            ::close(fd);
        return DownloadError::kFileError;
    }
    z_stream z {};
    inflateInit2(&z, 32 + MAX_WBITS); // a gzip or a zlib header, told apart by zlib
    std::vector<char> input(kBlockSize), output(kBlockSize);
    DownloadError result = DownloadError::kNone;
    int64_t written = 0;
    int status = Z_OK;
    while (result == DownloadError::kNone && status != Z_STREAM_END) {
        in.read(input.data(), static_cast<std::streamsize>(input.size()));
        z.next_in = reinterpret_cast<Bytef*>(input.data());
        z.avail_in = static_cast<uInt>(in.gcount());
        if (z.avail_in == 0) {
            result = DownloadError::kRefusedAnswer; // the coded file ends before its stream
            break;
        }
        while (result == DownloadError::kNone && z.avail_in > 0 && status != Z_STREAM_END) {
            z.next_out = reinterpret_cast<Bytef*>(output.data());
            z.avail_out = static_cast<uInt>(output.size());
            status = inflate(&z, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
                result = DownloadError::kRefusedAnswer;
                break;
            }
            const size_t got = output.size() - z.avail_out;
            written += static_cast<int64_t>(got);
            if (m_nMaxSize > 0 && written > m_nMaxSize)
                result = DownloadError::kTooLarge;
            else if (!WriteAll(fd, std::string_view(output.data(), got), decoded))
                result = DownloadError::kFileError;
        }
    }
    inflateEnd(&z);
    if (::close(fd) != 0 && result == DownloadError::kNone)
        result = DownloadError::kFileError;
    if (result == DownloadError::kNone && std::rename(decoded.c_str(), m_strFile.c_str()) != 0)
        result = DownloadError::kFileError;
    ::unlink(decoded.c_str());
    // A coded file that does not decode is no use for a resume either.
    if (result != DownloadError::kFileError)
        DropTemporaryFile();
    return result;
}
