// SPDX-License-Identifier: GPL-3.0-or-later
// An update archive unpacked as the updater unpacks it, into a folder inside a
// fence: nothing may appear beside that folder, and no link inside it.
#include "fuzz_scratch.h"
#include "updater/zip_extract.h"

#include <system_error>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fs::path archive = WriteScratchFile("update.zip", data, size);
    const fs::path fence = ScratchDir() / "fence";
    const fs::path folder = fence / "program";
    std::error_code error;
    fs::remove_all(fence, error);
    fs::create_directories(folder, error);

    if (ZipArchive* zip = ZipOpen(archive.string())) {
        ZipSetBaseDir(zip, folder.string());
        ZipEntry count;
        if (ZipGetItem(zip, -1, &count) == kZipOk) {
            for (int i = 0; i < count.index; ++i) {
                ZipEntry entry;
                if (ZipGetItem(zip, i, &entry) == kZipOk)
                    ZipExtractItem(zip, i, entry.name);
            }
        }
        ZipClose(zip);
    }

    for (const fs::directory_entry& entry : fs::directory_iterator(fence))
        FUZZ_CHECK(entry.path() == folder, "the archive wrote " + entry.path().string() + " outside its folder");
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        FUZZ_CHECK(!entry.is_symlink(), "the archive made a link: " + entry.path().string());
    fs::remove_all(fence, error);
    return 0;
}
