// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

// Builds and runs a modal box. It returns true only when exec reports the Ok standard button, so
// Cancel, Escape or the close box all give false.
bool CQtDesktop::Message(QWidget* owner, const QString& caption, const QString& text, Buttons buttons)
{
    QMessageBox box(owner);
    box.setIcon(buttons == Buttons::Ok ? QMessageBox::Information : QMessageBox::Question);
    // An empty caption is replaced by the program's name, not left to the system.
    box.setWindowTitle(caption.isEmpty() ? QStringLiteral("云翼宝") : caption);
    box.setText(text);
    if (buttons == Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
    } else {
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        // The standard buttons are relabelled in Chinese; the Ok case is relabelled below.
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    }
    if (buttons == Buttons::Ok)
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    return box.exec() == QMessageBox::Ok;
}

// Each choice becomes an accept-role button in the order given. With choices {"A","B"}, clicking
// "B" gives index 1. Clicking the added cancel button, pressing Escape or closing the box leaves
// clickedButton outside the list, so indexOf gives -1.
int CQtDesktop::Choose(QWidget* owner, const QString& caption, const QString& text, const QStringList& choices)
{
    QMessageBox box(owner);
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(caption.isEmpty() ? QStringLiteral("云翼宝") : caption);
    box.setText(text);
    QList<QAbstractButton*> buttons;
    for (const QString& choice : choices)
        buttons << box.addButton(choice, QMessageBox::AcceptRole);
    box.setEscapeButton(box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole));
    // Enter picks the first choice when there is at least one.
    if (!buttons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    box.exec();
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
}

bool CQtDesktop::StartProgram(const QString& program, const QStringList& arguments)
{
    // No shell in between: the address is one argument whatever it holds.
    return QProcess::startDetached(program, arguments);
}

// Returns false when no handler accepted the address; callers then fall back to
// ShowUnopenedAddress.
bool CQtDesktop::OpenWebPage(const QString& address) { return QDesktopServices::openUrl(QUrl(address)); }

void CQtDesktop::ShowUnopenedAddress(QWidget* owner, const QString& address)
{
    QMessageBox box(owner);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("无法打开网页"));
    box.setText(QStringLiteral("没有找到可以打开这个网址的浏览器。您可以复制网址，粘贴到浏览器中打开："));
    box.setInformativeText(address);
    // Lets the user select the address with the mouse or keyboard even without using the copy
    // button.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QAbstractButton* copy = box.addButton(QStringLiteral("复制网址"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("关闭"), QMessageBox::RejectRole);
    box.exec();
    // The clipboard is written only when the copy button ended the box.
    if (box.clickedButton() == copy)
        QGuiApplication::clipboard()->setText(address);
}

QString CQtDesktop::ChooseSaveFile(
    QWidget* owner, const QString& caption, const QString& suggested, const QString& filters)
{
    // Qt returns an empty string when the dialog is cancelled.
    return QFileDialog::getSaveFileName(owner, caption, suggested, filters);
}
