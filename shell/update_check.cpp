// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_check.h"

#include "platform/text_ops.h"

#include <curl/curl.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

const char kVersionText[] = "frws-v2.00b";
// A file name on disk, so UTF-8 like every name the system shows, not GBK.
const char kUpdaterFileName[] = u8"云翼宝更新程序";
const char kCompanionFileName[] = "kelvo";
const char kPackagedUpdateText[]
    = u8"这份云翼宝由系统的软件包管理器安装，更新也由它提供：请用软件包管理器升级 farewise。";

UpdateOffer ParseUpdateReply(const std::vector<std::string>& lines)
{
    UpdateOffer offer;
    bool up = false;
    // Each line is taken by copy, so the replacements below leave the caller's lines unchanged.
    for (std::string line : lines) {
        if (txt::Find(line, "up=true") >= 0)
            up = true;
        if (txt::Find(line, "upurl=") >= 0) {
            txt::Replace(line, "upurl=", "");
            txt::Replace(line, ";", "");
            offer.strUrl = line;
        }
    }
    // An "up=true" with no "upurl=" line, or an address with no "up=true", offers nothing.
    offer.bNewVersion = up && !offer.strUrl.empty();
    return offer;
}

namespace {
// The answer is a few short lines ("up=true", "upurl=..."); a home site that
// sends more is not answering this question.
constexpr size_t kMaxUpdateReplyBytes = 64 * 1024;

// libcurl's write callback. Returning fewer bytes than handed in makes curl_easy_perform fail, so
// an oversized reply ends with rc other than CURLE_OK and no offer. Checking before appending
// keeps body within kMaxUpdateReplyBytes.
size_t Collect(char* data, size_t size, size_t count, void* target)
{
    auto* body = static_cast<std::string*>(target);
    if (body->size() + size * count > kMaxUpdateReplyBytes)
        return 0; // ends the transfer: no offer
    body->append(data, size * count);
    return size * count;
}

// Called at least about once a second while the transfer runs; non-zero ends it.
int CheckAbandoned(void* abandon, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const std::atomic<bool>*>(abandon)->load() ? 1 : 0;
}
} // namespace

UpdateOffer QueryUpdate(const std::string& homeSite, long timeoutMs, const std::atomic<bool>* abandon)
{
    // An abandon set before the call skips even the curl setup.
    if (abandon != nullptr && *abandon)
        return {};
    // curl_global_init must run once before any easy handle is made, and it is not thread-safe;
    // call_once runs it on the first query from any thread.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* curl = curl_easy_init();
    if (curl == nullptr)
        return {};
    std::string body;
    const std::string url = homeSite + "/update/?name=frws&rev=" + kVersionText;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Farewise");
    // Without signals for its timeouts, libcurl can run on a worker thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 10000L);
    // Connecting is limited to 10 s; the whole transfer, redirects included, is limited to
    // timeoutMs.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    if (abandon != nullptr) {
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, CheckAbandoned);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(abandon));
        // libcurl calls the progress callback only while NOPROGRESS is cleared. Without this, the
        // abandon flag would not be read during the transfer.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    }
    CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK)
        return {};
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits on LF and drops a trailing CR. For example, "up=true\r\nupurl=a;\n" gives {"up=true",
    // "upurl=a;"}; a final LF adds no empty line because start then equals body.size().
    while (start < body.size()) {
        size_t lf = body.find('\n', start);
        std::string line = body.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        start = lf == std::string::npos ? body.size() : lf + 1;
    }
    return ParseUpdateReply(lines);
}

// The same ec is reused for every call, and each rename overwrites what the preceding remove left
// in it. A block is entered only when exists found its file, so ok reflects the two renames.
bool PrepareUpdaterFiles(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    bool ok = true;
    const fs::path delivered = fs::path(folder) / "Update.new";
    const fs::path update = fs::path(folder) / "Update";
    const fs::path started = fs::path(folder) / kUpdaterFileName;
    // Both steps run in one call, so a delivered Update.new ends under kUpdaterFileName:
    // Update.new becomes Update, and Update becomes the started name.
    if (fs::exists(delivered, ec)) {
        fs::remove(update, ec);
        fs::rename(delivered, update, ec);
        ok = ok && !ec;
    }
    if (fs::exists(update, ec)) {
        fs::remove(started, ec);
        fs::rename(update, started, ec);
        ok = ok && !ec;
    }
    return ok;
}

UpdateCheck CUpdateChecker::CheckForUpdate(const std::string& homeSite)
{
    // m_checking holds across the whole network query, so two checks run one after the other.
    // m_lock covers only the address, so UpdateUrl waits just for the short sections, not for the
    // query.
    std::lock_guard<std::mutex> checking(m_checking);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Cleared before the query, so a reader during it gets "" rather than an earlier check's
        // address.
        m_strUpdateUrl.clear();
    }
    UpdateOffer offer = QueryUpdate(homeSite, 15000, &m_bAbandoned);
    std::lock_guard<std::mutex> guard(m_lock);
    m_strUpdateUrl = offer.bNewVersion ? offer.strUrl : "";
    return offer.bNewVersion ? UpdateCheck::kNewVersionOffered : UpdateCheck::kNothingOffered;
}

std::string CUpdateChecker::UpdateUrl() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_strUpdateUrl;
}
