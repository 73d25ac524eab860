// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side speaks UTF-16; the program's text is GBK. These two are the only
// crossing between them. File system paths are not text of the program: they
// cross as the file system's bytes.
#pragma once
#include "platform/gbk.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>

inline QString QStringFromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

inline QString QStringFromGbk(const std::string& gbk) { return QString::fromStdString(Utf8FromGbk(gbk)); }

inline std::string GbkFromQString(const QString& text) { return GbkFromUtf8(text.toStdString()); }

// A UTF-8 file compiled in by farewise_embed_file (the window's scripts and splash).
inline QString EmbeddedText(const unsigned char* data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
