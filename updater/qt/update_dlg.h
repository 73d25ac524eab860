// SPDX-License-Identifier: GPL-3.0-or-later
// The Update program's window: a status line and a progress bar over
// CUpdateFlow, which does the work. The download runs on a thread the window
// owns; everything it asks of the window is handed to the window's thread
// here. Closing the window stops the download and waits for its thread.
#pragma once
#include "updater/update_flow.h"

#include <QDialog>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

class QLabel;
class QProgressBar;

class CUpdateDlg final : public QDialog, private CUpdateUi {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CUpdateDlg)

public:
    // unattended: no question is shown; each is answered Cancel.
    CUpdateDlg(const std::string& argument, const std::string& exeFolder, bool unattended);
    ~CUpdateDlg() override;

    // After the window closed: true when the flow itself closed it, so its
    // thread is about to end and may be joined.
    bool FlowFinished() const { return m_bFlowClosed; }
    void JoinDownload();
    // After the flow finished: 0 updated, 1 failed, 2 refused for want of an argument.
    int ExitCode() const;
    const std::string& FailureMessage() const { return m_flow.FailureMessage(); }

private:
    void OnInitDialog();
    void OnTimer();

    void SetStatusText(const std::string& text) override;
    void SetProgress(int percent) override;
    bool AskOkCancel(const std::string& text, const std::string& caption) override;
    void OpenUrl(const std::string& url) override;
    void StartProgram(const std::string& path) override;
    void CloseWindow() override;

    // Runs f on the window's thread, without waiting for it.
    template <typename F> void OnGuiThread(F f);
    bool Ask(const std::string& text, const std::string& caption);
    // The answer the download thread waits for; Cancel once the window closes.
    void Answer(bool ok);

    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    std::string m_argument;
    CUpdateFlow m_flow;
    std::thread m_thread;
    std::atomic<bool> m_bFlowClosed { false };
    std::mutex m_answerLock;
    std::shared_ptr<std::promise<bool>> m_pendingAnswer;
    bool m_bClosing = false;
    bool m_bUnattended = false;
    bool m_bRefused = false;
};
