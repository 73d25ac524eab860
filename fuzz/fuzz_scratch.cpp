// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzz_scratch.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Scratch owns one folder made by mkdtemp. Its destructor removes the folder and everything in it,
// ignoring errors, when the static in ScratchDir is destroyed at exit.
struct Scratch {
    fs::path path;
    Scratch()
    {
        std::string base = (fs::temp_directory_path() / "farewise-fuzz-XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, so base must be a writable buffer; if no
        // folder can be made, the run stops as a finding.
        if (::mkdtemp(base.data()) == nullptr)
            FuzzFailure("cannot make a scratch folder under " + fs::temp_directory_path().string());
        path = base;
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

} // namespace

const fs::path& ScratchDir()
{
    // The folder is made on the first call only; every later call returns the same path.
    static Scratch scratch;
    return scratch.path;
}

fs::path WriteScratchFile(const std::string& name, const uint8_t* data, size_t size)
{
    fs::path path = ScratchDir() / name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // flush fails when the open or the write failed, so this one check covers both.
    if (!out.flush())
        FuzzFailure("cannot write " + path.string());
    return path;
}

void FuzzFailure(const std::string& what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}
