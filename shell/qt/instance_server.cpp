// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance_server.h"

#include "window_log.h"

#include <QLocalServer>
#include <QLocalSocket>

CInstanceServer::CInstanceServer(QObject* parent)
    : QObject(parent)
{
}

void CInstanceServer::Start(const QString& name)
{
    // The server is a child of this object and is deleted with it; each call to Start makes a new
    // server.
    m_pServer = new QLocalServer(this);
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    // The server listens for this user only. A failed listen is tried once more after
    // removeServer; if that also fails, only a warning is logged and the window runs without the
    // channel.
    if (!m_pServer->listen(name)) {
        // A socket left behind by a copy that crashed; a live copy would have
        // been found before this one started.
        QLocalServer::removeServer(name);
        if (!m_pServer->listen(name))
            qCWarning(lcWindow) << "single-instance server:" << m_pServer->errorString();
    }
    connect(m_pServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
            // Each connection's socket deletes itself once the other side disconnects.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                const QByteArray said = socket->readAll();
                // "open-trip " is ten bytes, so mid(10) is the JSON after it, and trimmed drops
                // the newline that OpenTripInFarewise sends.
                if (said.startsWith("open-trip ")) {
                    emit tripRequested(said.mid(10).trimmed());
                    socket->disconnectFromServer();
                    return;
                }
                // Text that neither starts with "open-trip " nor contains "raise" is ignored, and
                // the socket is left open.
                if (!said.contains("raise"))
                    return;
                emit raiseRequested();
                socket->disconnectFromServer();
            });
        }
    });
}
