// SPDX-License-Identifier: GPL-3.0-or-later
// Unpacks an update archive entry by entry under a base folder, with the
// entries' attributes and times. Reading the archive is minizip's job; this
// layer decides names, folders, file modes and times.
#pragma once
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

constexpr uint32_t kAttrReadOnly = 0x01;
constexpr uint32_t kAttrHidden = 0x02;
constexpr uint32_t kAttrSystem = 0x04;
constexpr uint32_t kAttrDirectory = 0x10;
constexpr uint32_t kAttrArchive = 0x20;

enum class ZipResult {
    kOk,
    kBadArgs,
    kWriteError,
    kCorrupt,
    // A name that would leave the base folder, or a symbolic link.
    kRefused,
    // The entry's data grew past the size its header declares.
    kTooLarge,
    // Compressed with a method this reader cannot decompress.
    kUnsupported,
};

// Compression methods the updater decompresses.
constexpr int kZipStored = 0;
constexpr int kZipDeflated = 8;
constexpr int kZipBzip2 = 12;

struct ZipEntry {
    int index = 0; // for the request with index -1: the number of entries
    std::string name; // made relative by ZipSafeName
    // As the archive stores it, decoded to UTF-8: a name without the UTF-8 flag
    // is GBK, as Chinese Windows tools write it (ZipDecodeName).
    std::string raw_name;
    int method = kZipStored;
    uint32_t crc = 0;
    uint32_t attr = 0; // kAttr* bits
    uint32_t mode = 0; // permission bits the file gets (no write bits when read-only)
    bool symlink = false; // a symbolic link in the archive; never created as one
    time_t atime = 0, ctime = 0, mtime = 0;
    int64_t comp_size = 0, unc_size = 0;
};

struct ZipArchive;
// Closes an archive that was not closed with ZipClose.
struct ZipArchiveCloser {
    void operator()(ZipArchive* zip) const;
};
using ZipArchivePtr = std::unique_ptr<ZipArchive, ZipArchiveCloser>;

// Read-only; the base folder starts as the current directory. Null when the
// file is no archive minizip can open.
ZipArchivePtr ZipOpen(const std::string& path);
ZipResult ZipSetBaseDir(ZipArchive* zip, const std::string& folder);
ZipResult ZipGetItem(ZipArchive* zip, int index, ZipEntry* entry);
// Writes entry `index` as base folder + name ("\\" and "/" both separate folders).
ZipResult ZipExtractItem(ZipArchive* zip, int index, const std::string& name);
// Closes the archive, saying whether minizip closed it cleanly.
ZipResult ZipClose(ZipArchivePtr zip);

// The method's usual name ("BZip2", "LZMA"), or its number for one without.
std::string ZipMethodName(int method);
// True for the methods ZipExtractItem decompresses.
bool ZipMethodSupported(int method);
// An entry's stored name as UTF-8. utf8Flag is general purpose bit 11;
// unixHost says the archive was made on Unix (where names are UTF-8 without
// the flag when they are valid UTF-8); unicodePath is the name of an Info-ZIP
// Unicode Path extra block that matches the stored name ("" when none).
std::string ZipDecodeName(const std::string& stored, bool utf8Flag, bool unixHost, const std::string& unicodePath = "");

// An archive's entry name with drive letters, leading separators and ".."
// climbs taken off.
std::string ZipSafeName(std::string name);
// True when an entry name as stored would leave the base folder unless it
// were changed: a ".." part, a leading slash or backslash, or a drive letter. The
// updater refuses such an archive whole instead of flattening the name.
bool ZipNameLeavesBase(const std::string& rawName);
// The path a made-safe name is written to, relative to the base folder with "/"
// between folders (a folder keeps its trailing "/"); "" when a ".." would
// still climb above the base.
std::string ZipContainedPath(const std::string& name);
