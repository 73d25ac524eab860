// SPDX-License-Identifier: GPL-3.0-or-later
// The updater's reading of an HTTP response: the connection's reader, which
// must hand out exactly the bytes that arrived however they are asked for,
// and the head (status, redirects against the address of a download in
// progress, length, Last-Modified). Byte 0 chooses the reader's ring size,
// byte 1 the sizes it is asked for; the rest is the response.
#include "fuzz_scratch.h"
#include "updater/http_download.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connection that delivers `bytes` and then ends.
std::unique_ptr<SockReader> ReaderOver(std::string_view bytes, int ringSize)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        FuzzFailure("no socket pair");
    int bufferSize = static_cast<int>(bytes.size()) + 4096;
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    ::setsockopt(ends[1], SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    if (!SockSendAll(ends[0], bytes.data(), static_cast<int>(bytes.size()), 1000))
        FuzzFailure("the response did not fit the socket pair");
    ::close(ends[0]);
    std::unique_ptr<SockReader> reader;
    if (!ReaderCreate(ends[1], ringSize, &reader))
        FuzzFailure("no reader over the socket pair");
    return reader;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 32768)
        return 0;
    const int ringSize = 1 + data[0] % 64;
    const int askFor = data[1] % 80; // 0 asks for one byte at a time
    const std::string_view response = AsText(data + 2, size - 2);

    std::unique_ptr<SockReader> reader = ReaderOver(response, ringSize);
    std::string received;
    char block[128];
    for (;;) {
        if (askFor == 0) {
            unsigned char c = 0;
            if (!ReaderGetByte(reader.get(), 1000, &c))
                break;
            received += static_cast<char>(c);
        } else {
            int n = 0;
            const Status read = ReaderRead(reader.get(), block, askFor, 1000, &n);
            FUZZ_CHECK(n >= 0 && n <= askFor, "the reader gave more than it was asked for");
            FUZZ_CHECK(read ? n > 0 : n == 0, "the reader's count and answer disagree");
            if (!read)
                break;
            received.append(block, static_cast<size_t>(n));
        }
    }
    FUZZ_CHECK(received == response, "the reader changed the bytes of the response");
    ReaderFree(std::move(reader), true);

    // The head line by line, with a buffer short enough to cut long lines.
    reader = ReaderOver(response, ringSize);
    char line[32];
    bool cut = false;
    std::string lines;
    while (ReaderReadLine(reader.get(), line, sizeof line, &cut, 1000))
        lines += line;
    lines += line;
    FUZZ_CHECK(lines.size() <= response.size(), "the lines hold more than the response");
    ReaderFree(std::move(reader), true);

    CHttpDownload download;
    // QueryInfo fails at once on the reserved port 0, leaving the address set.
    download.SetTimeouts(1, 1, 1);
    download.QueryInfo("http://127.0.0.1:0/dir/sub/update.zip", nullptr, nullptr);
    int64_t length = 0;
    int status = 0;
    time_t modified = 0;
    download.ParseResponse(std::string(response), &length, &status, &modified);
    time_t date = 0;
    CHttpDownload::ParseHttpDate(std::string(response), &date);
    return 0;
}
