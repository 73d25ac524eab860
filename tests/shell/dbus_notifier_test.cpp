// SPDX-License-Identifier: GPL-3.0-or-later
#include "private_session_bus.h"
#include "shell/qt/dbus_notifier.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "dbus_notifier_test";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

CWatchAlert Alert(long price, std::optional<long> previous)
{
    CWatchAlert a;
    a.m_nId = 3;
    a.m_strDepCity = "北京";
    a.m_strArrCity = "上海";
    a.m_strDepCode = "PEK";
    a.m_strArrCode = "SHA";
    a.m_strDate = "2030-05-01";
    a.m_nPrice = price;
    a.m_nPrevious = previous;
    a.m_strFlightNo = "CA1501";
    a.m_strSite = "中国国航";
    a.m_reason = previous ? WatchAlertReason::NewLow : WatchAlertReason::Below;
    return a;
}

QList<QJsonObject> Received(const QString& path)
{
    QList<QJsonObject> lines;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray& line : file.readAll().split('\n'))
            if (!line.isEmpty())
                lines.append(QJsonDocument::fromJson(line).object());
    return lines;
}

TEST(DBusNotifier, TheServiceReceivesRouteDatePriceFlightAndSite)
{
    EnsureApplication();
    PrivateSessionBus bus;
    QString error;
    ASSERT_TRUE(bus.Start(QStringLiteral(FAREWISE_FAKE_NOTIFICATIONS), &error)) << error.toStdString();
    CDBusWatchNotifier notifier(QDBusConnection::connectToBus(bus.Address(), QStringLiteral("with-service")));
    notifier.Notify(Alert(620, 780));
    notifier.Notify(Alert(590, std::nullopt));
    EXPECT_EQ(notifier.Delivered(), 2);

    const QList<QJsonObject> got = Received(bus.NotificationsFile());
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].value(QStringLiteral("summary")).toString(), QStringLiteral("北京 → 上海 2030-05-01"));
    const QString body = got[0].value(QStringLiteral("body")).toString();
    for (const QString& part :
        { QStringLiteral("620"), QStringLiteral("780"), QStringLiteral("CA1501"), QStringLiteral("中国国航") })
        EXPECT_TRUE(body.contains(part)) << body.toStdString();
    EXPECT_TRUE(got[1].value(QStringLiteral("body")).toString().contains(QStringLiteral("590")));
    QDBusConnection::disconnectFromBus(QStringLiteral("with-service"));
}

TEST(DBusNotifier, NothingFailsWithoutAServiceOrWithoutABus)
{
    EnsureApplication();
    PrivateSessionBus bus;
    QString error;
    ASSERT_TRUE(bus.Start(QString(), &error)) << error.toStdString();
    CDBusWatchNotifier noService(QDBusConnection::connectToBus(bus.Address(), QStringLiteral("no-service")));
    QElapsedTimer timer;
    timer.start();
    noService.Notify(Alert(620, 780));
    noService.Notify(Alert(610, 620));
    EXPECT_EQ(noService.Delivered(), 0);

    CDBusWatchNotifier noBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")));
    noBus.Notify(Alert(620, 780));
    EXPECT_EQ(noBus.Delivered(), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
