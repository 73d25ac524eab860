// SPDX-License-Identifier: GPL-3.0-or-later
// fetch_file URL FILE: one CHttpDownload of URL into FILE, for the download
// benchmark; prints the wall time in seconds.
#include "updater/http_download.h"

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fetch_file URL FILE\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    CHttpDownload download;
    DownloadResult result = download.Download(argv[1], argv[2]);
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!result) {
        std::fprintf(stderr, "fetch_file: download failed\n");
        return 1;
    }
    std::printf("%.4f\n", took.count());
    return 0;
}
