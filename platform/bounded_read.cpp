// SPDX-License-Identifier: GPL-3.0-or-later
#include "bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

// Picks the largest unit that divides the size exactly: 64 << 20 gives "64 MB", 2048 gives "2 KB",
// and 1536 gives "1536 bytes".
std::string SizeText(size_t bytes)
{
    if (bytes >= (size_t { 1 } << 20) && bytes % (size_t { 1 } << 20) == 0)
        return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

// Checks the file's kind and declared size with fstat before reading, then reads in 64 KB pieces.
// On every failure `bytes` is left empty.
Status ReadFileBounded(const std::string& path, size_t cap, std::string* bytes, bool requireRegular)
{
    bytes->clear();
    // O_NONBLOCK: opening a FIFO with no writer must not hang; cleared below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return Status::FromErrno(errno, "cannot read " + path);
    // Closes the descriptor on every return below, the successful one included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer { fd };
    struct stat info { };
    if (::fstat(fd, &info) != 0)
        return Status::FromErrno(errno, "cannot read " + path);
    if (S_ISDIR(info.st_mode))
        return { StatusCode::Invalid, path + " is a folder, not a file" };
    if (requireRegular && !S_ISREG(info.st_mode))
        return { StatusCode::Invalid, path + " is not a regular file" };
    const bool regular = S_ISREG(info.st_mode);
    // Only a regular file has a size worth trusting here; a pipe or device is caught by the count
    // in the loop instead.
    if (regular && static_cast<unsigned long long>(info.st_size) > cap)
        return { StatusCode::Invalid,
            path + " is larger than " + SizeText(cap) + " (" + std::to_string(info.st_size) + " bytes): refused" };
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (regular)
        bytes->reserve(static_cast<size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            bytes->clear();
            return Status::FromErrno(error, "cannot read " + path);
        }
        // A read of zero bytes is end of file, the only successful way out of the loop.
        if (n == 0)
            return Status::Ok();
        // Checked before appending, so the held text never passes cap: with cap 100 and 90 held, a
        // read of 20 is refused whole, not cut.
        if (bytes->size() + static_cast<size_t>(n) > cap) {
            bytes->clear();
            bytes->shrink_to_fit();
            return { StatusCode::Invalid, path + " holds more than " + SizeText(cap) + ": refused" };
        }
        bytes->append(buffer, static_cast<size_t>(n));
    }
}
