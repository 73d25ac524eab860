// SPDX-License-Identifier: GPL-3.0-or-later
// What the window asks of the desktop: message boxes, starting programs and
// opening web pages. Behind an interface so that tests answer the boxes and
// see what would have been started.
#pragma once
#include <QString>
#include <QStringList>

class QWidget;

class IDesktop {
public:
    enum class Buttons { Ok, OkCancel };
    virtual ~IDesktop() = default;
    // A message box owned by `owner`; an empty caption is the system's default.
    // True when the user chose OK.
    virtual bool Message(QWidget* owner, const QString& caption, const QString& text, Buttons buttons) = 0;
    // A question with a button per choice and "取消": the index of the
    // choice taken, -1 for the cancel (or the close box).
    virtual int Choose(QWidget* owner, const QString& caption, const QString& text, const QStringList& choices)
    {
        return Message(owner, caption, text, Buttons::OkCancel) && !choices.isEmpty() ? 0 : -1;
    }
    // Starts a program as the user, detached; false when it could not start.
    virtual bool StartProgram(const QString& program, const QStringList& arguments) = 0;
    // Hands the address to the desktop's default browser (xdg-open or the
    // OpenURI portal); false when nothing could take it.
    virtual bool OpenWebPage(const QString& address) = 0;
    // Says that `address` could not be opened and lets the user copy it.
    virtual void ShowUnopenedAddress(QWidget* owner, const QString& address) = 0;
    // A save dialog starting at `suggested`; `filters` as Qt's file dialogs take
    // them. The chosen path, or "" when the user cancelled.
    virtual QString ChooseSaveFile(
        QWidget* owner, const QString& caption, const QString& suggested, const QString& filters)
        = 0;
};

// Real message boxes, QProcess::startDetached and the default browser.
class CQtDesktop final : public IDesktop {
public:
    bool Message(QWidget* owner, const QString& caption, const QString& text, Buttons buttons) override;
    int Choose(QWidget* owner, const QString& caption, const QString& text, const QStringList& choices) override;
    bool StartProgram(const QString& program, const QStringList& arguments) override;
    bool OpenWebPage(const QString& address) override;
    void ShowUnopenedAddress(QWidget* owner, const QString& address) override;
    QString ChooseSaveFile(
        QWidget* owner, const QString& caption, const QString& suggested, const QString& filters) override;
};
