// SPDX-License-Identifier: GPL-3.0-or-later
// What the fuzz targets share: a private scratch folder for inputs that must be
// files, and a stop that names the broken promise.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// A folder of this process's own (under $TMPDIR), removed when the process ends.
const std::filesystem::path& ScratchDir();

// Writes the input to ScratchDir()/name and returns the path.
std::filesystem::path WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

inline std::string_view AsText(const uint8_t* data, size_t size)
{
    return { reinterpret_cast<const char*>(data), size };
}

// Ends the run as a finding: libFuzzer keeps the input that led here.
[[noreturn]] void FuzzFailure(const std::string& what);
#define FUZZ_CHECK(condition, what)                                                                                    \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            FuzzFailure(what);                                                                                         \
    } while (0)
