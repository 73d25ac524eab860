// SPDX-License-Identifier: GPL-3.0-or-later
// The updater's reading of an HTTP response head: status, redirects (against
// the address of a download in progress), length and Last-Modified.
#include "fuzz_scratch.h"
#include "updater/http_download.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string block(AsText(data, size));
    CHttpDownload download;
    // QueryInfo fails at once on the reserved port 0, leaving the address set.
    download.SetTimeouts(1, 1, 1);
    download.QueryInfo("http://127.0.0.1:0/dir/sub/update.zip", nullptr, nullptr);

    int64_t length = 0;
    int status = 0;
    time_t modified = 0;
    const int result = download.ParseResponse(block, &length, &status, &modified);
    FUZZ_CHECK(result >= 0 && result <= 3, "an unknown answer from ParseResponse");
    time_t date = 0;
    CHttpDownload::ParseHttpDate(block, &date);
    return 0;
}
