// SPDX-License-Identifier: GPL-3.0-or-later
#include "dbus_notifier.h"

#include "program_identity.h"
#include "qt_text.h"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTimer>
#include <QVariantMap>

// Warnings and above are printed by default. The qCInfo lines below appear only when the
// "farewise.notify" category is enabled for info.
Q_LOGGING_CATEGORY(lcNotify, "farewise.notify", QtWarningMsg)

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// Upper bound in milliseconds for the blocking Notify call, so a service that never answers delays
// a watch run by at most five seconds per alert.
constexpr int kCallTimeoutMs = 5000;

} // namespace

// Until SetOpener replaces it, a click hands the trip to OpenTripInFarewise.
CDBusWatchNotifier::CDBusWatchNotifier(const QDBusConnection& bus)
    : m_bus(bus)
    , m_fnOpen([](const QByteArray& trip) { OpenTripInFarewise(trip); })
{
}

QByteArray CDBusWatchNotifier::TripJson(const CWatchAlert& alert)
{
    // Compact output has no newline inside it, so the trip fits the one-line "open-trip <json>\n"
    // message the single-instance channel sends.
    const QJsonObject trip { { QStringLiteral("depCode"), QStringFromGbk(alert.m_strDepCode) },
        { QStringLiteral("arrCode"), QStringFromGbk(alert.m_strArrCode) },
        { QStringLiteral("date"), QStringFromGbk(alert.m_strDate) } };
    return QJsonDocument(trip).toJson(QJsonDocument::Compact);
}

void CDBusWatchNotifier::Notify(const CWatchAlert& alert)
{
    // One failed call is enough: with no service, every later one would wait
    // the same time-out for the same answer.
    if (m_bGaveUp || !m_bus.isConnected())
        return;
    // Subscribed once, before the first Notify call, so that a click or close on the first
    // notification is not missed.
    if (!m_bListening) {
        m_bus.connect(
            kService, kPath, kService, QStringLiteral("ActionInvoked"), this, SLOT(OnActionInvoked(uint, QString)));
        m_bus.connect(
            kService, kPath, kService, QStringLiteral("NotificationClosed"), this, SLOT(OnClosed(uint, uint)));
        m_bListening = true;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    // The desktop entry ties the notification to the program's name and icon
    // in the notification list; no category: none of the standard ones is a price.
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopFileName));
    const QStringList actions { QStringLiteral("default"), QStringLiteral("查看") };
    // Arguments in the order of the notification service's Notify method: app name, replaces-id 0
    // for a new notification, icon, summary, body, actions as key/label pairs, hints, and expire
    // time -1 for the server's default.
    call << ProgramDisplayName() << 0u << QString::fromLatin1(kProgramIconName)
         << QStringFromGbk(WatchAlertTitle(alert)) << QStringFromGbk(WatchAlertText(alert)) << actions << hints << -1;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCInfo(lcNotify) << "no desktop notification:" << reply.errorName() << reply.errorMessage();
        m_bGaveUp = true;
        return;
    }
    // Counted only when the call did not fail. The reply's first argument is the new
    // notification's id, which keys its trip until it is clicked or closed.
    ++m_nDelivered;
    if (!reply.arguments().isEmpty())
        m_open.insert(reply.arguments().constFirst().toUInt(), TripJson(alert));
}

// Acts only on ids in m_open and only on the "default" action. The entry is removed before the
// opener runs, so a second click on the same id does nothing.
void CDBusWatchNotifier::OnActionInvoked(uint id, const QString& action)
{
    // Signals of other programs' notifications come by too.
    const auto it = m_open.constFind(id);
    if (it == m_open.constEnd() || action != QStringLiteral("default"))
        return;
    const QByteArray trip = it.value();
    m_open.remove(id);
    qCInfo(lcNotify) << "notification" << id << "clicked: opening" << trip;
    if (m_fnOpen)
        m_fnOpen(trip);
}

// Any close reason drops the trip, which lets WaitForAnswers finish sooner.
void CDBusWatchNotifier::OnClosed(uint id, uint) { m_open.remove(id); }

// Returns once m_open is empty or the deadline passes. The nested loop lets the D-Bus signals
// reach the slots while it waits. A 100 ms timer re-checks both conditions, so with 3000 ms it
// checks about 30 times at most.
void CDBusWatchNotifier::WaitForAnswers(int timeoutMs)
{
    if (m_open.isEmpty() || timeoutMs <= 0)
        return;
    QEventLoop loop;
    QTimer check;
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (m_open.isEmpty() || deadline.hasExpired())
            loop.quit();
    });
    check.start(100);
    loop.exec();
}
