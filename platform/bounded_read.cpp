// SPDX-License-Identifier: GPL-3.0-or-later
#include "bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::string SizeText(size_t bytes)
{
    if (bytes >= (size_t { 1 } << 20) && bytes % (size_t { 1 } << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

bool ReadFileBounded(const std::string& path, size_t cap, std::string* bytes, std::string* error, bool requireRegular)
{
    bytes->clear();
    // O_NONBLOCK: opening a FIFO with no writer must not hang; cleared below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        *error = path + " is a folder, not a file";
        return false;
    }
    if (requireRegular && !S_ISREG(info.st_mode)) {
        *error = path + " is not a regular file";
        return false;
    }
    const bool regular = S_ISREG(info.st_mode);
    if (regular && static_cast<unsigned long long>(info.st_size) > cap) {
        *error = path + " is larger than " + SizeText(cap) + " (" + std::to_string(info.st_size) + " bytes): refused";
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (regular)
        bytes->reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
            bytes->clear();
            return false;
        }
        if (n == 0)
            return true;
        if (bytes->size() + static_cast<size_t>(n) > cap) {
            *error = path + " holds more than " + SizeText(cap) + ": refused";
            bytes->clear();
            bytes->shrink_to_fit();
            return false;
        }
        bytes->append(buffer, static_cast<size_t>(n));
    }
}
