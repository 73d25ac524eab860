// SPDX-License-Identifier: GPL-3.0-or-later
// The offer of a new version: the check on the home site (by hand, or once in
// the background when the window's page starts), the question, and the
// refusal of an address the updater cannot fetch.
#pragma once
#include "desktop.h"
#include "shell/update_check.h"

#include <QObject>
#include <QUrl>

#include <string>
#include <thread>

class QWidget;

class CUpdateOffer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CUpdateOffer)
public:
    // Questions are asked over `window`, which owns the offer and outlives it.
    CUpdateOffer(IDesktop* desktop, QWidget* window);
    // Waits for the background check, which a closing window cuts short.
    ~CUpdateOffer() override;

    // "在线升级": checks now and asks.
    void CheckNow();
    // Checks once on a thread of its own; nothing for an installed copy.
    void StartBackgroundCheck();
    // Ends a background check still waiting for the home site at once.
    void Abandon();
    std::string UpdateUrl() const { return m_checker.UpdateUrl(); }

signals:
    // The background check has ended (offered: a new version was found).
    void backgroundCheckDone(bool offered);
    // The traveller accepted the update: the updater is to start.
    void accepted();
    // The home site's download page, for an address the updater cannot fetch.
    void webLinkRequested(const QUrl& url);

private:
    bool AskNewVersion();
    void RefuseUpdateAddress(const std::string& address);

    IDesktop* m_pDesktop;
    QWidget* m_pWindow;
    CUpdateChecker m_checker;
    std::thread m_thread;
};
