// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The temporary file's name: hidden, in the target's folder (a rename never
// crosses file systems), unique per process and per write.
std::string TempNameFor(const std::string& path)
{
    static std::atomic<unsigned> counter { 0 };
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + std::to_string(getpid()) + "." + std::to_string(counter++) + ".tmp";
}

} // namespace

CAtomicFile::CAtomicFile(std::string path, mode_t newFileMode)
    : m_strPath(std::move(path))
    , m_nNewFileMode(newFileMode)
{
}

CAtomicFile::~CAtomicFile() { Discard(); }

Status CAtomicFile::Open()
{
    Discard();
    // A link is followed: the file it names is replaced, the link stays.
    if (char* real = ::realpath(m_strPath.c_str(), nullptr)) {
        m_strPath = real;
        std::free(real);
    }
    struct stat info { };
    const bool exists = ::stat(m_strPath.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode))
            return Status::FromErrno(EISDIR, m_strPath);
        // A device or a pipe is written in place: renaming over it would
        // replace the device itself, and it keeps nothing to protect.
        m_nFd = ::open(m_strPath.c_str(), O_WRONLY | O_CLOEXEC);
        return m_nFd >= 0 ? Status::Ok() : Status::FromErrno(errno, m_strPath);
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_strTemp = TempNameFor(m_strPath);
        // A replacement starts private and then takes the old file's owner and
        // mode (in that order: a change of owner clears set-id bits), so it is
        // never readable by more people than the file it replaces.
        m_nFd = ::open(m_strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : m_nNewFileMode);
        if (m_nFd >= 0) {
            if (exists) {
                // Only root may give a file away; a user keeps its own anyway.
                if (info.st_uid != ::geteuid() || info.st_gid != ::getegid())
                    (void)!::fchown(m_nFd, info.st_uid, info.st_gid);
                if (::fchmod(m_nFd, info.st_mode & 07777) != 0) {
                    const int error = errno;
                    Discard();
                    return Status::FromErrno(error, m_strPath);
                }
            }
            return Status::Ok();
        }
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    m_strTemp.clear();
    return Status::FromErrno(error, m_strPath);
}

Status CAtomicFile::Write(std::string_view bytes)
{
    if (m_nFd < 0)
        return Status::FromErrno(EBADF, m_strPath);
    Status written = WriteAll(m_nFd, bytes, m_strPath);
    if (!written)
        Discard();
    return written;
}

Status CAtomicFile::Commit(bool sync)
{
    if (m_nFd < 0)
        return Status::FromErrno(EBADF, m_strPath);
    const int synced = sync ? ::fsync(m_nFd) : 0;
    const int syncError = errno;
    // close reports what a network or delayed-allocation file system could
    // only find out then (a full disk).
    const int closed = ::close(m_nFd);
    const int closeError = errno;
    m_nFd = -1;
    if (synced != 0 || closed != 0) {
        Discard();
        return Status::FromErrno(synced != 0 ? syncError : closeError, m_strPath);
    }
    if (m_strTemp.empty()) // written in place
        return Status::Ok();
    if (std::rename(m_strTemp.c_str(), m_strPath.c_str()) != 0) {
        const int error = errno;
        Discard();
        return Status::FromErrno(error, m_strPath);
    }
    m_strTemp.clear();
    return Status::Ok();
}

void CAtomicFile::Discard()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
    if (!m_strTemp.empty())
        ::unlink(m_strTemp.c_str());
    m_strTemp.clear();
}

Status WriteAll(int fd, std::string_view bytes, std::string_view what)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Status::FromErrno(n < 0 ? errno : EIO, what);
        p += n;
        left -= static_cast<size_t>(n);
    }
    return Status::Ok();
}

Status WriteFileAtomically(const std::string& path, std::string_view bytes, bool sync, mode_t newFileMode)
{
    CAtomicFile file(path, newFileMode);
    Status status = file.Open();
    if (status)
        status = file.Write(bytes);
    if (status)
        status = file.Commit(sync);
    return status;
}
