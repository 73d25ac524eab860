// SPDX-License-Identifier: GPL-3.0-or-later
#include "private_session_bus.h"
#include "shell/qt/dbus_notifier.h"
#include "shell/qt/program_identity.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

void EnsureApplication()
{
    // These are static, so the whole test process gets at most one QCoreApplication, created only
    // if none exists yet and never deleted.
    static int argc = 1;
    static char name[] = "dbus_notifier_test";
    static char* argv[] = { name, nullptr };
    static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    Q_UNUSED(app);
}

// An alert with a previous price is reported as a new low, and one without a previous price as
// being below the limit.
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

// The fake service writes one JSON object per line; blank lines are skipped, and a missing file
// gives an empty list.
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
    // The private bus runs the fake notification service, and its file records every notification
    // the service receives.
    ASSERT_TRUE(bus.Start(QStringLiteral(FAREWISE_FAKE_NOTIFICATIONS), &error)) << error.toStdString();
    // The connection is named so that the test can disconnect it by name at the end and leave no
    // connection behind for the next test.
    CDBusWatchNotifier notifier(QDBusConnection::connectToBus(bus.Address(), QStringLiteral("with-service")));
    notifier.Notify(Alert(620, 780));
    notifier.Notify(Alert(590, std::nullopt));
    EXPECT_EQ(notifier.Delivered(), 2);

    const QList<QJsonObject> got = Received(bus.NotificationsFile());
    ASSERT_EQ(got.size(), 2);
    // The summary is the route written with an arrow, followed by the date; the body must carry
    // the new price, the previous price, the flight number and the site.
    EXPECT_EQ(got[0].value(QStringLiteral("summary")).toString(), QStringLiteral("北京 → 上海 2030-05-01"));
    const QString body = got[0].value(QStringLiteral("body")).toString();
    for (const QString& part :
        { QStringLiteral("620"), QStringLiteral("780"), QStringLiteral("CA1501"), QStringLiteral("中国国航") })
        EXPECT_TRUE(body.contains(part)) << body.toStdString();
    EXPECT_TRUE(got[1].value(QStringLiteral("body")).toString().contains(QStringLiteral("590")));
    QDBusConnection::disconnectFromBus(QStringLiteral("with-service"));
}

TEST(DBusNotifier, NamesTheDesktopEntryAndAClickOpensTheTrip)
{
    EnsureApplication();
    PrivateSessionBus bus;
    QString error;
    ASSERT_TRUE(bus.Start(QStringLiteral(FAREWISE_FAKE_NOTIFICATIONS), &error)) << error.toStdString();
    QDBusConnection connection = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("clicks"));
    CDBusWatchNotifier notifier(connection);
    QList<QByteArray> opened;
    notifier.SetOpener([&opened](const QByteArray& trip) { opened.append(trip); });
    notifier.Notify(Alert(620, 780));
    ASSERT_EQ(notifier.Delivered(), 1);

    const QList<QJsonObject> got = Received(bus.NotificationsFile());
    ASSERT_EQ(got.size(), 1);
    // The icon and the desktop-entry hint both use the program's desktop ID, no category hint is
    // sent, and the actions pair the "default" key with a visible label.
    EXPECT_EQ(got[0].value(QStringLiteral("appIcon")).toString(), QStringLiteral("org.farewise.Farewise"));
    const QJsonObject hints = got[0].value(QStringLiteral("hints")).toObject();
    EXPECT_EQ(hints.value(QStringLiteral("desktop-entry")).toString(), QStringLiteral("org.farewise.Farewise"));
    EXPECT_FALSE(hints.contains(QStringLiteral("category")));
    EXPECT_EQ(got[0].value(QStringLiteral("actions")).toArray(),
        QJsonArray({ QStringLiteral("default"), QStringLiteral("查看") }));

    // A click on another program's notification does nothing; on ours, opens the trip once.
    const uint id = static_cast<uint>(got[0].value(QStringLiteral("id")).toInt());
    auto call = [&connection](const QString& method, uint which) {
        QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
            QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"), method);
        m << which;
        connection.call(m);
    };
    // An ID that this notifier never received must not reach the opener.
    call(QStringLiteral("Click"), id + 100);
    call(QStringLiteral("Click"), id);
    // This waits at most 60 seconds for the click on the real ID to arrive.
    notifier.WaitForAnswers(60000); // returns once the click has come
    ASSERT_EQ(opened.size(), 1);
    // The opener receives the trip as compact JSON holding only the two codes and the date.
    EXPECT_EQ(QJsonDocument::fromJson(opened[0]).object(),
        (QJsonObject { { QStringLiteral("depCode"), QStringLiteral("PEK") },
            { QStringLiteral("arrCode"), QStringLiteral("SHA") },
            { QStringLiteral("date"), QStringLiteral("2030-05-01") } }));
    call(QStringLiteral("Click"), id);
    QCoreApplication::processEvents();
    // The second click on the same ID is handled by processEvents, and the trip must not be opened
    // again.
    EXPECT_EQ(opened.size(), 1);

    // A closed notification is no longer waited for.
    notifier.Notify(Alert(610, 620));
    // The next notification is expected to get the ID after the last one, and closing it has to
    // end the wait well before 120 seconds.
    call(QStringLiteral("Close"), id + 1);
    QElapsedTimer timer;
    timer.start();
    notifier.WaitForAnswers(120000);
    EXPECT_LT(timer.elapsed(), 120000);
    QDBusConnection::disconnectFromBus(QStringLiteral("clicks"));
}

TEST(DBusNotifier, TheTripChannelTakesOnlyATrip)
{
    const struct {
        const char* json;
        bool accepted;
    } cases[] = {
        { R"({"depCode":"PEK","arrCode":"SHA","date":"2030-05-01"})", true },
        { R"({"depCode":"PEK","arrCode":"SHA","date":"2030-05-01","returnDate":"","sites":"ALL"})", true },
        { u8R"({"depCode":"PEK","arrCode":"SHA","date":"2030-05-01","sites":"东方航空&携程&"})", true },
        { R"({"depCode":"PEK","arrCode":"SHA"})", false },
        { R"({"depCode":"PEK"});alert(1);//","arrCode":"SHA","date":"2030-05-01"})", false },
        { R"({"depCode":"PEK","arrCode":"SHA","date":"2030-05-01","sites":"</script>&"})", false },
        { R"({"depCode":7,"arrCode":"SHA","date":"2030-05-01"})", false },
        { R"(["PEK","SHA"])", false },
        { "not json", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(!CheckedTripJson(QByteArray(c.json)).isEmpty(), c.accepted) << c.json;
    // Only the known fields go on.
    EXPECT_EQ(CheckedTripJson(R"({"depCode":"PEK","arrCode":"SHA","date":"2030-05-01","x":"y"})"),
        QByteArray(R"({"arrCode":"SHA","date":"2030-05-01","depCode":"PEK"})"));
}

TEST(DBusNotifier, NothingFailsWithoutAServiceOrWithoutABus)
{
    EnsureApplication();
    PrivateSessionBus bus;
    QString error;
    // An empty service path starts a bus with no notification service on it.
    ASSERT_TRUE(bus.Start(QString(), &error)) << error.toStdString();
    CDBusWatchNotifier noService(QDBusConnection::connectToBus(bus.Address(), QStringLiteral("no-service")));
    QElapsedTimer timer;
    timer.start();
    noService.Notify(Alert(620, 780));
    noService.Notify(Alert(610, 620));
    // With no service, both notifications count as undelivered, and the calls still return.
    EXPECT_EQ(noService.Delivered(), 0);

    // The bus address points at a path that does not exist, so the connection never comes up;
    // Notify must still return without crashing and report nothing delivered.
    CDBusWatchNotifier noBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")));
    noBus.Notify(Alert(620, 780));
    EXPECT_EQ(noBus.Delivered(), 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
