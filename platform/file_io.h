// SPDX-License-Identifier: GPL-3.0-or-later
// Files replaced whole or not at all: the bytes go to a temporary file beside
// the target, which is renamed over it only once every byte was written. A
// full disk or a crash half-way leaves the last good file as it was.
#pragma once
#include "platform/status.h"

#include <string>
#include <string_view>

// Writes every byte to an open descriptor, through short writes and
// interruptions; the failure names `what` (usually the file's path).
Status WriteAll(int fd, std::string_view bytes, std::string_view what);

class CAtomicFile {
public:
    explicit CAtomicFile(std::string path);
    // Removes the temporary file unless it was committed.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary file in the target's folder.
    Status Open();
    // Appends bytes; on failure the target is untouched.
    Status Write(std::string_view bytes);
    // Closes the temporary file (after flushing it to the disk when `sync`)
    // and renames it over the target; on failure the target is untouched and
    // the temporary file removed.
    Status Commit(bool sync = false);

private:
    void Discard();

    std::string m_strPath;
    std::string m_strTemp;
    int m_nFd = -1;
};

// The whole text written through CAtomicFile; the failure's message is the
// file name and the system's reason.
Status WriteFileAtomically(const std::string& path, std::string_view bytes, bool sync = false);
