// SPDX-License-Identifier: GPL-3.0-or-later
#include "atomic_file.h"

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

CAtomicFile::CAtomicFile(std::string path)
    : m_strPath(std::move(path))
{
}

CAtomicFile::~CAtomicFile() { Discard(); }

bool CAtomicFile::Open()
{
    Discard();
    // A link is followed: the file it names is replaced, the link stays.
    if (char* real = ::realpath(m_strPath.c_str(), nullptr)) {
        m_strPath = real;
        std::free(real);
    }
    struct stat info { };
    if (::stat(m_strPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
            m_nError = EISDIR;
            return false;
        }
        // A device or a pipe is written in place: renaming over it would
        // replace the device itself, and it keeps nothing to protect.
        m_nFd = ::open(m_strPath.c_str(), O_WRONLY | O_CLOEXEC);
        m_nError = m_nFd < 0 ? errno : 0;
        return m_nFd >= 0;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_strTemp = TempNameFor(m_strPath);
        m_nFd = ::open(m_strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (m_nFd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    m_nError = errno;
    m_strTemp.clear();
    return false;
}

bool CAtomicFile::Write(std::string_view bytes)
{
    if (m_nFd < 0) {
        m_nError = m_nError ? m_nError : EBADF;
        return false;
    }
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_nFd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_nError = n < 0 ? errno : EIO;
            Discard();
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

bool CAtomicFile::Commit()
{
    if (m_nFd < 0) {
        m_nError = m_nError ? m_nError : EBADF;
        return false;
    }
    // close reports what a network or delayed-allocation file system could
    // only find out then (a full disk).
    const int closed = ::close(m_nFd);
    m_nFd = -1;
    if (m_strTemp.empty()) { // written in place
        m_nError = closed != 0 ? errno : 0;
        return closed == 0;
    }
    if (closed != 0 || std::rename(m_strTemp.c_str(), m_strPath.c_str()) != 0) {
        m_nError = errno;
        Discard();
        return false;
    }
    m_strTemp.clear();
    return true;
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

std::string WriteFileAtomically(const std::string& path, std::string_view bytes)
{
    CAtomicFile file(path);
    if (file.Open() && file.Write(bytes) && file.Commit())
        return "";
    return path + ": " + std::strerror(file.Error());
}
