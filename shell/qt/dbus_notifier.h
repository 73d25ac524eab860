// SPDX-License-Identifier: GPL-3.0-or-later
// New lows as desktop notifications through the session bus's notification
// service. Without a bus, or without a service on it, alerts are dropped
// quietly: the JSON line on stdout already told whoever ran the watch.
// Each notification has the default action "查看": a click opens Farewise on
// that trip (the running window, or a new one).
#pragma once
#include "shell/watch_notifier.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QHash>
#include <QObject>

#include <functional>

class CDBusWatchNotifier final : public QObject, public IWatchNotifier {
    Q_OBJECT
public:
    // The session bus by default. Calls block for at most a few seconds, so
    // a hung service never holds up a watch run for long.
    explicit CDBusWatchNotifier(const QDBusConnection& bus = QDBusConnection::sessionBus());
    void Notify(const CWatchAlert& alert) override;
    // Notifications the service accepted.
    int Delivered() const { return m_nDelivered; }
    // Notifications on the screen, neither clicked nor closed.
    int Open() const { return static_cast<int>(m_open.size()); }
    // Waits until every notification sent was clicked or closed, or the time
    // is up, so that a click still opens the trip after a watch run's searches.
    void WaitForAnswers(int timeoutMs);
    // What a click does with the trip's JSON; by default OpenTripInFarewise.
    void SetOpener(std::function<void(const QByteArray&)> opener) { m_fnOpen = std::move(opener); }

    // The trip of an alert as the single-instance channel carries it.
    static QByteArray TripJson(const CWatchAlert& alert);

private slots:
    void OnActionInvoked(uint id, const QString& action);
    void OnClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    int m_nDelivered = 0;
    bool m_bGaveUp = false;
    bool m_bListening = false;
    // Notification id -> trip, while it is on the screen.
    QHash<uint, QByteArray> m_open;
    std::function<void(const QByteArray&)> m_fnOpen;
};
