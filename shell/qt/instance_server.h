// SPDX-License-Identifier: GPL-3.0-or-later
// The single-instance server: a second start of the program, or a click on a
// watch's notification, reaches the running window through it.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalServer;

class CInstanceServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CInstanceServer)
public:
    explicit CInstanceServer(QObject* parent);
    // Listens under `name`, for this user only.
    void Start(const QString& name);

signals:
    // "open-trip JSON": a trip to fill in and search.
    void tripRequested(const QByteArray& tripJson);
    // "raise": the window is to come to the front.
    void raiseRequested();

private:
    QLocalServer* m_pServer = nullptr;
};
