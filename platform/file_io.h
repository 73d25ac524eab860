// SPDX-License-Identifier: GPL-3.0-or-later
// Files replaced whole or not at all: the bytes go to a temporary file beside
// the target, which is renamed over it only once every byte was written. A
// full disk or a crash half-way leaves the last good file as it was. The new
// file keeps the mode and, where the system lets it, the owner of the one it
// replaces, so a private file stays private.
#pragma once
#include "platform/status.h"

#include <sys/types.h>

#include <string>
#include <string_view>

// Writes every byte to an open descriptor, through short writes and
// interruptions; the failure names `what` (usually the file's path).
Status WriteAll(int fd, std::string_view bytes, std::string_view what);

class CAtomicFile {
public:
    // newFileMode: the mode a file that does not exist yet is created with
    // (less the umask); 0600 for a private one.
    explicit CAtomicFile(std::string path, mode_t newFileMode = 0644);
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
    mode_t m_nNewFileMode;
    int m_nFd = -1;
};

// The whole text written through CAtomicFile; the failure's message is the
// file name and the system's reason.
Status WriteFileAtomically(
    const std::string& path, std::string_view bytes, bool sync = false, mode_t newFileMode = 0644);
