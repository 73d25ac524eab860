// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the desktop's notification service on a private session bus:
// it takes the service name, answers Notify, and writes every notification it
// receives to FILE as one JSON line. "ready" on stdout once it has the name.
// Click(ID) and Close(ID) make it send ActionInvoked(ID, "default") and
// NotificationClosed, as a person's click on the bubble would.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QVariantMap>

#include <cstdio>

class FakeNotifications final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotifications(QString path)
        : m_path(std::move(path))
    {
    }

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
        const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout)
    {
        Q_UNUSED(replacesId);
        QJsonObject line { { QStringLiteral("id"), static_cast<int>(m_nLast + 1) },
            { QStringLiteral("appName"), appName }, { QStringLiteral("appIcon"), appIcon },
            { QStringLiteral("summary"), summary }, { QStringLiteral("body"), body },
            { QStringLiteral("actions"), QJsonArray::fromStringList(actions) },
            { QStringLiteral("hints"), QJsonObject::fromVariantMap(hints) },
            { QStringLiteral("expireTimeout"), expireTimeout } };
        QFile file(m_path);
        if (file.open(QIODevice::Append)) {
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
            file.close();
        }
        return ++m_nLast;
    }
    QStringList GetCapabilities() { return { QStringLiteral("body"), QStringLiteral("actions") }; }
    void Click(uint id) { emit ActionInvoked(id, QStringLiteral("default")); }
    void Close(uint id) { emit NotificationClosed(id, 2); }

signals:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    QString m_path;
    uint m_nLast = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_notification_service FILE\n");
        return 2;
    }
    FakeNotifications service(QString::fromLocal8Bit(argv[1]));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "fake_notification_service: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_notification_service.moc"
