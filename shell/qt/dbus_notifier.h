// SPDX-License-Identifier: GPL-3.0-or-later
// New lows as desktop notifications through the session bus's notification
// service. Without a bus, or without a service on it, alerts are dropped
// quietly: the JSON line on stdout already told whoever ran the watch.
#pragma once
#include "shell/watch_notifier.h"

#include <QDBusConnection>

class CDBusWatchNotifier final : public IWatchNotifier {
public:
    // The session bus by default. Calls block for at most a few seconds, so
    // a hung service never holds up a watch run for long.
    explicit CDBusWatchNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus());
    void Notify(const CWatchAlert& alert) override;
    // Notifications the service accepted.
    int Delivered() const { return m_nDelivered; }

private:
    QDBusConnection m_bus;
    int m_nDelivered = 0;
    bool m_bGaveUp = false;
};
