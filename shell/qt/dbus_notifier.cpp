// SPDX-License-Identifier: GPL-3.0-or-later
#include "dbus_notifier.h"

#include "qt_text.h"

#include <QDBusMessage>
#include <QLoggingCategory>
#include <QVariantMap>

Q_LOGGING_CATEGORY(lcNotify, "farewise.notify", QtWarningMsg)

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int kCallTimeoutMs = 5000;

} // namespace

CDBusWatchNotifier::CDBusWatchNotifier(const QDBusConnection& bus)
    : m_bus(bus)
{
}

void CDBusWatchNotifier::Notify(const CWatchAlert& alert)
{
    // One failed call is enough: with no service, every later one would wait
    // the same time-out for the same answer.
    if (m_bGaveUp || !m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), QStringLiteral("transfer"));
    call << QStringLiteral("云翼宝") << 0u << QStringLiteral("farewise") << QStringFromGbk(WatchAlertTitle(alert))
         << QStringFromGbk(WatchAlertText(alert)) << QStringList() << hints << -1;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        qCInfo(lcNotify) << "no desktop notification:" << reply.errorName() << reply.errorMessage();
        m_bGaveUp = true;
        return;
    }
    ++m_nDelivered;
}
