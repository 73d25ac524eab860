// SPDX-License-Identifier: GPL-3.0-or-later
// An update archive applied as the updater applies it, to a program folder
// inside a fence: whole or not at all, nothing left beside the folder (the
// staging folder included), and no link inside it.
#include "fuzz_scratch.h"
#include "updater/update_apply.h"

#include <fstream>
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
    const std::string kept = "the installed program\n";
    std::ofstream(folder / "Farewise", std::ios::binary) << kept;

    const ApplyResult result = ApplyArchive(archive.string(), folder.string());

    for (const fs::directory_entry& entry : fs::directory_iterator(fence))
        FUZZ_CHECK(entry.path() == folder, "the update left " + entry.path().string() + " beside the program folder");
    int files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        FUZZ_CHECK(!entry.is_symlink(), "the update made a link: " + entry.path().string());
        ++files;
    }
    if (!result.Ok()) {
        std::ifstream in(folder / "Farewise", std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FUZZ_CHECK(files == 1 && now == kept, "a failed update changed the program folder");
    }
    fs::remove_all(fence, error);
    return 0;
}
