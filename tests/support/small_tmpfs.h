// SPDX-License-Identifier: GPL-3.0-or-later
// A small tmpfs of its own for a test that needs a full disk: mounted under a
// new folder in /tmp (root only; Mounted() says whether it worked and Why()
// why not), filled to the last byte on request, unmounted at the end.
#pragma once
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

class CSmallTmpfs {
public:
    explicit CSmallTmpfs(const char* size = "1m")
    {
        char pattern[] = "/tmp/farewise-tmpfs-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            m_strWhy = std::strerror(errno);
            return;
        }
        m_strPath = pattern;
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", m_strPath.c_str(), "tmpfs", 0, options.c_str()) == 0)
            m_bMounted = true;
        else
            m_strWhy = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    }
    ~CSmallTmpfs()
    {
        if (m_bMounted)
            ::umount2(m_strPath.c_str(), MNT_DETACH);
        if (!m_strPath.empty())
            ::rmdir(m_strPath.c_str());
    }
    CSmallTmpfs(const CSmallTmpfs&) = delete;
    CSmallTmpfs& operator=(const CSmallTmpfs&) = delete;

    bool Mounted() const { return m_bMounted; }
    const std::string& Why() const { return m_strWhy; }
    const std::string& Path() const { return m_strPath; }

    // Takes every free byte: a page at a time, then byte by byte.
    void Fill()
    {
        const int fd = ::open(Filler().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        static const char block[4096] = {};
        while (::write(fd, block, sizeof block) > 0) { }
        while (::write(fd, block, 1) > 0) { }
        ::close(fd);
    }
    // Gives the space back.
    void Free() { ::unlink(Filler().c_str()); }
    // Makes it read-only, as a read-only mount of the user's data folder is:
    // no write succeeds, not even root's. Fails while a file is open for writing.
    bool RemountReadOnly()
    {
        return ::mount(nullptr, m_strPath.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    std::string Filler() const { return m_strPath + "/.filler"; }

private:
    std::string m_strPath;
    std::string m_strWhy;
    bool m_bMounted = false;
};
