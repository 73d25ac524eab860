// SPDX-License-Identifier: GPL-3.0-or-later
// The reply text of a direct download: the same bytes give the same text
// whatever pieces the connection delivers them in. The first byte chooses
// the piece size.
#include "fuzz_scratch.h"
#include "platform/http_fetch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t piece = 1 + data[0] % 17;
    std::string_view bytes = AsText(data + 1, size - 1);

    const std::string whole = ReplyTextFromBytes(bytes);
    ReplyLineReader reader;
    for (size_t at = 0; at < bytes.size(); at += piece)
        reader.Feed(bytes.substr(at, piece));
    FUZZ_CHECK(reader.Finish() == whole, "the reply text depends on how the bytes arrived");
    return 0;
}
