// SPDX-License-Identifier: GPL-3.0-or-later
// Files replaced whole or not at all: the bytes go to a temporary file beside
// the target, which is renamed over it only once every byte was written. A
// full disk or a crash half-way leaves the last good file as it was.
#pragma once
#include <string>
#include <string_view>

class CAtomicFile {
public:
    explicit CAtomicFile(std::string path);
    // Removes the temporary file unless it was committed.
    ~CAtomicFile();
    CAtomicFile(const CAtomicFile&) = delete;
    CAtomicFile& operator=(const CAtomicFile&) = delete;

    // Creates the temporary file in the target's folder; false (Error() says
    // why) when it cannot be made.
    bool Open();
    // Appends bytes; false when a write failed (the target is untouched).
    bool Write(std::string_view bytes);
    // Closes the temporary file and renames it over the target; false when
    // that failed (the target is untouched, the temporary file removed).
    bool Commit();
    // The errno of the failure.
    int Error() const { return m_nError; }
    const std::string& TempPath() const { return m_strTemp; }

private:
    void Discard();

    std::string m_strPath;
    std::string m_strTemp;
    int m_nFd = -1;
    int m_nError = 0;
};

// The whole text written through CAtomicFile; "" when it was, otherwise why
// not (the file name and the system's reason).
std::string WriteFileAtomically(const std::string& path, std::string_view bytes);
