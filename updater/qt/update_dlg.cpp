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
    QTimer::singleShot(0, this, &CUpdateDlg::OnInitDialog);
}

CUpdateDlg::~CUpdateDlg()
{
    if (m_thread.joinable())
        m_thread.detach();
}

void CUpdateDlg::JoinDownload()
{
    if (m_thread.joinable())
        m_thread.join();
}

int CUpdateDlg::ExitCode() const
{
    if (m_bRefused)
        return 2;
    return m_flow.Failure() == UpdateFailure::kNone ? 0 : 1;
}

void CUpdateDlg::OnInitDialog()
{
    switch (m_flow.Start(m_argument)) {
    case CUpdateFlow::kDownload:
        QTimer::singleShot(1000, this, &CUpdateDlg::OnTimer);
        break;
    case CUpdateFlow::kExtractLocal:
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
    if (m_flow.Started() && !m_thread.joinable())
        m_thread = std::thread([this] { m_flow.DownloadThread(); });
}

template <typename F> void CUpdateDlg::OnGuiThread(F f, bool wait)
{
    if (QThread::currentThread() == thread())
        f();
    else
        QMetaObject::invokeMethod(this, std::move(f), wait ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

void CUpdateDlg::SetStatusText(const std::string& text)
{
    OnGuiThread([this, t = FromUtf8(text)] { m_status->setText(t); }, false);
}

void CUpdateDlg::SetProgress(int percent)
{
    OnGuiThread([this, percent] { m_progress->setValue(percent); }, false);
}

bool CUpdateDlg::AskOkCancel(const std::string& text, const std::string& caption)
{
    if (m_bUnattended)
        return false;
    bool ok = false;
    OnGuiThread(
        [&] {
            ok = QMessageBox::question(
                     this, FromUtf8(caption), FromUtf8(text), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
                == QMessageBox::Ok;
        },
        true);
    return ok;
}

void CUpdateDlg::OpenUrl(const std::string& url)
{
    OnGuiThread([u = FromUtf8(url)] { QDesktopServices::openUrl(QUrl(u)); }, false);
}

void CUpdateDlg::StartProgram(const std::string& path)
{
    // Started as the user, with no arguments, from its own folder.
    QString program = QFile::decodeName(QByteArray::fromStdString(path));
    OnGuiThread([program] { QProcess::startDetached(program, {}); }, false);
}

void CUpdateDlg::CloseWindow()
{
    m_bFlowClosed = true;
    OnGuiThread([this] { done(QDialog::Accepted); }, false);
}
