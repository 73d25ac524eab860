// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_offer.h"

#include "platform/program_paths.h"
#include "platform/settings.h"
#include "platform/update_address.h"
#include "shell/app_startup.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace {

// The updater is started with the address as its only argument, and fetches
// only plain http:// addresses on the home site's domain: the window asks the
// updater's own rule, so it never starts the updater to wait for nothing.
UpdateAddress CheckOfferedAddress(const std::string& address)
{
    return CheckUpdateAddress(address, Setting("home_site_domain"));
}

const char kCannotUpdate[] = "检测到新版本，但本程序只能从官网的http地址在线升级，无法下载：\n%1\n\n"
                             "按\"确定\"去官网下载新版本。";

const char kNewVersionQuestion[] = "检测到新版本!您是否要进行在线升级?\n\n按\"确定\"进行在线升级。\n\n"
                                   "按\"取消\"后可通过工具栏上的\"在线升级\"按钮进行升级。";

} // namespace

CUpdateOffer::CUpdateOffer(IDesktop* desktop, QWidget* window)
    : m_pDesktop(desktop)
    , m_pWindow(window)
{
}

CUpdateOffer::~CUpdateOffer()
{
    Abandon();
    if (m_thread.joinable())
        m_thread.join();
}

void CUpdateOffer::Abandon() { m_checker.Abandon(); }

bool CUpdateOffer::AskNewVersion()
{
    return m_pDesktop->Message(
        m_pWindow, QStringLiteral("提示"), QString::fromUtf8(kNewVersionQuestion), IDesktop::Buttons::OkCancel);
}

// A new version whose address the updater cannot fetch is said so, with the
// way to the download page, instead of being offered.
void CUpdateOffer::RefuseUpdateAddress(const std::string& address)
{
    const QString text = QString::fromUtf8(kCannotUpdate).arg(QString::fromStdString(address));
    if (m_pDesktop->Message(m_pWindow, QStringLiteral("提示"), text, IDesktop::Buttons::OkCancel))
        emit webLinkRequested(QUrl(QString::fromStdString(Setting("home_site") + "/update/download.php")));
}

void CUpdateOffer::CheckNow()
{
    if (IsInstalledCopy()) {
        m_pDesktop->Message(
            m_pWindow, QStringLiteral("提示"), QString::fromUtf8(kPackagedUpdateText), IDesktop::Buttons::Ok);
        return;
    }
    if (m_checker.CheckForUpdate(Setting("home_site")) == UpdateCheck::kNothingOffered) {
        m_pDesktop->Message(
            m_pWindow, QStringLiteral("提示"), QStringLiteral("该版本已是最新版本!"), IDesktop::Buttons::Ok);
        return;
    }
    const std::string address = m_checker.UpdateUrl();
    if (CheckOfferedAddress(address) != UpdateAddress::kUsable)
        RefuseUpdateAddress(address);
    else if (AskNewVersion())
        emit accepted();
}

void CUpdateOffer::StartBackgroundCheck()
{
    if (m_thread.joinable() || IsInstalledCopy())
        return;
    const std::string folder = AppDir();
    const std::string homeSite = Setting("home_site");
    QPointer<CUpdateOffer> self(this);
    m_thread = std::thread([this, self, folder, homeSite] {
        PrepareUpdaterFiles(folder);
        const bool found = m_checker.CheckForUpdate(homeSite) == UpdateCheck::kNewVersionOffered;
        const std::string address = m_checker.UpdateUrl();
        const bool offered = found && CheckOfferedAddress(address) == UpdateAddress::kUsable;
        const bool refused = found && !offered;
        // The question belongs to the window's thread; this object outlives
        // the thread (its destructor joins it), but may be closing.
        QMetaObject::invokeMethod(
            qApp,
            [self, offered, refused, address] {
                if (!self)
                    return;
                emit self->backgroundCheckDone(offered);
                if (refused)
                    self->RefuseUpdateAddress(address);
                else if (offered && self->AskNewVersion())
                    emit self->accepted();
            },
            Qt::QueuedConnection);
    });
}
