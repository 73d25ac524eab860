// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

bool CQtDesktop::Message(QWidget* owner, const QString& caption, const QString& text, Buttons buttons)
{
    QMessageBox box(owner);
    box.setIcon(buttons == Buttons::Ok ? QMessageBox::Information : QMessageBox::Question);
    box.setWindowTitle(caption.isEmpty() ? QStringLiteral("云翼宝") : caption);
    box.setText(text);
    if (buttons == Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
    } else {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    }
    if (buttons == Buttons::Ok)
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    return box.exec() == QMessageBox::Ok;
}

bool CQtDesktop::StartProgram(const QString& program, const QStringList& arguments)
{
    // No shell in between: the address is one argument whatever it holds.
    return QProcess::startDetached(program, arguments);
}

void CQtDesktop::OpenWebPage(const QString& address) { QDesktopServices::openUrl(QUrl(address)); }

QString CQtDesktop::ChooseSaveFile(
    QWidget* owner, const QString& caption, const QString& suggested, const QString& filters)
{
    return QFileDialog::getSaveFileName(owner, caption, suggested, filters);
}
