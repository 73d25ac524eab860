// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file (KEY=VALUE lines) as FAREWISE_SETTINGS names it.
#include "fuzz_scratch.h"
#include "platform/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first call creates the empty file and keeps its path; each input then overwrites that
    // same file.
    static const std::string path = WriteScratchFile("settings", nullptr, 0).string();
    WriteScratchFile("settings", data, size);
    Settings& settings = Settings::Instance();
    // Settings::Instance is shared by every run, so resetting keeps one input's values from
    // carrying into the next.
    settings.ResetToDefaults();
    if (const Status loaded = settings.LoadFile(path); !loaded)
        FUZZ_CHECK(!loaded.Message().empty(), "a refused settings file without a reason");
    // Every key is read whether or not the load was refused.
    for (const std::string& key : Settings::Keys())
        settings.Get(key);
    return 0;
}
