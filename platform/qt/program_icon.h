// SPDX-License-Identifier: GPL-3.0-or-later
// The program's icon, drawn at build time into the page folder's icons/ in
// every size the icon theme has, so that a window shows the same icon as the
// desktop's menu whichever way the program is laid out.
#pragma once
#include <QDir>
#include <QIcon>
#include <QString>

inline constexpr const char kProgramIconName[] = "org.farewise.Farewise";

// pageFolder: the folder holding index.html. A null icon when no size is there.
inline QIcon ProgramIcon(const QString& pageFolder)
{
    QIcon icon;
    const QDir icons(pageFolder + QStringLiteral("/icons"));
    const QString pattern = QString::fromLatin1(kProgramIconName) + QStringLiteral("-*.png");
    for (const QString& file : icons.entryList({ pattern }, QDir::Files))
        icon.addFile(icons.filePath(file));
    return icon;
}
