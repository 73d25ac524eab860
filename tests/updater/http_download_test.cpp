// SPDX-License-Identifier: GPL-3.0-or-later
#include "nginx_server.h"
#include "test_support.h"
#include "updater/http_download.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>

using namespace testing_support;

namespace {

// The one validator the fake server's files carry: ServeFile sends it as Last-Modified and honours
// a Range only when If-Range repeats it exactly, and LeavePartial can store it beside a temporary
// file so the client sends it back.
const char kDate[] = "Wed, 15 Jul 2009 12:34:56 GMT";
// Kept as a whole header line with its CRLF, so it can be passed straight as the extra headers of
// Reply or put before a Content-Range line.
const std::string kLastModified = std::string("Last-Modified: ") + kDate + "\r\n";

// Gives the epoch time of a wall-clock date read in the machine's own time zone, which is what
// file times and ParseHttpDate results are compared against here.
time_t LocalTime(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm {};
    // tm_year counts from 1900 and tm_mon from 0, so a year y is stored as y - 1900 and month 7 as
    // 6.
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // -1 lets mktime decide whether daylight saving applies to that date, so the expectation does
    // not shift by an hour for a summer date.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// The result of stat is not checked, so a missing file reads as the zero-initialised time 0.
time_t MTime(const std::string& path)
{
    struct stat st { };
    ::stat(path.c_str(), &st);
    return st.st_mtime;
}

// Sets access and modification time alike to t with zero nanoseconds; used to put a local copy a
// few seconds either side of the server's date.
void SetMTime(const std::string& path, time_t t)
{
    timespec times[2] = { { t, 0 }, { t, 0 } };
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Serves `body` like a static file server: Range is honoured with 206 when
// If-Range names this file's date.
std::string ServeFile(const std::string& request, const std::string& body)
{
    // The 200 branch covers both a fresh request and one whose If-Range names another validator,
    // so a partial written under a different validator gets the whole file back.
    std::string range = RequestHeader(request, "Range");
    if (range.empty() || RequestHeader(request, "If-Range") != kDate)
        return Reply("200 OK", kLastModified, body);
    // Expects the open-ended "bytes=N-" form; the offset starts after the six characters of
    // "bytes=". For a 5096-byte body and "bytes=4096-" the reply is "bytes 4096-5095/5096" with
    // the last 1000 bytes.
    size_t from = std::stoul(range.substr(6));
    return Reply("206 Partial Content",
        kLastModified + "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/"
            + std::to_string(body.size()) + "\r\n",
        body.substr(from));
}

// A temporary file left by an earlier attempt at a file with this validator.
void LeavePartial(const std::string& file, const std::string& bytes, const std::string& validator)
{
    // The temporary file is the target's name plus ".down"; its validator sits in a sibling
    // ".down.if-range" file ending in a newline.
    WriteFile(file + ".down", bytes);
    // An empty validator leaves no sidecar at all, the state in which the client is expected not
    // to resume.
    if (!validator.empty())
        WriteFile(file + ".down.if-range", validator + "\n");
}

} // namespace

// Each row gives a URL, whether ParseUrl accepts it and, when it does, the host, path and port it
// must yield; surrounding spaces and an upper-case scheme are accepted and the host keeps its
// case, while no path, another scheme or no scheme is refused.
TEST(HttpDownload, ParseUrl)
{
    struct Case {
        const char* url;
        bool ok;
        const char* host;
        const char* object;
        int port;
    };
    const Case cases[] = {
        { "http://example.com/a/b.zip", true, "example.com", "/a/b.zip", 80 },
        { "  HTTP://Host:8080/x  ", true, "Host", "/x", 8080 },
        { "http://example.com", false, "", "", 0 },
        { "ftp://example.com/a", false, "", "", 0 },
        { "example.com/a", false, "", "", 0 },
    };
    for (const auto& c : cases) {
        std::string host, object;
        int port = 0;
        // The URL goes into the failure message so a failing row can be told apart.
        EXPECT_EQ(CHttpDownload::ParseUrl(c.url, &host, &object, &port), c.ok) << c.url;
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(object, c.object);
            EXPECT_EQ(port, c.port);
        }
    }
}

TEST(HttpDownload, ParseHttpDateReadsTheFieldsAsLocalTime)
{
    time_t t = 0;
    // The input is all lower case, so names of days, months and the zone are matched without
    // regard to case; the zone name does not move the result away from local time.
    ASSERT_TRUE(CHttpDownload::ParseHttpDate("wed, 15 jul 2009 12:34:56 gmt", &t));
    EXPECT_EQ(t, LocalTime(2009, 7, 15, 12, 34, 56));
    ASSERT_TRUE(CHttpDownload::ParseHttpDate("mon, 01 jun 2009 00:00:01 gmt", &t));
    EXPECT_EQ(t, LocalTime(2009, 6, 1, 0, 0, 1));
    ASSERT_TRUE(CHttpDownload::ParseHttpDate("mon, 01 xyz 2009 00:00:01 gmt", &t));
    EXPECT_EQ(t, LocalTime(2009, 1, 1, 0, 0, 1)) << "an unknown month reads as January";
    // A date not in the day-name, day, month, year, time layout is refused.
    EXPECT_FALSE(CHttpDownload::ParseHttpDate("2009-07-15t12:34:56z", &t));
}

TEST(HttpDownload, RequestTextAndProgressOfAPlainDownload)
{
    TempDir dir;
    std::string body = PatternBytes(25000);
    // No Range is ever sent here, so every request gets the whole body with a 200.
    RawHttpServer server([&](const std::string& r, int) { return ServeFile(r, body); });
    CHttpDownload d;
    std::vector<DownloadProgress> reports;
    // Reports are gathered in the order they arrive so the sequence can be checked below.
    d.SetNotify([&](const DownloadProgress& p) { reports.push_back(p); }, true);
    ASSERT_EQ(d.Download(server.Base() + "/files/f.bin", dir / "f.bin").Outcome(), DownloadOutcome::kDownloaded);

    EXPECT_EQ(ReadFile(dir / "f.bin"), body);
    // Once the download finishes, the ".down" temporary is no longer there.
    EXPECT_FALSE(std::filesystem::exists(dir / "f.bin.down"));
    // The finished file takes the server's Last-Modified as its time;
    // CurrentLocalCopyWithinTwoSeconds depends on this time to decide whether a copy is current.
    EXPECT_EQ(MTime(dir / "f.bin"), LocalTime(2009, 7, 15, 12, 34, 56));
    // Compared byte for byte, so any change in header order, in the client's name string or in the
    // no-cache headers breaks this check.
    EXPECT_EQ(server.Requests().at(0),
        "GET /files/f.bin HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.Port())
            + "\r\nAccept: */*\r\nAccept-Encoding: identity\r\n"
              "Pragma: no-cache\r\nCache-Control: no-cache\r\n"
              "User-Agent: HttpDownload/2.0\r\nConnection: close\r\n\r\n");
    // At least one report of each kind: start, total known and written bytes, and the first three
    // must come in that order.
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports[0].type, ProgressType::kFileStarted);
    EXPECT_EQ(reports[1].type, ProgressType::kTotalKnown);
    EXPECT_EQ(reports[2].type, ProgressType::kBytesWritten);
    EXPECT_EQ(reports[0].done, 0);
    // The last report carries the full count, the total and the bare file name without its folder.
    EXPECT_EQ(reports.back().done, 25000);
    EXPECT_EQ(reports.back().total, 25000);
    EXPECT_EQ(reports.back().name, "f.bin");
}

TEST(HttpDownload, ResumesATemporaryFileWithRange)
{
    TempDir dir;
    std::string body = PatternBytes(5096);
    // 4096 of the 5096 bytes are already on disk under the matching validator.
    LeavePartial(dir / "f.bin", body.substr(0, 4096), kDate);
    RawHttpServer server([&](const std::string& r, int) { return ServeFile(r, body); });
    CHttpDownload d;
    std::vector<DownloadProgress> reports;
    d.SetNotify([&](const DownloadProgress& p) { reports.push_back(p); }, true);
    ASSERT_EQ(d.Download(server.Base() + "/f.bin", dir / "f.bin").Outcome(), DownloadOutcome::kDownloaded);

    // The Range starts at the stored length and If-Range repeats the validator read from the
    // sidecar.
    EXPECT_EQ(RequestHeader(server.Requests().at(0), "Range"), "bytes=4096-");
    EXPECT_EQ(RequestHeader(server.Requests().at(0), "If-Range"), kDate);
    // Total is the whole file's 5096, not the 1000 still missing, and the first report already
    // counts the 4096 bytes kept.
    EXPECT_EQ(d.Total(), 5096);
    EXPECT_EQ(reports.front().done, 4096);
    EXPECT_EQ(reports.front().total, 5096);
    EXPECT_EQ(ReadFile(dir / "f.bin"), body);
}

TEST(HttpDownload, ServerIgnoringRangeStartsTheTemporaryFileOver)
{
    TempDir dir;
    std::string body = PatternBytes(3000);
    // The stored 8000 bytes are longer than the 3000-byte file, and the server answers 200
    // whatever the Range.
    LeavePartial(dir / "f.bin", std::string(8000, 'Z'), kDate);
    RawHttpServer server([&](const std::string&, int) { return Reply("200 OK", kLastModified, body); });
    CHttpDownload d;
    ASSERT_EQ(d.Download(server.Base() + "/f.bin", dir / "f.bin").Outcome(), DownloadOutcome::kDownloaded);
    // The client still asks from its stored length, 8000, even though that is past the file's end.
    EXPECT_EQ(RequestHeader(server.Requests().at(0), "Range"), "bytes=8000-");
    // Not a byte of the old, longer content may stay behind the new end.
    EXPECT_EQ(ReadFile(dir / "f.bin"), body);
}

TEST(HttpDownload, BodyCutMidwayIsResumed)
{
    TempDir dir;
    std::string body = PatternBytes(100000);
    RawHttpServer server([&](const std::string& r, int i) {
        if (i == 0) // a full header, half the body, then the connection drops
            return Reply("200 OK", kLastModified, body).substr(0, 40000);
        return ServeFile(r, body);
    });
    CHttpDownload d;
    ASSERT_EQ(d.Download(server.Base() + "/f.bin", dir / "f.bin").Outcome(), DownloadOutcome::kDownloaded);
    auto requests = server.Requests();
    // Exactly two requests: the cut one and one resume.
    ASSERT_EQ(requests.size(), 2u);
    std::string range = RequestHeader(requests[1], "Range");
    EXPECT_EQ(range.substr(0, 6), "bytes=");
    // How much was written before the drop is not fixed, so only a positive offset is required.
    EXPECT_GT(std::stoul(range.substr(6)), 0u);
    EXPECT_EQ(ReadFile(dir / "f.bin"), body);
}

TEST(HttpDownload, CurrentLocalCopyWithinTwoSeconds)
{
    struct Case {
        int offset;
        DownloadOutcome expected;
    };
    // A local copy whose time is within 2 seconds of the server's date either way counts as
    // current; 3 seconds either way is fetched again.
    const Case cases[] = { { 0, DownloadOutcome::kAlreadyCurrent }, { 2, DownloadOutcome::kAlreadyCurrent },
        { -2, DownloadOutcome::kAlreadyCurrent }, { 3, DownloadOutcome::kDownloaded },
        { -3, DownloadOutcome::kDownloaded } };
    std::string body = PatternBytes(2000);
    RawHttpServer server([&](const std::string& r, int) { return ServeFile(r, body); });
    for (const auto& c : cases) {
        TempDir dir;
        // Same length as the body but other bytes, so only the time can decide; content is not
        // compared.
        WriteFile(dir / "f.bin", std::string(2000, 'o'));
        SetMTime(dir / "f.bin", LocalTime(2009, 7, 15, 12, 34, 56) + c.offset);
        CHttpDownload d;
        EXPECT_EQ(d.Download(server.Base() + "/f.bin", dir / "f.bin").Outcome(), c.expected) << c.offset;
        // Current copies are left untouched and fetched ones replaced by the body.
        EXPECT_EQ(ReadFile(dir / "f.bin") == body, c.expected == DownloadOutcome::kDownloaded);
    }
}

TEST(HttpDownload, Redirects)
{
    struct Case {
        const char* from;
        const char* location;
        const char* expectedPath;
    };
    // Relative locations resolve against the original path's folder: "../b.zip" from "/x/y/a.zip"
    // goes up from /x/y/ to /x/b.zip, and "c.zip" stays in /x/y/; backslashes become slashes and
    // an absolute URL keeps only its path.
    const Case cases[] = {
        { "/x/y/a.zip", "/dl/new.zip", "/dl/new.zip" },
        { "/x/y/a.zip", "../b.zip", "/x/b.zip" },
        { "/x/y/a.zip", "c.zip", "/x/y/c.zip" },
        { "/x/y/a.zip", "/DL/New.ZIP", "/DL/New.ZIP" }, // kept as sent
        { "/x/y/a.zip", "HTTP://127.0.0.1:PORT/Up/A.zip", "/Up/A.zip" },
        { "/x/y/a.zip", "\\dl\\w.zip", "/dl/w.zip" },
    };
    for (const auto& c : cases) {
        TempDir dir;
        int port = 0;
        // port is captured by reference because it is only known once the server exists; the
        // handler reads it when the request arrives.
        RawHttpServer server([&](const std::string&, int i) {
            std::string location = c.location;
            if (size_t at = location.find("PORT"); at != std::string::npos)
                location.replace(at, 4, std::to_string(port));
            // The first request gets a 302 with an empty body, every later one the payload.
            return i == 0 ? Reply("302 Found", "Location: " + location + "\r\n", "") : Reply("200 OK", "", "payload");
        });
        port = server.Port();
        CHttpDownload d;
        ASSERT_EQ(d.Download(server.Base() + c.from, dir / "f").Outcome(), DownloadOutcome::kDownloaded) << c.location;
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(RequestPath(requests[1]), c.expectedPath) << c.location;
        // The follow-up request names the URL before the redirect as its Referer.
        EXPECT_EQ(RequestHeader(requests[1], "Referer"), server.Base() + c.from);
    }
}

TEST(HttpDownload, AbsoluteRedirectChangesHostAndPort)
{
    TempDir dir;
    RawHttpServer target([](const std::string&, int) { return Reply("200 OK", "", "moved"); });
    RawHttpServer origin([&](const std::string&, int) {
        // origin redirects every request, so a download that succeeds must have fetched from
        // target's own port.
        return Reply("301 Moved", "Location: " + target.Base() + "/Final.bin\r\n", "");
    });
    CHttpDownload d;
    ASSERT_EQ(d.Download(origin.Base() + "/a.bin", dir / "f").Outcome(), DownloadOutcome::kDownloaded);
    EXPECT_EQ(RequestPath(target.Requests().at(0)), "/Final.bin");
    EXPECT_EQ(ReadFile(dir / "f"), "moved");
}

TEST(HttpDownload, EndlessRedirectsAreBounded)
{
    TempDir dir;
    RawHttpServer loop([](const std::string&, int) { return Reply("302 Found", "Location: /again\r\n", ""); });
    CHttpDownload d;
    EXPECT_EQ(d.Download(loop.Base() + "/a", dir / "a").Outcome(), DownloadOutcome::kFailed);
    // The first request plus kMaxRedirects followed redirects; the next 302 ends in failure
    // instead of another request.
    EXPECT_EQ(loop.Requests().size(), 1u + CHttpDownload::kMaxRedirects);
}

// Servers that would keep the client asking for ever: a few attempts that get
// no further, with doubling pauses, then a failure that says why.
TEST(HttpDownload, MisbehavingServersAreGivenUp)
{
    const std::string body = PatternBytes(50000);
    struct Case {
        const char* what;
        std::function<std::string(const std::string&, int)> reply;
        DownloadError failure;
        size_t requests;
        std::vector<int> pauses;
    };
    // Pauses the client asks for between attempts, starting at 500 ms and doubling; the stalled
    // cases each expect these four.
    const std::vector<int> doubling = { 500, 1000, 2000, 4000 };
    const Case cases[] = {
        { "headers, then no body",
            [](const std::string&, int) { return Reply("200 OK", "Content-Length: 100\r\n", "", false); },
            DownloadError::kStalled, 5, doubling },
        { "Range ignored and every transfer cut",
            [&](const std::string&, int) { return Reply("200 OK", kLastModified, body).substr(0, 20000); },
            DownloadError::kStalled, 6, doubling },
        { "Range honoured but nothing new sent",
            [&](const std::string& r, int i) {
                if (i == 0)
                    return Reply("200 OK", kLastModified, body).substr(0, 20000);
                // Honours Range by reading its offset and promises the rest in the headers, but
                // sends no body, so each attempt adds nothing.
                size_t from = std::stoul(RequestHeader(r, "Range").substr(6));
                return "HTTP/1.1 206 Partial Content\r\n" + kLastModified + "Content-Range: bytes "
                    + std::to_string(from) + "-49999/50000\r\nContent-Length: " + std::to_string(50000 - from)
                    + "\r\n\r\n";
            },
            DownloadError::kStalled, 6, doubling },
        { "a Content-Length of 10^15",
            [](const std::string&, int) {
                // 10^15 bytes is far above the 1 MiB set by SetMaxSize below, so the first reply
                // is refused with no retry and no pause.
                return Reply("200 OK", "Content-Length: 1000000000000000\r\n", "xx", false);
            },
            DownloadError::kTooLarge, 1, {} },
        { "a 404", [](const std::string&, int) { return Reply("404 Not Found", "", "no"); }, DownloadError::kNotFound,
            1, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        RawHttpServer server(c.reply);
        CHttpDownload d;
        std::vector<int> pauses;
        // Pauses are recorded instead of slept, so the run stays fast and each length can be
        // compared.
        d.SetPause([&](int ms) { pauses.push_back(ms); });
        // 1 << 20 is 1048576 bytes; the 50000-byte body is under it, and only the 10^15 case is
        // over.
        d.SetMaxSize(1 << 20);
        DownloadResult result = d.Download(server.Base() + "/f.bin", dir / "f.bin");
        // A DownloadResult tests false on failure.
        EXPECT_FALSE(result);
        EXPECT_EQ(result.Error(), c.failure);
        // LastFailure still holds the same error after Download returns.
        EXPECT_EQ(d.LastFailure(), c.failure);
        EXPECT_EQ(server.Requests().size(), c.requests);
        EXPECT_EQ(pauses, c.pauses);
        // No failure leaves a final file behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "f.bin"));
    }
}

// A temporary file is continued only when the server vouches that it is a
// piece of the same file: If-Range with the validator it was written under,
// and a 206 that carries that validator again.
TEST(HttpDownload, ResumesOnlyTheSameFile)
{
    const std::string body = PatternBytes(9000);
    const std::string other = PatternBytes(4000, 99); // a piece of another version
    struct Case {
        const char* what;
        std::string validator; // left beside the temporary file
        std::function<std::string(const std::string&)> reply;
        bool rangeSent;
        size_t requests;
    };
    // Same validator: one 206 joins the piece. Other validator: ServeFile answers 200 with the
    // whole file. A 206 despite a mismatch must be dropped and fetched again without Range. No
    // validator: no If-Range is sent.
    const Case cases[] = {
        { "same file: joined", kDate, [&](const std::string& r) { return ServeFile(r, body); }, true, 1 },
        { "another version: the server sends the whole file", "Tue, 14 Jul 2009 10:00:00 GMT",
            [&](const std::string& r) { return ServeFile(r, body); }, true, 1 },
        { "If-Range ignored, 206 of another date: dropped and fetched whole", "Tue, 14 Jul 2009 10:00:00 GMT",
            [&](const std::string& r) {
                // A request without Range, the client's second try, gets the whole body.
                if (RequestHeader(r, "Range").empty())
                    return Reply("200 OK", kLastModified, body);
                // The stale piece is 4000 bytes, so this answers "bytes=4000-"; its Last-Modified
                // is kDate, which differs from the stored validator.
                return Reply("206 Partial Content", kLastModified, body.substr(4000));
            },
            true, 2 },
        { "no validator kept: never resumed", "", [&](const std::string& r) { return ServeFile(r, body); }, false, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // The same file's first 4000 bytes only where the validator matches.
        LeavePartial(dir / "f.bin", c.validator == kDate ? body.substr(0, 4000) : other, c.validator);
        RawHttpServer server([&](const std::string& r, int) { return c.reply(r); });
        CHttpDownload d;
        ASSERT_EQ(d.Download(server.Base() + "/f.bin", dir / "f.bin").Outcome(), DownloadOutcome::kDownloaded);
        EXPECT_EQ(ReadFile(dir / "f.bin"), body);
        auto requests = server.Requests();
        EXPECT_EQ(requests.size(), c.requests);
        // If-Range is sent only when a validator was kept; with an empty validator an empty header
        // is expected.
        EXPECT_EQ(RequestHeader(requests.at(0), "If-Range"), c.rangeSent ? c.validator : "");
        if (c.requests == 2) {
            // The retry after a refused 206 asks for the whole file, with no Range.
            EXPECT_TRUE(RequestHeader(requests[1], "Range").empty());
        }
        // The validator sidecar is removed in every case once the download completes.
        EXPECT_FALSE(std::filesystem::exists(dir / "f.bin.down.if-range"));
    }
}

TEST(HttpDownload, FailedAnswers)
{
    const std::pair<std::string, DownloadError> replies[] = {
        { Reply("404 Not Found", "", "no"), DownloadError::kNotFound },
        { Reply("500 Internal Server Error", "", "no"), DownloadError::kNetwork },
        { Reply("200 OK", "", ""), DownloadError::kRefusedAnswer }, // nothing to download
        { "HTTP/1.1\r\nContent-Length: 2\r\n\r\nno", DownloadError::kRefusedAnswer }, // status line without a code
        { Reply("302 Found", "", ""), DownloadError::kRefusedAnswer }, // redirect without a location
    };
    for (const auto& c : replies) {
        const std::string& reply = c.first;
        TempDir dir;
        // reply refers to the array element, which outlives the server made in this iteration.
        RawHttpServer server([&reply](const std::string&, int) { return reply; });
        CHttpDownload d;
        DownloadResult result = d.Download(server.Base() + "/f", dir / "f");
        EXPECT_EQ(result.Outcome(), DownloadOutcome::kFailed) << reply;
        EXPECT_EQ(result.Error(), c.second) << reply;
        EXPECT_FALSE(std::filesystem::exists(dir / "f"));
    }
    CHttpDownload d;
    // Neither call reaches a test server; the second URL has no path, a form ParseUrl refuses.
    EXPECT_EQ(d.Download("https://127.0.0.1/f", "/tmp/never").Outcome(), DownloadOutcome::kFailed);
    EXPECT_EQ(d.Download("http://127.0.0.1", "/tmp/never").Outcome(), DownloadOutcome::kFailed);
}

// Stop from another thread ends a transfer that the server holds open
// mid-body, keeps what arrived for a resume, and refuses every later attempt.
TEST(HttpDownload, StopEndsATransferUnderWay)
{
    TempDir dir;
    const std::string body = PatternBytes(200000);
    RawHttpServer server(
        [&](const std::string&, int) { return Reply("200 OK", kLastModified, body).substr(0, 30000); });
    server.HoldOpen();
    CHttpDownload d;
    std::mutex lock;
    std::condition_variable changed;
    int64_t done = 0;
    // Each report stores its byte count under the lock and wakes the waiting main thread.
    d.SetNotify(
        [&](const DownloadProgress& p) {
            std::lock_guard<std::mutex> guard(lock);
            done = p.done;
            changed.notify_all();
        },
        true);
    // Starts as a success, so a Download that never assigned it would fail the checks below.
    DownloadResult result = DownloadOutcome::kDownloaded;
    std::thread download([&] { result = d.Download(server.Base() + "/f.bin", dir / "f.bin"); });
    {
        std::unique_lock<std::mutex> guard(lock);
        // Waits until a body byte has been reported, so Stop comes during the transfer and not
        // before the request.
        changed.wait(guard, [&] { return done > 0; });
    }
    // Stop is called from this thread while the download thread is blocked reading; join then
    // waits for Download to return.
    d.Stop();
    download.join();
    EXPECT_EQ(result.Outcome(), DownloadOutcome::kFailed);
    EXPECT_EQ(result.Error(), DownloadError::kStopped);
    EXPECT_FALSE(std::filesystem::exists(dir / "f.bin"));
    // The temporary holds a prefix of the body, of whatever length arrived.
    EXPECT_EQ(ReadFile(dir / "f.bin.down"), body.substr(0, ReadFile(dir / "f.bin.down").size()));
    EXPECT_GT(ReadFile(dir / "f.bin.down").size(), 0u);
    // After Stop every later Download fails as stopped without sending a request, hence the single
    // request counted below.
    EXPECT_EQ(d.Download(server.Base() + "/f.bin", dir / "f.bin").Error(), DownloadError::kStopped);
    EXPECT_EQ(server.Requests().size(), 1u);
}

// The lowest rate is kept over whole windows: a pause inside a window is no
// failure, a window that brings too little is.
TEST(HttpDownload, RateWatchJudgesWholeWindows)
{
    using namespace std::chrono;
    // The clock's zero point; each check is given in milliseconds after it.
    const CRateWatch::Clock::time_point t0 {};
    struct Case {
        const char* what;
        int64_t rate;
        std::vector<std::pair<int, int64_t>> checks; // ms since the start, bytes so far
        bool tooSlow; // at the last check
    };
    // At 1024 bytes a second over a 60 s window a window needs 61440 bytes, so 61439 fails. After
    // a good window, the next brings one byte. A check at 90 s needs 92160 bytes but has 61440.
    const Case cases[] = {
        { "inside the first window", 1024, { { 59999, 0 } }, false },
        { "a window short of the rate", 1024, { { 60000, 61439 } }, true },
        { "a window at the rate", 1024, { { 60000, 61440 } }, false },
        { "a good window, then a bad one", 1024, { { 60000, 70000 }, { 120000, 70001 } }, true },
        { "a check late by 30 s asks for the rate over all of it", 1024, { { 90000, 61440 } }, true },
        { "a rate of 0 watches nothing", 0, { { 600000, 0 } }, false },
    };
    for (const auto& c : cases) {
        CRateWatch watch(c.rate, seconds(60));
        // The baseline is this time and zero bytes.
        watch.Start(t0, 0);
        bool slow = false;
        for (const auto& [ms, bytes] : c.checks)
            slow = watch.TooSlow(t0 + milliseconds(ms), bytes);
        EXPECT_EQ(slow, c.tooSlow) << c.what;
    }
}

// A reply that trickles ends with the reason, and what arrived of a body stays
// to be resumed.
TEST(HttpDownload, TrickleEndsAtTheHeaderTimeTheLowestRateOrTheDeadline)
{
    const std::string body = PatternBytes(100000);
    std::string longHead = kLastModified;
    // 2000 extra header lines make the head long, so trickling it runs past the 1000 ms header
    // time of the first case.
    for (int i = 0; i < 2000; ++i)
        longHead += "X-Slow: " + std::to_string(i) + "\r\n";
    struct Case {
        const char* what;
        std::function<void(CHttpDownload&)> bound;
        bool headToo; // the head trickles too
        DownloadError failure;
    };
    // Each case sets one limit: a header time of 1000 ms, a lowest rate of 100000 bytes a second
    // judged over 500 ms windows, or a deadline one second from now.
    const Case cases[] = {
        { "a head slower than its time", [](CHttpDownload& d) { d.SetHeaderTimeout(1000); }, true,
            DownloadError::kBadHeaders },
        { "a body below the lowest rate",
            [](CHttpDownload& d) { d.SetMinRate(100000, std::chrono::milliseconds(500)); }, false,
            DownloadError::kTooSlow },
        { "a body past the deadline",
            [](CHttpDownload& d) { d.SetDeadline(CHttpDownload::Clock::now() + std::chrono::seconds(1)); }, false,
            DownloadError::kDeadline },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        RawHttpServer server(
            [&](const std::string&, int) { return Reply("200 OK", c.headToo ? longHead : kLastModified, body); });
        // When headToo is false the head arrives whole and only the body trickles.
        server.Trickle(10, 20, c.headToo);
        CHttpDownload d;
        c.bound(d);
        DownloadResult result = d.Download(server.Base() + "/f.bin", dir / "f.bin");
        EXPECT_EQ(result.Error(), c.failure);
        // A temporary file exists only when the body had begun; a head that never completes leaves
        // none.
        EXPECT_EQ(std::filesystem::exists(dir / "f.bin.down"), !c.headToo);
        // None of these failures leads to a second attempt.
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST(HttpDownload, QueryInfoSendsHeadAndReadsSizeAndDate)
{
    RawHttpServer server([](const std::string&, int) {
        // A HEAD reply: status and headers with no body after the blank line.
        return "HTTP/1.1 200 OK\r\nContent-Length: 123456\r\n" + std::string(kLastModified) + "\r\n";
    });
    CHttpDownload d;
    int64_t size = 0;
    time_t modified = 0;
    // The scheme may be left out.
    ASSERT_TRUE(d.QueryInfo("127.0.0.1:" + std::to_string(server.Port()) + "/u.zip", &size, &modified));
    EXPECT_EQ(size, 123456);
    EXPECT_EQ(modified, LocalTime(2009, 7, 15, 12, 34, 56));
    // The first 16 characters cover the method, the path and the start of the version.
    EXPECT_EQ(server.Requests().at(0).substr(0, 16), "HEAD /u.zip HTTP");
}

TEST(HttpDownloadNginx, PlainResumedAndUnchanged)
{
    TempDir www, dir;
    // 3 << 20 is 3145728 bytes.
    std::string body = PatternBytes(3 << 20);
    WriteFile(www / "files/big.bin", body);
    NginxServer nginx(www.Path());
    ASSERT_TRUE(nginx.Ready()) << nginx.ErrorLog();
    const std::string address = nginx.Base() + "/files/big.bin";

    CHttpDownload d;
    int64_t size = 0;
    time_t modified = 0;
    ASSERT_TRUE(d.QueryInfo(address, &size, &modified));
    EXPECT_EQ(size, static_cast<int64_t>(body.size()));
    ASSERT_EQ(d.Download(address, dir / "plain.bin").Outcome(), DownloadOutcome::kDownloaded);
    EXPECT_EQ(ReadFile(dir / "plain.bin"), body);

    // A third of the file from an earlier, interrupted attempt, kept with the
    // strong ETag nginx gave it; and a third of an older version.
    std::string etag;
    size_t at = d.ResponseHeaders().find("ETag: ");
    ASSERT_NE(at, std::string::npos) << d.ResponseHeaders();
    // Skips the six characters of "ETag: " and takes everything up to the line's CRLF, quotes
    // included.
    etag = d.ResponseHeaders().substr(at + 6, d.ResponseHeaders().find("\r\n", at) - at - 6);
    LeavePartial(dir / "resumed.bin", body.substr(0, body.size() / 3), etag);
    // A validator nginx does not know, so If-Range fails and the whole file comes with a 200.
    LeavePartial(dir / "stale.bin", PatternBytes(body.size() / 3, 5), "\"0-older\"");
    ASSERT_EQ(d.Download(address, dir / "stale.bin").Outcome(), DownloadOutcome::kDownloaded);
    EXPECT_EQ(ReadFile(dir / "stale.bin"), body);
    EXPECT_NE(d.ResponseHeaders().find("200 OK"), std::string::npos);
    std::vector<DownloadProgress> reports;
    // Reports are gathered only from here on, so they cover just the resumed download.
    d.SetNotify([&](const DownloadProgress& p) { reports.push_back(p); }, true);
    ASSERT_EQ(d.Download(address, dir / "resumed.bin").Outcome(), DownloadOutcome::kDownloaded);
    EXPECT_EQ(ReadFile(dir / "resumed.bin"), body);
    // The first report already counts the third kept on disk, 1048576 bytes.
    EXPECT_EQ(reports.front().done, static_cast<int64_t>(body.size() / 3));
    EXPECT_NE(d.ResponseHeaders().find("206 Partial Content"), std::string::npos);

    // A partial larger than the file: nginx answers 416, and the whole file comes again.
    LeavePartial(dir / "larger.bin", PatternBytes(body.size() + 1000, 5), etag);
    ASSERT_EQ(d.Download(address, dir / "larger.bin").Outcome(), DownloadOutcome::kDownloaded);
    EXPECT_EQ(ReadFile(dir / "larger.bin"), body);

    reports.clear();
    // plain.bin carries the server's time from the first download, so this call finds it current,
    // writes nothing and reports no progress.
    EXPECT_EQ(d.Download(address, dir / "plain.bin").Outcome(), DownloadOutcome::kAlreadyCurrent);
    EXPECT_TRUE(reports.empty());
}

namespace {

// Compresses data into the gzip format: a windowBits of 16 + MAX_WBITS asks zlib for the gzip
// wrapper, with level 9 and memLevel 8. The buffer is deflateBound plus slack so one Z_FINISH call
// finishes; it is then cut to total_out. Return values are not checked.
std::string Gzipped(const std::string& data)
{
    z_stream zs {};
    deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, data.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Frames body as HTTP/1.1 chunks of hex size, CRLF, data, CRLF. 70000 bytes in pieces of 3000 give
// 23 chunks headed "bb8" and a last one of 1000 headed "3e8"; terminated adds the zero-size chunk
// and the blank line that end the body.
std::string Chunked(const std::string& body, size_t piece, bool terminated)
{
    std::string out;
    for (size_t at = 0; at < body.size(); at += piece) {
        std::string part = body.substr(at, piece);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    return terminated ? out + "0\r\n\r\n" : out;
}

// A forwarding proxy on loopback for plain HTTP: reads a request head in
// absolute form, passes it to the origin it names and relays both ways.
class ForwardingProxy {
public:
    // Binds loopback with port 0 so the kernel picks a free port, reads it back with getsockname,
    // and starts the serving thread only after m_port is set.
    ForwardingProxy()
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 8);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~ForwardingProxy()
    {
        // Serve polls every 50 ms and Relay checks the flag between polls, so setting it lets join
        // return.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::vector<std::string> Requests()
    {
        // A copy is taken under the lock because the proxy thread appends to the list
        // concurrently.
        std::lock_guard<std::mutex> g(m_lock);
        return m_requests;
    }

private:
    // One client at a time: each accepted connection is relayed to its end before the next accept,
    // and the 50 ms poll lets the loop see m_stop.
    void Serve()
    {
        while (!m_stop) {
            pollfd p { m_listen, POLLIN, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                Relay(client);
            ::close(client);
        }
    }
    void Relay(int client)
    {
        std::string head;
        char buf[65536];
        // Reads until the blank line that ends the head; a client that closes first leaves nothing
        // recorded.
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(client, buf, sizeof buf, 0);
            if (n <= 0)
                return;
            head.append(buf, static_cast<size_t>(n));
        }
        {
            std::lock_guard<std::mutex> g(m_lock);
            // Only the head, up to and including its blank line, is recorded; anything received
            // after it stays in head and is forwarded too.
            m_requests.push_back(head.substr(0, head.find("\r\n\r\n") + 4));
        }
        // "GET http://127.0.0.1:PORT/path HTTP/1.1"
        size_t hostAt = head.find("http://");
        size_t colon = hostAt == std::string::npos ? hostAt : head.find(':', hostAt + 7);
        if (colon == std::string::npos)
            return;
        // atoi stops at the slash, so "8080/path" gives 8080; the host named is not used, the
        // origin is always on loopback.
        int port = std::atoi(head.c_str() + colon + 1);
        int origin = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(origin, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(origin);
            return;
        }
        ::send(origin, head.data(), head.size(), MSG_NOSIGNAL);
        // Relays both ways until a side closes, a send falls short, 5 s pass with no traffic, or
        // the proxy is stopping.
        pollfd fds[2] = { { client, POLLIN, 0 }, { origin, POLLIN, 0 } };
        while (!m_stop && ::poll(fds, 2, 5000) > 0) {
            bool closed = false;
            for (int i = 0; i < 2; ++i) {
                // POLLHUP counts too, so a closed peer is read as 0 bytes and ends the relay.
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                ssize_t n = ::recv(fds[i].fd, buf, sizeof buf, 0);
                if (n <= 0 || ::send(fds[1 - i].fd, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
                    closed = true;
            }
            if (closed)
                break;
        }
        ::close(origin);
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<std::string> m_requests;
};

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    // Keeps whether the variable existed and its old value, so the destructor can restore it or
    // unset it.
    ScopedEnv(const char* name, const std::string& value)
        : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; callers pass string literals.
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

} // namespace

// Bodies as HTTP/1.1 servers send them: chunked, ended by the connection's
// close, or with a content coding the client did not ask for.
TEST(HttpDownload, BodiesAsServersSendThem)
{
    const std::string body = PatternBytes(70000);
    struct Case {
        const char* what;
        std::string reply;
        DownloadError failure;
    };
    const Case cases[] = {
        { "chunked", Reply("200 OK", "Transfer-Encoding: chunked\r\n", Chunked(body, 3000, true), false),
            DownloadError::kNone },
        { "ended by the close", Reply("200 OK", "", body, false), DownloadError::kNone },
        { "gzip although identity was asked for", Reply("200 OK", "Content-Encoding: gzip\r\n", Gzipped(body)),
            DownloadError::kNone },
        { "gzip, chunked",
            Reply("200 OK", "Content-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
                Chunked(Gzipped(body), 1000, true), false),
            DownloadError::kNone },
        { "a coding the client cannot read", Reply("200 OK", "Content-Encoding: br\r\n", "\x0b\x02\x80"),
            DownloadError::kRefusedAnswer },
        { "gzip that does not decode", Reply("200 OK", "Content-Encoding: gzip\r\n", Gzipped(body).substr(0, 500)),
            DownloadError::kRefusedAnswer },
        // Cut before its last chunk, it is no whole body however often it comes.
        { "chunked without its end",
            Reply("200 OK", "Transfer-Encoding: chunked\r\n", Chunked(body, 3000, false), false),
            DownloadError::kStalled },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        RawHttpServer server([&](const std::string&, int) { return c.reply; });
        CHttpDownload d;
        // A pause that does nothing, so the stalled case retries without waiting.
        d.SetPause([](int) {});
        DownloadResult result = d.Download(server.Base() + "/f.bin", dir / "f.bin");
        EXPECT_EQ(result.Error(), c.failure);
        if (c.failure == DownloadError::kNone)
            EXPECT_EQ(ReadFile(dir / "f.bin"), body);
        else
            EXPECT_FALSE(std::filesystem::exists(dir / "f.bin"));
        // Every case asks for identity, even those whose server sends gzip unasked.
        EXPECT_EQ(RequestHeader(server.Requests().at(0), "Accept-Encoding"), "identity");
    }
}

// nginx as it is configured in the wild: a redirect built from the Host
// header, bodies without a length, gzip_static always, and a proxy between.
TEST(HttpDownloadNginx, ServersAsTheySpeak)
{
    TempDir www;
    std::string body;
    // Lines of text are added until the body reaches 300000 bytes.
    for (int i = 0; body.size() < 300000; ++i)
        body += "line " + std::to_string(i) + " of the update\n";
    WriteFile(www / "files/big.bin", body);
    // The compressed copy beside the file is what gzip_static always serves under /gz/.
    WriteFile(www / "files/big.bin.gz", Gzipped(body));
    const std::string files = www / "files/";
    // sub_filter drops the length: chunked, or with chunking off, ended by the close.
    const std::string unlengthed = "sub_filter 'never-there' 'x'; sub_filter_types *; ";
    // /moved/ redirects with the Host header the client sent, so that header must carry the port
    // for the redirect to reach this server again.
    NginxServer nginx(www.Path(),
        "    location /moved/ { return 301 http://$http_host/files/big.bin; }\n"
        "    location /chunked/ { alias "
            + files + "; " + unlengthed
            + "}\n"
              "    location /closed/ { alias "
            + files + "; " + unlengthed
            + "chunked_transfer_encoding off; }\n"
              "    location /gz/ { alias "
            + files + "; gzip_static always; }\n");
    // A missing or failing nginx skips the test rather than failing it.
    if (!nginx.Ready())
        GTEST_SKIP() << "nginx did not start: " << nginx.ErrorLog();
    for (const char* path : { "/moved/big.bin", "/chunked/big.bin", "/closed/big.bin", "/gz/big.bin" }) {
        SCOPED_TRACE(path);
        TempDir dir;
        CHttpDownload d;
        DownloadResult result = d.Download(nginx.Base() + path, dir / "f.bin");
        // The error code is printed as a number if the download failed.
        EXPECT_TRUE(result) << static_cast<int>(result.Error());
        EXPECT_EQ(ReadFile(dir / "f.bin"), body);
    }

    ForwardingProxy proxy;
    // http_proxy points at the proxy for the rest of the test; each block below sets no_proxy its
    // own way.
    ScopedEnv httpProxy("http_proxy", proxy.Address());
    {
        SCOPED_TRACE("through the proxy");
        // An empty no_proxy lets the loopback address go through the proxy.
        ScopedEnv noProxy("no_proxy", "");
        TempDir dir;
        CHttpDownload d;
        ASSERT_TRUE(d.Download(nginx.Base() + "/files/big.bin", dir / "f.bin"));
        EXPECT_EQ(ReadFile(dir / "f.bin"), body);
        ASSERT_EQ(proxy.Requests().size(), 1u);
        // rfind at position 0 returning 0 is a starts-with test: the request line must carry the
        // full absolute URL.
        EXPECT_EQ(proxy.Requests()[0].rfind("GET " + nginx.Base() + "/files/big.bin HTTP/1.1\r\n", 0), 0u)
            << proxy.Requests()[0];
    }
    {
        SCOPED_TRACE("no_proxy names the host");
        // With the host listed the download goes direct, so the proxy's count stays at the one
        // request from before.
        ScopedEnv noProxy("no_proxy", "localhost,127.0.0.1");
        TempDir dir;
        CHttpDownload d;
        ASSERT_TRUE(d.Download(nginx.Base() + "/files/big.bin", dir / "f.bin"));
        EXPECT_EQ(proxy.Requests().size(), 1u) << "the proxy was asked";
    }
}

// https goes through the system's TLS and its certificate store: a server
// whose certificate the system does not trust is refused.
TEST(HttpDownloadNginx, HttpsWithAnUntrustedCertificateIsRefused)
{
    // Skips when the openssl command is not on the path.
    if (::system("command -v openssl >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl is not installed";
    TempDir www, keys;
    WriteFile(www / "f.bin", "secret payload");
    ASSERT_EQ(::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout '"
                  + keys / "k.pem" + "' -out '" + keys / "c.pem" + "' >/dev/null 2>&1")
                           .c_str()),
        0);
    // A TLS listener beside nginx's plain one, on a port of its own.
    int port = 0;
    {
        // Binding port 0 lets the kernel pick a free port; its number is read and the socket
        // closed so nginx can listen on it.
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::close(s);
    }
    NginxServer tls(www.Path(),
        "    listen 127.0.0.1:" + std::to_string(port) + " ssl;\n    ssl_certificate " + keys / "c.pem"
            + ";\n    ssl_certificate_key " + keys / "k.pem" + ";\n");
    if (!tls.Ready())
        GTEST_SKIP() << "nginx did not start with TLS: " << tls.ErrorLog();
    TempDir dir;
    CHttpDownload d;
    DownloadResult result = d.Download("https://127.0.0.1:" + std::to_string(port) + "/f.bin", dir / "f.bin");
    // The refused certificate shows as a network error, and no file is written.
    EXPECT_EQ(result.Error(), DownloadError::kNetwork);
    EXPECT_FALSE(std::filesystem::exists(dir / "f.bin"));
}
