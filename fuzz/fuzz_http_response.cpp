// SPDX-License-Identifier: GPL-3.0-or-later
// The updater's reading of an HTTP response head (status, redirects against
// the address of a download in progress, length, Last-Modified). The
// exchange itself is libcurl's. Bytes 0 and 1 are kept from the seeds' older
// form and not used; the rest is the response.
#include "fuzz_scratch.h"
#include "updater/http_download.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size > 32768)
        return 0;
    const std::string_view response = AsText(data + 2, size - 2);

    CHttpDownload download;
    // QueryInfo fails at once on the reserved port 0, leaving the address set.
    download.SetTimeouts(1, 1, 1);
    download.QueryInfo("http://127.0.0.1:0/dir/sub/update.zip", nullptr, nullptr);
    int64_t length = 0;
    int status = 0;
    time_t modified = 0;
    download.ParseResponse(std::string(response), &length, &status, &modified);
    FUZZ_CHECK(length >= -1, "a length below -1");
    time_t date = 0;
    CHttpDownload::ParseHttpDate(std::string(response), &date);
    return 0;
}
