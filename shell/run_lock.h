// SPDX-License-Identifier: GPL-3.0-or-later
// A lock that one process at a time holds, so two watch runs (the timer's and
// the window's, or two started by hand) never search the same watch twice.
// It is an flock on a file beside the data it guards: the system drops it when
// the holder ends, however it ends, so a crash never leaves a stale lock.
#pragma once
#include "platform/status.h"

#include <string>

class CRunLock {
public:
    CRunLock() = default;
    ~CRunLock();
    CRunLock(const CRunLock&) = delete;
    CRunLock& operator=(const CRunLock&) = delete;

    // Takes the lock without waiting. A failure when another holder has it
    // (`*busy` set: no fault, only not now) or the file cannot be opened.
    Status TryLock(const std::string& path, bool* busy);
    void Unlock();

private:
    int m_nFd = -1;
};
