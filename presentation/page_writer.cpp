// SPDX-License-Identifier: GPL-3.0-or-later
#include "page_writer.h"

#include "platform/file_io.h"
#include "platform/gbk.h"

#include <iostream>
#include <mutex>
#include <set>
#include <utility>

namespace {

std::mutex g_warningLock;
PageWarningHandler g_warningHandler;
// The failures already reported, by page: a search rewrites its pages after
// every site, and a page that cannot be written fails each time alike.
std::set<std::pair<std::string, std::string>> g_reported;

// True the first time this page fails with this message; a page that was
// written since may fail and be reported anew.
bool FirstFailure(const std::string& path, const std::string& message)
{
    std::lock_guard<std::mutex> guard(g_warningLock);
    return g_reported.emplace(path, message).second;
}

void Written(const std::string& path)
{
    std::lock_guard<std::mutex> guard(g_warningLock);
    for (auto it = g_reported.lower_bound({ path, std::string() }); it != g_reported.end() && it->first == path;)
        it = g_reported.erase(it);
}

// The message names the page in the user's terms; the writer's own message
// ends with the system's reason after the file name.
Status PageWriteFailure(const std::string& path, const Status& status)
{
    const std::string& text = status.Message();
    const size_t colon = text.rfind(": ");
    const std::string reason = colon == std::string::npos ? text : text.substr(colon + 2);
    return Status(status.Code(), "写入文件 " + GbkFromUtf8(path) + " 时出错: " + reason);
}

} // namespace

Status WriteResultPage(const std::string& path, std::initializer_list<std::string_view> parts)
{
    // Through a temporary file renamed over the page: the window may show the
    // page while it is rewritten, and a full disk keeps the last good page.
    CAtomicFile file(path);
    Status status = file.Open();
    // A full disk is a write that failed, not a folder that cannot take the page.
    if (!status && status.Code() != StatusCode::NoSpace)
        return status;
    for (auto part = parts.begin(); status && part != parts.end(); ++part)
        status = file.Write(Utf8FromGbk(*part));
    if (status)
        status = file.Commit();
    if (status) {
        Written(path);
        return status;
    }
    Status failure = PageWriteFailure(path, status);
    if (FirstFailure(path, failure.Message()))
        ReportPageWarning(failure.Message());
    return failure;
}

void ForgetPageWarnings()
{
    std::lock_guard<std::mutex> guard(g_warningLock);
    g_reported.clear();
}

void SetPageWarningHandler(PageWarningHandler handler)
{
    std::lock_guard<std::mutex> guard(g_warningLock);
    g_warningHandler = std::move(handler);
}

void ReportPageWarning(const std::string& text)
{
    PageWarningHandler handler;
    {
        std::lock_guard<std::mutex> guard(g_warningLock);
        handler = g_warningHandler;
    }
    if (handler)
        handler(text);
    else
        std::cerr << "Warning: " << Utf8FromGbk(text) << "\n";
}
