// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_dlg.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QString FromUtf8(const std::string& text)
{
    // The explicit byte count converts the whole string, so a NUL inside it does not cut the text
    // short.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

CUpdateDlg::CUpdateDlg(const std::string& argument, const std::string& exeFolder, bool unattended)
    : m_argument(argument)
    , m_flow(*this, exeFolder)
    , m_bUnattended(unattended)
{
    setWindowTitle(QStringLiteral(u"更新下载"));
    m_status = new QLabel(this);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_progress);
    setMinimumWidth(360);
    // A zero time-out runs OnInitDialog only once the event loop is running, after the constructor
    // has returned and the window has been shown.
    QTimer::singleShot(0, this, &CUpdateDlg::OnInitDialog);
}

CUpdateDlg::~CUpdateDlg()
{
    {
        std::lock_guard<std::mutex> guard(m_answerLock);
        // Setting m_bClosing under the lock means AskOkCancel either sees it and returns Cancel,
        // or has already made a promise that the next line answers false. Without that answer, the
        // join below would wait forever on a download thread blocked in answer.get(), since the
        // event loop no longer runs to answer it.
        m_bClosing = true;
    }
    Answer(false);
    m_flow.Stop();
    JoinDownload();
}

void CUpdateDlg::JoinDownload()
{
    if (m_thread.joinable())
        m_thread.join();
}

int CUpdateDlg::ExitCode() const
{
    // A refusal takes precedence over any failure the flow recorded.
    if (m_bRefused)
        return 2;
    return m_flow.Failure() == UpdateFailure::kNone ? 0 : 1;
}

void CUpdateDlg::OnInitDialog()
{
    switch (m_flow.Start(m_argument)) {
    case CUpdateFlow::kDownload:
        // A single shot: if the flow has not started by then, no download thread is made.
        QTimer::singleShot(1000, this, &CUpdateDlg::OnTimer);
        break;
    case CUpdateFlow::kExtractLocal:
        // A local archive is extracted on the window's thread after three seconds, and no download
        // thread is made.
        QTimer::singleShot(3000, this, [this] { m_flow.ExtractAndRestart(m_flow.Source()); });
        break;
    case CUpdateFlow::kRefused:
        m_bRefused = true;
        break;
    case CUpdateFlow::kFailed:
        break;
    }
}

void CUpdateDlg::OnTimer()
{
    // The joinable check keeps a second call from replacing a running thread, because assigning
    // over a joinable std::thread terminates the program.
    if (m_flow.Started() && !m_thread.joinable())
        m_thread = std::thread([this] { m_flow.DownloadThread(); });
}

// A call queued from the download thread that has not run when the window
// goes is dropped with the window, unrun.
template <typename F> void CUpdateDlg::OnGuiThread(F f)
{
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

void CUpdateDlg::SetStatusText(const std::string& text)
{
    // The text is converted here and captured by value, so the queued call does not refer to the
    // caller's string after it returns.
    OnGuiThread([this, t = FromUtf8(text)] { m_status->setText(t); });
}

void CUpdateDlg::SetProgress(int percent)
{
    OnGuiThread([this, percent] { m_progress->setValue(percent); });
}

bool CUpdateDlg::Ask(const std::string& text, const std::string& caption)
{
    return QMessageBox::question(
               this, FromUtf8(caption), FromUtf8(text), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
        == QMessageBox::Ok;
}

void CUpdateDlg::Answer(bool ok)
{
    std::lock_guard<std::mutex> guard(m_answerLock);
    // The reset makes a second Answer do nothing. This matters because the destructor always calls
    // it, and setting a promise twice throws.
    if (m_pendingAnswer) {
        m_pendingAnswer->set_value(ok);
        m_pendingAnswer.reset();
    }
}

bool CUpdateDlg::AskOkCancel(const std::string& text, const std::string& caption)
{
    if (m_bUnattended)
        return false;
    if (QThread::currentThread() == thread())
        return Ask(text, caption);
    // Not a blocking call into the window's thread: a window that is closing
    // waits for this thread, and answers Cancel instead.
    std::future<bool> answer;
    {
        std::lock_guard<std::mutex> guard(m_answerLock);
        if (m_bClosing)
            return false;
        m_pendingAnswer = std::make_shared<std::promise<bool>>();
        answer = m_pendingAnswer->get_future();
    }
    // If the window goes before this queued call runs, the call is dropped, and the destructor's
    // Answer(false) releases the wait below.
    OnGuiThread([this, text, caption] { Answer(Ask(text, caption)); });
    return answer.get();
}

void CUpdateDlg::OpenUrl(const std::string& url)
{
    OnGuiThread([u = FromUtf8(url)] { QDesktopServices::openUrl(QUrl(u)); });
}

void CUpdateDlg::StartProgram(const std::string& path)
{
    // Started as the user, with no arguments, from its own folder.
    QString program = QFile::decodeName(QByteArray::fromStdString(path));
    // Detached, the program keeps running after the updater exits.
    OnGuiThread([program] { QProcess::startDetached(program, {}); });
}

void CUpdateDlg::CloseWindow()
{
    // This is set before done() is queued, so FlowFinished is already true when exec() returns in
    // main.
    m_bFlowClosed = true;
    OnGuiThread([this] { done(QDialog::Accepted); });
}
