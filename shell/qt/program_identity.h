// SPDX-License-Identifier: GPL-3.0-or-later
// Who the program is to the desktop: the desktop entry's name (which is also
// the icon's and the AppStream id), the name people see (云翼宝 in Chinese,
// Farewise otherwise, as the desktop entry and the metainfo say), and the
// single-instance channel that a second start or a notification talks to.
#pragma once
#include "platform/qt/program_icon.h"
#include "qt_text.h"
#include "shell/app_startup.h"

#include <QByteArray>
#include <QLocale>
#include <QString>

#include <unistd.h>

inline constexpr const char kDesktopFileName[] = "org.farewise.Farewise";

inline QString ProgramDisplayName()
{
    return QLocale().language() == QLocale::Chinese ? QStringLiteral("云翼宝") : QStringLiteral("Farewise");
}

// The local socket a running window listens on, one per user.
inline QString ProgramInstanceName()
{
    return QStringFromGbk(kMainWindowTitle) + QStringLiteral("-") + QString::number(::getuid());
}

// A trip as the channel carries it: {"depCode", "arrCode", "date"} and
// optionally "returnDate" and "sites", all strings. Anything else, or a
// value that is no airport code or date, is refused (empty result): the
// text ends up in the page's script.
QByteArray CheckedTripJson(const QByteArray& json);

// Opens the trip in the running window ("open-trip JSON" on the channel), or
// starts Farewise with --open-trip JSON when none runs. False when neither worked.
bool OpenTripInFarewise(const QByteArray& tripJson);
