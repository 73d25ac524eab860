// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers of the updater tests: scratch folders, a scripted HTTP server on
// loopback whose replies are raw bytes (so a test can cut a body, drop a
// header or redirect for ever), and archives written with minizip's writer.
#pragma once
#include <minizip/zip.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace testing_support {

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "farewise-upd-XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        // Read-only files and folders left by a test must not stop the clean-up.
        for (auto it = std::filesystem::recursive_directory_iterator(m_path, ec);
             it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            std::filesystem::permissions(
                it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Bytes that do not compress, so an archive holding them keeps their size.
inline std::string PatternBytes(size_t n, uint32_t seed = 7)
{
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x >> 24);
    }
    return s;
}

// The value of a header in a request ("" when missing).
inline std::string RequestHeader(const std::string& request, const std::string& name)
{
    std::string key = "\r\n" + name + ": ";
    size_t at = request.find(key);
    if (at == std::string::npos)
        return "";
    at += key.size();
    return request.substr(at, request.find("\r\n", at) - at);
}

inline std::string RequestPath(const std::string& request)
{
    size_t a = request.find(' ');
    size_t b = request.find(' ', a + 1);
    return request.substr(a + 1, b - a - 1);
}

// One connection at a time: reads the request head, asks the handler for the
// raw reply bytes, sends them and closes.
class RawHttpServer {
public:
    using Handler = std::function<std::string(const std::string& request, int index)>;

    // address: the loopback address to listen on (127.0.0.2 stands for another host).
    explicit RawHttpServer(Handler handler, std::string address = "127.0.0.1")
        : m_handler(std::move(handler))
        , m_strAddress(std::move(address))
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, m_strAddress.c_str(), &a.sin_addr);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_listen, 16);
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~RawHttpServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int Port() const { return m_port; }
    // After each reply the connection stays open until the client closes it
    // (or the server ends): a transfer that stalls mid-body.
    void HoldOpen() { m_bHold = true; }
    // Replies go out `bytes` at a time, one piece every `ms`: the body only, or
    // the head as well.
    void Trickle(size_t bytes, int ms, bool headToo)
    {
        m_nTrickleBytes = bytes;
        m_nTrickleMs = ms;
        m_bTrickleHead = headToo;
    }
    std::string Base() const { return "http://" + m_strAddress + ":" + std::to_string(m_port); }
    // Connections the client closed while the server held them open.
    int ClosedByClient() const { return m_nClosedByClient; }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> g(m_lock);
        return m_requests;
    }

private:
    void Serve()
    {
        while (!m_stop) {
            pollfd p { m_listen, POLLIN, 0 };
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int c = ::accept(m_listen, nullptr, nullptr);
            if (c < 0)
                continue;
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                request.append(buf, static_cast<size_t>(n));
            }
            int index;
            {
                std::lock_guard<std::mutex> g(m_lock);
                index = static_cast<int>(m_requests.size());
                m_requests.push_back(request);
            }
            std::string reply = m_handler(request, index);
            size_t sent = 0;
            size_t head = reply.find("\r\n\r\n");
            size_t slowFrom = m_nTrickleBytes == 0            ? reply.size()
                : m_bTrickleHead || head == std::string::npos ? 0
                                                              : head + 4;
            while (sent < reply.size() && !m_stop) {
                size_t piece
                    = sent < slowFrom ? slowFrom - sent : std::min(m_nTrickleBytes.load(), reply.size() - sent);
                ssize_t n = ::send(c, reply.data() + sent, piece, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
                if (sent > slowFrom)
                    std::this_thread::sleep_for(std::chrono::milliseconds(m_nTrickleMs.load()));
            }
            while (m_bHold && !m_stop) {
                pollfd held { c, POLLIN, 0 };
                if (::poll(&held, 1, 50) > 0 && ::recv(c, buf, sizeof buf, 0) <= 0) {
                    ++m_nClosedByClient;
                    break;
                }
            }
            ::shutdown(c, SHUT_WR);
            ::close(c);
        }
    }

    Handler m_handler;
    std::string m_strAddress;
    std::atomic<size_t> m_nTrickleBytes { 0 };
    std::atomic<int> m_nTrickleMs { 0 };
    std::atomic<bool> m_bTrickleHead { false };
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<bool> m_bHold { false };
    std::atomic<int> m_nClosedByClient { 0 };
    std::mutex m_lock;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// "HTTP/1.1 <status>" with the headers and body given; Content-Length is added
// unless withLength is false.
inline std::string Reply(
    const std::string& status, const std::string& headers, const std::string& body, bool withLength = true)
{
    std::string r = "HTTP/1.1 " + status + "\r\n" + headers;
    if (withLength)
        r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "Connection: close\r\n\r\n" + body;
}

// A file's reply to HEAD (the head alone), and to GET its first `cut` bytes:
// with HoldOpen, a download that stalls mid-body.
inline std::string StallingReply(const std::string& request, const std::string& body, size_t cut)
{
    std::string reply = Reply("200 OK", "Last-Modified: Wed, 15 Jul 2009 12:34:56 GMT\r\n", body);
    return request.compare(0, 4, "HEAD") == 0 ? reply.substr(0, reply.size() - body.size()) : reply.substr(0, cut);
}

// An entry of an archive written by ZipWrite.
struct ZipSpec {
    ZipSpec(std::string n = "", std::string d = "")
        : name(std::move(n))
        , data(std::move(d))
    {
    }
    std::string name;
    std::string data;
    unsigned host = 3; // upper byte of "version made by"
    unsigned long external = 0644u << 16;
    tm_zip date { 0, 0, 12, 1, 0, 2010 }; // 2010-01-01 12:00:00 local
    std::string localExtra;
    bool wrongCrc = false; // stored raw with a CRC that does not match
    // When set: `data` is written raw as deflated bytes, and the headers declare
    // this uncompressed size (and the CRC of nothing in particular).
    int64_t declaredSize = -1;
    uint32_t declaredCrc = 0x12345678; // the CRC a raw entry declares
    bool zip64 = false; // zip64 headers even for small sizes
    bool utf8Flag = false; // general purpose bit 11: the name is UTF-8
};

inline bool ZipWrite(const std::string& path, const std::vector<ZipSpec>& entries)
{
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    if (z == nullptr)
        return false;
    for (const auto& e : entries) {
        zip_fileinfo info {};
        info.tmz_date = e.date;
        info.external_fa = e.external;
        bool declared = e.declaredSize >= 0;
        int raw = e.wrongCrc || declared ? 1 : 0;
        int method = e.wrongCrc ? 0 : Z_DEFLATED;
        if (zipOpenNewFileInZip4_64(z, e.name.c_str(), &info, e.localExtra.data(),
                static_cast<uInt>(e.localExtra.size()), nullptr, 0, nullptr, method, 6, raw, -MAX_WBITS, 8,
                Z_DEFAULT_STRATEGY, nullptr, 0, (e.host << 8) | 20, e.utf8Flag ? 0x800 : 0, e.zip64 ? 1 : 0)
            != ZIP_OK)
            return false;
        zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size()));
        if (declared)
            zipCloseFileInZipRaw64(z, static_cast<ZPOS64_T>(e.declaredSize), e.declaredCrc);
        else if (e.wrongCrc)
            zipCloseFileInZipRaw64(z, e.data.size(), 0x12345678);
        else
            zipCloseFileInZip(z);
    }
    return zipClose(z, nullptr) == ZIP_OK;
}

// Raw deflated bytes of data, as a zip entry holds them.
inline std::string Deflated(const std::string& data)
{
    z_stream zs {};
    deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, data.size()), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// An extended-timestamp ("UT") block with the given flag and times in order.
inline std::string UtBlock(unsigned flags, const std::vector<uint32_t>& times)
{
    std::string b;
    auto put16 = [&](unsigned v) {
        b += char(v & 0xFF);
        b += char((v >> 8) & 0xFF);
    };
    put16(0x5455);
    put16(static_cast<unsigned>(1 + 4 * times.size()));
    b += char(flags);
    for (uint32_t t : times)
        for (int i = 0; i < 4; ++i)
            b += char((t >> (8 * i)) & 0xFF);
    return b;
}

} // namespace testing_support
