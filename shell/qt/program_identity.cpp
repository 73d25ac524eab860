// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_identity.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>

QByteArray CheckedTripJson(const QByteArray& json)
{
    // Text that is not JSON, or whose top level is not an object, is refused with an empty result.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return {};
    // A code is one to eight ASCII letters or digits. A date is only checked for its shape,
    // four-two-two digits, not for whether the month or day exists.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9]{1,8}$"));
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    // sites is "ALL", or up to 16 names of one to eight characters, each followed by "&" and none
    // holding & < > quotes or a backslash, as in "CA&MU&". The empty string also matches.
    static const QRegularExpression sites(QStringLiteral("^(ALL|([^&<>\"'\\\\]{1,8}&){0,16})$"));
    const QJsonObject in = document.object();
    QJsonObject out;
    const struct {
        const char* key;
        const QRegularExpression* pattern;
        bool required;
    } fields[] = { { "depCode", &code, true }, { "arrCode", &code, true }, { "date", &date, true },
        { "returnDate", &date, false }, { "sites", &sites, false } };
    // Only the five listed keys are copied to the result; any other key is dropped without
    // refusing the trip.
    for (const auto& f : fields) {
        const QString key = QString::fromLatin1(f.key);
        const QJsonValue value = in.value(key);
        // An optional key may be absent. A key that is present but not a string, null included,
        // refuses the whole trip, even when it is optional.
        if (value.isUndefined() && !f.required)
            continue;
        if (!value.isString())
            return {};
        const QString text = value.toString();
        // An empty optional value is left out. An empty required value goes on and fails its
        // pattern.
        if (text.isEmpty() && !f.required)
            continue;
        if (!f.pattern->match(text).hasMatch())
            return {};
        out.insert(key, text);
    }
    // Compact output has no line breaks, so the newline that OpenTripInFarewise adds is the only
    // one in the message.
    return QJsonDocument(out).toJson(QJsonDocument::Compact);
}

bool OpenTripInFarewise(const QByteArray& tripJson)
{
    const QByteArray trip = CheckedTripJson(tripJson);
    if (trip.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(ProgramInstanceName());
    // Each wait lasts at most 2 s. Once connected, the result is true whether or not the write or
    // the disconnect finished in time.
    if (socket.waitForConnected(2000)) {
        socket.write("open-trip " + trip + "\n");
        socket.waitForBytesWritten(2000);
        socket.waitForDisconnected(2000);
        return true;
    }
    // A portable copy has Farewise beside this program; an installed one finds it on the PATH.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Farewise");
    // The copy beside this program is used only if it is executable; otherwise the name is looked
    // up on the PATH.
    const QString program = QFileInfo(beside).isExecutable() ? beside : QStringLiteral("Farewise");
    // Not on this program's output: it may be a pipe that closes when this program ends.
    QProcess farewise;
    farewise.setProgram(program);
    farewise.setArguments({ QStringLiteral("--open-trip"), QString::fromUtf8(trip) });
    farewise.setStandardOutputFile(QProcess::nullDevice());
    farewise.setStandardErrorFile(QProcess::nullDevice());
    // True only means the process started, not that it opened the trip.
    return farewise.startDetached();
}
