// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

CRunLock::~CRunLock() { Unlock(); }

bool CRunLock::TryLock(const std::string& path, bool* busy, std::string* error)
{
    *busy = false;
    if (m_nFd >= 0)
        return true;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        close(fd);
        if (why == EWOULDBLOCK) {
            *busy = true;
            return false;
        }
        *error = path + ": " + std::strerror(why);
        return false;
    }
    m_nFd = fd;
    return true;
}

void CRunLock::Unlock()
{
    if (m_nFd < 0)
        return;
    // The file stays: removing it would let a third run lock a new file
    // while a second still waits on the old one.
    close(m_nFd);
    m_nFd = -1;
}
