// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_flow.h"

#include "platform/gbk.h"
#include "platform/settings.h"
#include "platform/text_ops.h"
#include "platform/update_address.h"
#include "update_apply.h"
#include "update_signature.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

const char kCaption[] = "提示";
const char kConnecting[] = "链接服务器，请等待...";
const char kRefusal[] = "非常抱歉，本程序不能单独运行。\n\n您可点击\"云翼宝\"工具栏的\"在线升级\"按钮尝试升级。\n\n或去"
                        "游云网站上下载新版本。"
                        "\n\n按\"确认\"去官网下载，按\"取消\"退出本次升级。";
const char kFailure[]
    = "非常抱歉，可能因为网络原因，本次升级失败。\n\n您可点击\"云翼宝\"工具栏的\"在线升级\"按钮再次尝试升级。"
      "\n\n或去游云网站上下载新版本。\n\n按\"确认\"去官网下载，按\"取消\"退出本次升级。";
// Every other failure names itself in place of the network: "%s" is the reason.
const char kNamedFailure[] = "非常抱歉，%s，本次升级失败。\n\n您可点击\"云翼宝\"工具栏的\"在线升级\"按钮再次尝试升级。"
                             "\n\n或去游云网站上下载新版本。\n\n按\"确认\"去官网下载，按\"取消\"退出本次升级。";

// The reason of each failure; "%s" stands for the entry, file or address it
// names, and "(%s)" goes when there is none.
const char* Reason(UpdateFailure failure)
{
    switch (failure) {
    case UpdateFailure::kStalled:
        return "下载一再中断而没有进展";
    case UpdateFailure::kMissing:
        return "找不到升级文件(%s)";
    case UpdateFailure::kNotZip:
        return "升级文件不是zip压缩文件(%s)";
    case UpdateFailure::kTruncated:
        return "升级文件不完整(已被截断)";
    case UpdateFailure::kEmpty:
        return "升级文件中没有任何文件";
    case UpdateFailure::kDamagedEntry:
        return "升级文件中的\"%s\"已损坏";
    case UpdateFailure::kSignature:
        return "签名校验失败";
    case UpdateFailure::kTooLarge:
        return "升级文件超出大小限制(%s)";
    case UpdateFailure::kUnsafeEntry:
        return "升级文件中的\"%s\"是链接或指向程序文件夹之外";
    case UpdateFailure::kDuplicateName:
        return "升级文件中有两个\"%s\"";
    case UpdateFailure::kFileFolderClash:
        return "升级文件中的\"%s\"既是文件又是文件夹";
    case UpdateFailure::kWriteFailed:
        return "无法写入\"%s\"";
    case UpdateFailure::kNotHttp:
        return "升级地址不是本程序能下载的http地址(%s)";
    case UpdateFailure::kAnotherHost:
        return "升级地址不在官网上(%s)";
    case UpdateFailure::kBadHeaders:
        return "升级服务器的应答头过长或过慢";
    case UpdateFailure::kDeadline:
        return "下载超过%s分钟仍未完成";
    case UpdateFailure::kTooSlow:
        return "下载速度过慢(60秒内平均每秒不足%s字节)";
    case UpdateFailure::kNoSignature:
        return "升级文件旁没有签名文件(%s)";
    case UpdateFailure::kUnsupportedMethod:
        return "不支持的压缩方式 %s";
    default:
        return "";
    }
}

std::string DownloadPage() { return Setting("home_site") + "/update/download.php"; }

UpdateFailure FromDownload(DownloadError failure)
{
    switch (failure) {
    case DownloadError::kNotFound:
        return UpdateFailure::kMissing;
    case DownloadError::kTooLarge:
        return UpdateFailure::kTooLarge;
    case DownloadError::kStalled:
        return UpdateFailure::kStalled;
    case DownloadError::kFileError:
        return UpdateFailure::kWriteFailed;
    case DownloadError::kBadHeaders:
        return UpdateFailure::kBadHeaders;
    case DownloadError::kAnotherHost:
        return UpdateFailure::kAnotherHost;
    case DownloadError::kDeadline:
        return UpdateFailure::kDeadline;
    case DownloadError::kTooSlow:
        return UpdateFailure::kTooSlow;
    case DownloadError::kNone:
    case DownloadError::kNetwork:
    case DownloadError::kRefusedAnswer:
    case DownloadError::kStopped:
        break;
    }
    return UpdateFailure::kNetwork;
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
    // An address is told by its scheme: a local path may well contain "http".
    size_t from = 0;
    for (size_t i = 0; i < words.size(); ++i)
        if (HasUrlScheme(words[i])) {
            from = i;
            break;
        }
    std::string line;
    for (size_t i = from; i < words.size(); ++i)
        line += (line.empty() ? "" : " ") + words[i];
    return line;
}

std::string CUpdateFlow::FailureText(UpdateFailure failure, const std::string& detail)
{
    if (failure == UpdateFailure::kNetwork)
        return Utf8FromGbk(kFailure);
    // The detail (an archive's entry name, a path) is UTF-8 already; only the
    // texts around it are converted.
    std::string reason = Reason(failure);
    if (size_t optional = reason.find("(%s)"); optional != std::string::npos && detail.empty())
        reason.erase(optional, 4);
    size_t slot = reason.find("%s");
    std::string named = slot == std::string::npos
        ? Utf8FromGbk(reason)
        : Utf8FromGbk(reason.substr(0, slot)) + detail + Utf8FromGbk(reason.substr(slot + 2));
    std::string text = kNamedFailure;
    slot = text.find("%s");
    return Utf8FromGbk(text.substr(0, slot)) + named + Utf8FromGbk(text.substr(slot + 2));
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
    m_ui.SetProgress(0);
    if (!HasUrlScheme(txt::Trim(argument)))
        return kExtractLocal;
    // The address must name the home site's own host, not merely mention its
    // domain. Nothing is fetched from another host, nor over a scheme this
    // client does not speak; waiting would only leave the user looking at "0%".
    switch (CheckUpdateAddress(argument, Setting("home_site_domain"))) {
    case UpdateAddress::kUsable:
        m_bStart = true;
        return kDownload;
    case UpdateAddress::kNotHttp:
        Fail(UpdateFailure::kNotHttp, txt::Trim(argument));
        return kFailed;
    case UpdateAddress::kAnotherHost:
        break;
    }
    Fail(UpdateFailure::kAnotherHost, txt::Trim(argument));
    return kFailed;
}

void CUpdateFlow::DownloadThread()
{
    std::string archive = m_strFolder + ArchiveName();
    // One deadline for the whole download, the signature included; redirects
    // stay on the home site's domain as the address itself had to.
    const auto until = CHttpDownload::Clock::now() + DeadlineSetting(nullptr);
    const int64_t minRate = MinRateSetting();
    for (CHttpDownload* d : { &m_download, &m_signatureDownload }) {
        d->SetDeadline(until);
        d->SetMinRate(minRate, kRateWindow);
        d->SetAllowedDomain(Setting("home_site_domain"));
    }
    if (!DownloadFile(m_strSource, archive)) {
        FailDownload(m_download, archive);
        return;
    }
    if (!VerifyArchive(m_strSource, archive)) {
        // Stopped while the signature was fetched: no verdict on the archive.
        if (m_failure == UpdateFailure::kNone && !m_bStopped) {
            DeleteDownload(archive);
            Fail(UpdateFailure::kSignature);
        }
        return;
    }
    if (!m_bStopped)
        ExtractAndRestart(archive, true);
}

void CUpdateFlow::Stop()
{
    m_bStopped = true;
    m_download.Stop();
    m_signatureDownload.Stop();
}

void CUpdateFlow::Fail(UpdateFailure failure, const std::string& detail)
{
    // A window that stopped the flow is closing: nobody is left to answer.
    if (m_bStopped)
        return;
    m_failure = failure;
    m_strFailureMessage = FailureText(failure, detail);
    if (m_ui.AskOkCancel(m_strFailureMessage, Utf8FromGbk(kCaption)))
        m_ui.OpenUrl(DownloadPage());
    m_ui.CloseWindow();
}

void CUpdateFlow::FailDownload(const CHttpDownload& download, const std::string& archive)
{
    UpdateFailure failure = FromDownload(download.LastFailure());
    std::string detail;
    if (failure == UpdateFailure::kWriteFailed)
        detail = archive;
    else if (failure == UpdateFailure::kAnotherHost)
        detail = download.RefusedAddress();
    else if (failure == UpdateFailure::kDeadline)
        DeadlineSetting(&detail);
    else if (failure == UpdateFailure::kTooSlow)
        detail = std::to_string(MinRateSetting());
    Fail(failure, detail);
}

CHttpDownload::Clock::duration CUpdateFlow::DeadlineSetting(std::string* shown)
{
    // A fraction of a minute is allowed (tests use seconds); what is not a
    // positive number of minutes up to a week falls back to the default.
    std::string text = txt::Trim(Setting("update.deadline_minutes"));
    char* end = nullptr;
    double minutes = std::strtod(text.c_str(), &end);
    if (text.empty() || end == nullptr || *end != '\0' || !(minutes > 0) || minutes > 7 * 24 * 60) {
        minutes = kDefaultDeadlineMinutes;
        text = std::to_string(kDefaultDeadlineMinutes);
    }
    if (shown)
        *shown = text;
    return std::chrono::duration_cast<CHttpDownload::Clock::duration>(
        std::chrono::duration<double, std::ratio<60>>(minutes));
}

int64_t CUpdateFlow::MinRateSetting()
{
    std::string text = txt::Trim(Setting("update.min_rate"));
    if (text.empty() || text.size() > 12 || text.find_first_not_of("0123456789") != std::string::npos)
        return kDefaultMinRate;
    return std::stoll(text);
}

void CUpdateFlow::DeleteDownload(const std::string& path)
{
    for (const char* suffix : { "", ".down", ".down.if-range", ".sig" })
        std::remove((path + suffix).c_str());
}

bool CUpdateFlow::DownloadFile(const std::string& address, const std::string& path)
{
    m_download.SetNotify([this](const DownloadProgress& p) { OnProgress(&p); }, true);
    m_download.SetMaxSize(kMaxArchiveBytes);
    int64_t size = 0;
    time_t modified = 0;
    if (!m_download.QueryInfo(address, &size, &modified))
        return false;
    if (!m_download.Download(address, path))
        return false;
    m_ui.SetProgress(100);
    return true;
}

bool CUpdateFlow::VerifyArchive(const std::string& address, const std::string& path)
{
    std::string sigPath = path + ".sig";
    m_signatureDownload.SetMaxSize(kMaxSignatureBytes);
    DownloadResult fetched = m_signatureDownload.Download(txt::Trim(address) + ".sig", sigPath);
    // A signature that cannot be fetched for a network fault (or a time limit,
    // or a redirect off the site) is not yet a bad one.
    switch (fetched.Error()) {
    case DownloadError::kNetwork:
    case DownloadError::kBadHeaders:
    case DownloadError::kAnotherHost:
    case DownloadError::kDeadline:
    case DownloadError::kTooSlow:
        FailDownload(m_signatureDownload, sigPath);
        return false;
    default:
        break;
    }
    std::ifstream in(sigPath, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    std::remove(sigPath.c_str());
    return fetched && VerifyFileSignature(path, text.str(), Setting("update.public_key"));
}

bool CUpdateFlow::VerifyLocalArchive(const std::string& path)
{
    // A missing archive is named as such by ApplyArchive.
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return true;
    // A folder is no archive, signed or not.
    if (S_ISDIR(st.st_mode)) {
        Fail(UpdateFailure::kNotZip, path);
        return false;
    }
    const std::string sigPath = path + ".sig";
    if (::stat(sigPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Fail(UpdateFailure::kNoSignature, sigPath);
        return false;
    }
    // A signature is 128 hex digits: far more than that is no signature.
    std::ifstream in(sigPath, std::ios::binary);
    std::string text(kMaxSignatureBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (!VerifyFileSignature(path, text, Setting("update.public_key"))) {
        Fail(UpdateFailure::kSignature);
        return false;
    }
    return true;
}

void CUpdateFlow::ExtractAndRestart(const std::string& path, bool downloaded)
{
    // A downloaded archive was checked against its signature already.
    if (!downloaded && !VerifyLocalArchive(path))
        return;
    ApplyResult applied = ApplyArchive(path, m_strFolder);
    if (!applied.Ok()) {
        if (downloaded)
            DeleteDownload(path);
        Fail(applied.failure, applied.failure == UpdateFailure::kMissing ? path : applied.entry);
        return;
    }
    // Applied: the archive has done its work, and would only take room.
    if (downloaded)
        DeleteDownload(path);
    m_ui.StartProgram(m_strFolder + MainProgramName());
    m_ui.CloseWindow();
}

void CUpdateFlow::OnProgress(const DownloadProgress* progress)
{
    if (progress == nullptr || m_bStopped)
        return;
    char text[128];
    // A body without a length (chunked, or ended by the close) has no total to show.
    if (progress->total > 0)
        std::snprintf(text, sizeof text, "已经下载%lld字节/共%lld字节", static_cast<long long>(progress->done),
            static_cast<long long>(progress->total));
    else
        std::snprintf(text, sizeof text, "已经下载%lld字节", static_cast<long long>(progress->done));
    m_ui.SetStatusText(Utf8FromGbk(text));
    // 64-bit arithmetic: done * 100 outgrows an int from about 21 MB on.
    m_ui.SetProgress(progress->total > 0 ? static_cast<int>(progress->done * 100 / progress->total) : 0);
}
