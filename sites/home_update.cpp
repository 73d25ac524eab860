// SPDX-License-Identifier: GPL-3.0-or-later
#include "home_update.h"

#include "updater/update_signature.h"

#include <atomic>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

// Serves the home site's update service from settings fixed before it starts:
// ParseUpdateSiteOption fills the one static CUpdateSiteOptions, and the handlers that
// InstallUpdateSite registers read it on every request. The archive is read from disk again for
// each request and streamed in chunks of at most 64 KiB. A configured cut stops one whole-file GET
// per run, so the client has to resume with Range. Atomic counters record whole and ranged GETs
// and whether a cut really happened, and RearmUpdateSite resets them and allows the next cut.
const char kUpdateSiteUsage[]
    = "  --update-offer             the update query offers a newer version\n"
      "  --update-archive FILE      served as "
      "/update/farewise.zip"
      " with Range and Last-Modified\n"
      "  --update-key FILE          signing key (hex) for the archive's .sig; a new pair is made\n"
      "                             when FILE is missing (public half in FILE.pub)\n"
      "  --update-cut BYTES         the first whole-archive transfer stops after BYTES\n"
      "  --update-redirect          the archive's address redirects to "
      "/update/files/farewise.zip"
      "\n"
      "  --update-url ADDRESS       the query offers ADDRESS instead of the archive's own\n";

namespace {

// g_cutDone is set as soon as a transfer is chosen to be cut; g_cutMade is set only when the
// provider reaches the cut offset, so a client that leaves earlier keeps it false.
std::atomic<bool> g_cutDone { false };
std::atomic<bool> g_cutMade { false };
// Only GET requests are counted; requests of any other method leave both counts unchanged.
std::atomic<int> g_whole { 0 };
std::atomic<int> g_ranged { 0 };

// A file that cannot be opened comes back as an empty string, with no error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string HttpDate(time_t t)
{
    char text[64];
    std::tm tm {};
    gmtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

// If the path does not exist, a new pair is made: the secret hex goes to the path with mode 0600
// and the public half goes to path.pub, and only the secret file's stream decides failure. An
// existing file, once trailing whitespace is removed, must hold exactly 128 characters; its digits
// are not checked.
bool LoadOrMakeKey(const std::string& path, std::string* secretHex, std::string* error)
{
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0) {
        std::string pub;
        MakeSigningKeyPair(&pub, secretHex);
        std::ofstream secret(path, std::ios::trunc);
        ::chmod(path.c_str(), 0600);
        secret << *secretHex << "\n";
        std::ofstream(path + ".pub", std::ios::trunc) << pub << "\n";
        if (!secret) {
            *error = "--update-key: cannot write " + path;
            return false;
        }
        return true;
    }
    std::string text = ReadAll(path);
    size_t end = text.find_last_not_of(" \t\r\n");
    *secretHex = end == std::string::npos ? "" : text.substr(0, end + 1);
    if (secretHex->size() != 128) {
        *error = "--update-key: " + path + " holds no signing key";
        return false;
    }
    return true;
}

// Every range starts inside the file and ends inside it (an open end, or a
// suffix, is fine); anything else is answered with 416.
bool RangesSatisfiable(const httplib::Ranges& ranges, size_t size)
{
    // A missing bound is -1. For size 100: "bytes=-20" (-1,20) passes, "bytes=-0" (-1,0) fails,
    // "bytes=100-" (100,-1) fails because first is not below 100, and "bytes=10-5" fails.
    const auto length = static_cast<ssize_t>(size);
    for (const auto& [first, last] : ranges) {
        if (first == -1 ? last <= 0 : (first >= length || (last != -1 && (last < first || last >= length))))
            return false;
    }
    return true;
}

void ServeArchive(const httplib::Request& req, httplib::Response& res, const SiteContext& context)
{
    const CUpdateSiteOptions& o = UpdateSiteOptions();
    struct stat st { };
    if (o.m_strArchive.empty() || ::stat(o.m_strArchive.c_str(), &st) != 0) {
        context.SendNotFound(res);
        return;
    }
    // The shared pointer keeps the bytes alive for the provider lambda, which runs after this
    // handler has returned.
    auto bytes = std::make_shared<std::string>(ReadAll(o.m_strArchive));
    res.set_header("Last-Modified", HttpDate(st.st_mtime));
    if (req.method == "GET")
        ++(req.ranges.empty() ? g_whole : g_ranged);
    if (!RangesSatisfiable(req.ranges, bytes->size())) {
        // The server library would answer a range past the end with a 206 of a
        // negative length; a client must learn that its partial file is stale.
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(bytes->size()));
        return;
    }
    // One interrupted transfer per run: the client must resume with Range.
    const bool cut = req.method == "GET" && req.ranges.empty() && o.m_nCutAt >= 0 && !g_cutDone.exchange(true);
    const size_t cutAt = static_cast<size_t>(o.m_nCutAt);
    res.set_content_provider(
        bytes->size(), "application/zip", [bytes, cut, cutAt](size_t offset, size_t length, httplib::DataSink& sink) {
            // Returning false ends the transfer. With a cut of 0, the very first call already
            // stops it.
            if (cut && offset >= cutAt) {
                g_cutMade = true;
                return false;
            }
            size_t n = std::min(length, size_t { 65536 });
            // The chunk is trimmed so that it ends exactly at cutAt, and the next call then starts
            // at cutAt and stops.
            if (cut)
                n = std::min(n, cutAt - offset);
            sink.write(bytes->data() + offset, n);
            return true;
        });
}

void ServeSignature(httplib::Response& res, const SiteContext& context)
{
    const CUpdateSiteOptions& o = UpdateSiteOptions();
    // The signature is made from the current archive on every request; with no key, or an empty
    // result from SignFile, the answer is 404.
    std::string signature = o.m_strSecretKeyHex.empty() ? "" : SignFile(o.m_strArchive, o.m_strSecretKeyHex);
    if (signature.empty()) {
        context.SendNotFound(res);
        return;
    }
    context.SendReply(res, signature + "\n", "text/plain");
}

} // namespace

CUpdateSiteCounts UpdateSiteCounts()
{
    CUpdateSiteCounts c;
    c.m_nWhole = g_whole;
    c.m_nRanged = g_ranged;
    c.m_bCut = g_cutMade;
    return c;
}

void RearmUpdateSite()
{
    g_whole = 0;
    g_ranged = 0;
    g_cutDone = false;
    g_cutMade = false;
}

CUpdateSiteOptions& UpdateSiteOptions()
{
    static CUpdateSiteOptions options;
    return options;
}

// A flag takes one word. The four valued options also take the next word, which must not be empty.
// Any other word is reported as unknown.
bool ParseUpdateSiteOption(const std::vector<std::string>& args, size_t* i, std::string* error)
{
    const std::string& option = args[*i];
    CUpdateSiteOptions& o = UpdateSiteOptions();
    if (option == "--update-offer") {
        o.m_bOffer = true;
        return true;
    }
    if (option == "--update-redirect") {
        o.m_bRedirect = true;
        return true;
    }
    if (option != "--update-archive" && option != "--update-key" && option != "--update-cut"
        && option != "--update-url") {
        *error = "unknown option '" + option + "'";
        return false;
    }
    if (*i + 1 >= args.size() || args[*i + 1].empty()) {
        *error = "option " + option + " needs a value";
        return false;
    }
    const std::string& value = args[++*i];
    if (option == "--update-archive") {
        o.m_strArchive = value;
        return true;
    }
    if (option == "--update-key")
        return LoadOrMakeKey(value, &o.m_strSecretKeyHex, error);
    if (option == "--update-url") {
        o.m_strOfferUrl = value;
        return true;
    }
    // Only --update-cut reaches this point. Allowing at most 12 decimal digits keeps std::stoll
    // clear of overflow.
    if (value.find_first_not_of("0123456789") != std::string::npos || value.size() > 12) {
        *error = "--update-cut wants a byte count, got '" + value + "'";
        return false;
    }
    o.m_nCutAt = std::stoll(value);
    return true;
}

void InstallUpdateSite(httplib::Server& server, const SiteContext& context)
{
    // The query: "up=true" and the archive's address on lines of their own.
    server.Get(kUpdateQueryPath, [&context](const httplib::Request&, httplib::Response& res) {
        const CUpdateSiteOptions& o = UpdateSiteOptions();
        // By default the home site's address is joined to the archive path; --update-url replaces
        // the whole address as given. With the offer on, the reply is
        // "up=true\r\nupurl=ADDRESS;\r\n".
        std::string address = o.m_strOfferUrl.empty() ? context.m_strHomeSite + kUpdateArchivePath : o.m_strOfferUrl;
        std::string reply = o.m_bOffer ? "up=true\r\nupurl=" + address + ";\r\n" : std::string("up=false\r\n");
        context.SendReply(res, reply, "text/plain");
    });
    server.Get(kUpdateDownloadPagePath, [&context](const httplib::Request&, httplib::Response& res) {
        context.SendGbkPage(res,
            "<!DOCTYPE html>\n<html><head><meta http-equiv=\"Content-Type\" "
            "content=\"text/html; charset=GBK\"><title>云翼宝下载</title></head><body>"
            "<h1>云翼宝下载</h1><p><a href=\""
                + std::string(kUpdateArchivePath) + "\">下载最新版本</a></p></body></html>\n");
    });
    server.Get(kUpdateArchivePath, [&context](const httplib::Request& req, httplib::Response& res) {
        // The relative target resolves against /update/ to kUpdateMovedArchivePath, whose handler
        // always serves the archive, so the redirect is followed only once.
        if (UpdateSiteOptions().m_bRedirect)
            res.set_redirect("files/farewise.zip");
        else
            ServeArchive(req, res, context);
    });
    server.Get(kUpdateMovedArchivePath,
        [&context](const httplib::Request& req, httplib::Response& res) { ServeArchive(req, res, context); });
    // Each of the two archive addresses has its own ".sig" path, and both serve the same
    // signature.
    for (const char* path : { "/update/farewise.zip.sig", "/update/files/farewise.zip.sig" })
        server.Get(path, [&context](const httplib::Request&, httplib::Response& res) { ServeSignature(res, context); });
}
