// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the desktop's notification service on a private session bus:
// it takes the service name, answers Notify, and writes every notification it
// receives to FILE as one JSON line. "ready" on stdout once it has the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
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
        Q_UNUSED(actions);
        Q_UNUSED(hints);
        QJsonObject line { { QStringLiteral("appName"), appName }, { QStringLiteral("appIcon"), appIcon },
            { QStringLiteral("summary"), summary }, { QStringLiteral("body"), body },
            { QStringLiteral("expireTimeout"), expireTimeout } };
        QFile file(m_path);
        if (file.open(QIODevice::Append)) {
            file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
            file.close();
        }
        return ++m_nLast;
    }
    QStringList GetCapabilities() { return { QStringLiteral("body") }; }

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
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "fake_notification_service: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_notification_service.moc"
