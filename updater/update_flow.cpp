// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_flow.h"

#include "platform/gbk.h"
#include "platform/settings.h"
#include "platform/text_ops.h"
#include "update_signature.h"
#include "zip_extract.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const char kCaption[] = "提示";
const char kConnecting[] = "链接服务器，请等待...";
const char kRefusal[] = "非常抱歉，本程序不能单独运行。\n\n您可点击\"云翼宝\"工具栏的\"在线升级\"按钮尝试升级。\n\n或去"
                        "游云网站上下载新版本。"
                        "\n\n按\"确认\"去官网下载，按\"取消\"退出本次升级。";
const char kFailure[]
    = "非常抱歉，可能因为网络原因，本次升级失败。\n\n您可点击\"云翼宝\"工具栏的\"在线升级\"按钮再次尝试升级。"
      "\n\n或去游云网站上下载新版本。\n\n按\"确认\"去官网下载，按\"取消\"退出本次升级。";

std::string DownloadPage() { return Setting("home_site") + "/update/download.php"; }

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

CUpdateFlow::CUpdateFlow(CUpdateUi& ui, const std::string& exeFolder)
    : m_ui(ui)
    , m_strFolder(exeFolder)
{
    if (m_strFolder.empty() || m_strFolder.back() != '/')
        m_strFolder += '/';
}

std::string CUpdateFlow::ArgumentFromCommandLine(const std::vector<std::string>& words)
{
    std::string line;
    for (const auto& w : words)
        line += (line.empty() ? "" : " ") + w;
    size_t http = line.find("http");
    return http == std::string::npos ? line : line.substr(http);
}

bool CUpdateFlow::HostInDomain(const std::string& address, const std::string& domain)
{
    std::string host, object;
    int port = 0;
    if (domain.empty())
        return false;
    if (!CHttpDownload::ParseUrl(address, &host, &object, &port)
        && !CHttpDownload::ParseUrl("http://" + address, &host, &object, &port))
        return false;
    host = LowerAscii(host);
    std::string d = LowerAscii(domain);
    return host == d
        || (host.size() > d.size() && host.compare(host.size() - d.size(), d.size(), d) == 0
            && host[host.size() - d.size() - 1] == '.');
}

CUpdateFlow::Next CUpdateFlow::Start(const std::string& argument)
{
    m_bStart = false;
    m_ui.SetStatusText(Utf8FromGbk(kConnecting));
    if (argument.empty()) {
        if (m_ui.AskOkCancel(Utf8FromGbk(kRefusal), Utf8FromGbk(kCaption)))
            m_ui.OpenUrl(DownloadPage());
        m_ui.CloseWindow();
        return kRefused;
    }
    m_strSource = argument;
    SockStartup();
    m_ui.SetProgress(0);
    // The address must name the home site's own host, not merely mention its domain.
    if (HostInDomain(argument, Setting("home_site_domain"))) {
        m_bStart = true;
        return kDownload;
    }
    return argument.find("http") == std::string::npos ? kExtractLocal : kWait;
}

void CUpdateFlow::DownloadThread()
{
    std::string archive = m_strFolder + ArchiveName();
    if (DownloadFile(m_strSource, archive) && VerifyArchive(m_strSource, archive)) {
        ExtractAndRestart(archive);
        return;
    }
    Fail();
}

void CUpdateFlow::Fail()
{
    if (m_ui.AskOkCancel(Utf8FromGbk(kFailure), Utf8FromGbk(kCaption)))
        m_ui.OpenUrl(DownloadPage());
    m_ui.CloseWindow();
}

bool CUpdateFlow::DownloadFile(const std::string& address, const std::string& path)
{
    m_download.SetNotify([this](const DownloadProgress& p) { OnProgress(&p); }, true);
    int64_t size = 0;
    time_t modified = 0;
    if (!m_download.QueryInfo(address, &size, &modified))
        return false;
    if (m_download.Download(address, path) == CHttpDownload::kFailed)
        return false;
    m_ui.SetProgress(100);
    return true;
}

bool CUpdateFlow::VerifyArchive(const std::string& address, const std::string& path)
{
    std::string sigPath = path + ".sig";
    CHttpDownload fetch;
    if (fetch.Download(txt::Trim(address) + ".sig", sigPath) == CHttpDownload::kFailed)
        return false;
    std::ifstream in(sigPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return VerifyFileSignature(path, text.str(), Setting("update.public_key"));
}

void CUpdateFlow::ExtractAndRestart(const std::string& path)
{
    if (ZipArchive* zip = ZipOpen(path)) {
        ZipSetBaseDir(zip, m_strFolder);
        ZipEntry count;
        if (ZipGetItem(zip, -1, &count) == kZipOk) {
            for (int i = 0; i < count.index; ++i) {
                ZipEntry entry;
                if (ZipGetItem(zip, i, &entry) == kZipOk)
                    ZipExtractItem(zip, i, entry.name);
            }
        }
        ZipClose(zip);
    }
    m_ui.StartProgram(m_strFolder + MainProgramName());
    m_ui.CloseWindow();
}

void CUpdateFlow::OnProgress(const DownloadProgress* progress)
{
    if (progress == nullptr)
        return;
    char text[128];
    std::snprintf(text, sizeof text, "已经下载%lld字节/共%lld字节", static_cast<long long>(progress->done),
        static_cast<long long>(progress->total));
    m_ui.SetStatusText(Utf8FromGbk(text));
    // 64-bit arithmetic: done * 100 outgrows an int from about 21 MB on.
    m_ui.SetProgress(progress->total > 0 ? static_cast<int>(progress->done * 100 / progress->total) : 0);
}
