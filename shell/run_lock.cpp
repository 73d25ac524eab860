// SPDX-License-Identifier: GPL-3.0-or-later
#include "run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

CRunLock::~CRunLock() { Unlock(); }

Status CRunLock::TryLock(const std::string& path, bool* busy)
{
    *busy = false;
    if (m_nFd >= 0)
        return Status::Ok();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Status::FromErrno(errno, path);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        close(fd);
        *busy = why == EWOULDBLOCK;
        return Status::FromErrno(why, path);
    }
    m_nFd = fd;
    return Status::Ok();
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
