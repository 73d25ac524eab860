// SPDX-License-Identifier: GPL-3.0-or-later
// A session bus of the test's own (dbus-daemon --session on a socket in a
// temporary folder), optionally with the fake notification service on it, so
// no test ever talks to the desktop of whoever runs it.
#pragma once
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

class PrivateSessionBus {
public:
    ~PrivateSessionBus()
    {
        for (QProcess* p : { &m_service, &m_daemon }) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Starts the bus and, with `servicePath`, the fake service from that program.
    bool Start(const QString& servicePath, QString* error)
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid()) {
            *error = QStringLiteral("no dbus-daemon on PATH");
            return false;
        }
        m_daemon.setProgram(daemon);
        m_daemon.setArguments(
            { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address"),
                QStringLiteral("--address=unix:path=") + m_dir.filePath(QStringLiteral("bus")) });
        m_daemon.setProcessChannelMode(QProcess::SeparateChannels);
        m_daemon.start();
        if (!m_daemon.waitForStarted(10000) || !WaitForLine(m_daemon, &m_address)) {
            *error = QStringLiteral("dbus-daemon did not start: ")
                + QString::fromLocal8Bit(m_daemon.readAllStandardError());
            return false;
        }
        if (servicePath.isEmpty())
            return true;
        m_service.setProgram(servicePath);
        m_service.setArguments({ NotificationsFile() });
        m_service.setProcessEnvironment(Environment());
        m_service.start();
        QString ready;
        if (!m_service.waitForStarted(10000) || !WaitForLine(m_service, &ready) || ready != QStringLiteral("ready")) {
            *error = QStringLiteral("the fake service did not start: ")
                + QString::fromLocal8Bit(m_service.readAllStandardError());
            return false;
        }
        return true;
    }

    const QString& Address() const { return m_address; }
    // Where the fake service writes what it received, one JSON line each.
    QString NotificationsFile() const { return m_dir.filePath(QStringLiteral("notifications.jsonl")); }
    // The caller's environment with this bus as the session bus.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return env;
    }

private:
    static bool WaitForLine(QProcess& process, QString* line)
    {
        QByteArray out;
        while (!out.contains('\n')) {
            if (!process.waitForReadyRead(10000))
                return false;
            out += process.readAllStandardOutput();
        }
        *line = QString::fromLocal8Bit(out.left(out.indexOf('\n'))).trimmed();
        return true;
    }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_service;
    QString m_address;
};
