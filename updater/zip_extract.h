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
};

struct ZipEntry {
    int index = 0; // for the request with index -1: the number of entries
    std::string name; // made relative by ZipSafeName
    std::string raw_name; // as the archive stores it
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
