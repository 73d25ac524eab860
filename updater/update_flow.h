// SPDX-License-Identifier: GPL-3.0-or-later
// The Update program's flow without its window: the argument check, the
// download with progress, the signature check, extraction and the restart of
// the main program. The dialog implements CUpdateUi and only draws and
// forwards; tests drive the flow with a fake.
#pragma once
#include "http_download.h"
#include "update_failure.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the flow needs of its window. Texts arrive as UTF-8, ready to show; paths
// are the file system's bytes. The download thread calls these too, so a window
// must hand them to its own thread.
class CUpdateUi {
public:
    virtual ~CUpdateUi() = default;
    virtual void SetStatusText(const std::string& text) = 0;
    virtual void SetProgress(int percent) = 0;
    // True for OK, false for Cancel.
    virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
    virtual void OpenUrl(const std::string& url) = 0;
    virtual void StartProgram(const std::string& path) = 0;
    virtual void CloseWindow() = 0;
};

class CUpdateFlow {
public:
    enum Next {
        kRefused, // no argument: refusal shown and the window closed
        kFailed, // an address the updater may not or cannot fetch: failure shown, window closed
        kDownload, // start DownloadThread after 1 s
        kExtractLocal, // call ExtractAndRestart(Source()) after 3 s
    };

    // exeFolder: the folder of the updater's own executable.
    CUpdateFlow(CUpdateUi& ui, const std::string& exeFolder);

    // The argument from the words after the program's own options: from the first
    // "http" on when there is one, else the words joined by blanks.
    static std::string ArgumentFromCommandLine(const std::vector<std::string>& words);

    Next Start(const std::string& argument);
    // On a thread of its own: download, check, unpack and restart, or say it failed.
    void DownloadThread();
    // From any thread: ends the download under way at once (its partial file
    // stays for the next attempt), and from then on the flow asks and tells
    // the window nothing more, so that a closing window can wait for the
    // download thread without waiting on itself.
    void Stop();
    bool DownloadFile(const std::string& address, const std::string& path);
    // The archive's signature, fetched from address + ".sig", against `update.public_key`.
    bool VerifyArchive(const std::string& address, const std::string& path);
    // Applies the archive whole and starts the main program, or says why not.
    // A downloaded archive is deleted afterwards, whether it was applied or
    // failed (so the next attempt starts clean); an archive the user named
    // stays, and must carry its signature beside it as path + ".sig".
    void ExtractAndRestart(const std::string& path, bool downloaded = false);
    void OnProgress(const DownloadProgress* progress);

    const std::string& Source() const { return m_strSource; }
    const std::string& Folder() const { return m_strFolder; }
    bool Started() const { return m_bStart; }
    // Why the update failed (kNone while it has not), and the message shown for it.
    UpdateFailure Failure() const { return m_failure; }
    const std::string& FailureMessage() const { return m_strFailureMessage; }
    // The whole message for a failure, UTF-8; detail is the entry, file or
    // address it names (UTF-8), if any.
    static std::string FailureText(UpdateFailure failure, const std::string& detail);

    // How the download waits between attempts (tests record instead of sleeping).
    void SetDownloadPause(std::function<void(int ms)> pause) { m_download.SetPause(std::move(pause)); }

    static const char* MainProgramName() { return "Farewise"; }
    static const char* ArchiveName() { return "update.zip"; }
    // The largest archive the updater downloads.
    static constexpr int64_t kMaxArchiveBytes = int64_t { 512 } << 20;
    static constexpr int64_t kMaxSignatureBytes = 4096;
    // The defaults of `update.deadline_minutes` and `update.min_rate` (bytes
    // per second, measured over kRateWindow).
    static constexpr int kDefaultDeadlineMinutes = 30;
    static constexpr int64_t kDefaultMinRate = 1024;
    static constexpr std::chrono::seconds kRateWindow { 60 };

private:
    // The deadline setting as a duration, and as the user wrote it.
    static CHttpDownload::Clock::duration DeadlineSetting(std::string* shown);
    static int64_t MinRateSetting();
    // Says why a download failed, naming what the failure concerns.
    void FailDownload(const CHttpDownload& download, const std::string& archive);
    bool VerifyLocalArchive(const std::string& path);
    void Fail(UpdateFailure failure, const std::string& detail = "");
    // The archive and every file its download left beside it.
    void DeleteDownload(const std::string& path);

    CUpdateUi& m_ui;
    CHttpDownload m_download;
    CHttpDownload m_signatureDownload;
    std::atomic<bool> m_bStopped { false };
    bool m_bStart = false;
    std::string m_strSource;
    std::string m_strFolder;
    UpdateFailure m_failure = UpdateFailure::kNone;
    std::string m_strFailureMessage;
};
