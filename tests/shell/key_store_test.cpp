// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/key_store.h"

#include "tests/support/small_tmpfs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Each test gets its own empty folder; removing it first clears what an earlier run left, so
// results never depend on past runs.
fs::path TempDir(const char* name)
{
    fs::path dir = fs::path(::testing::TempDir()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Reads the file byte for byte, so a store can be compared exactly before and after a failed save.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TEST(KeyStore, KeepsAnyText)
{
    // Neither "new folder" nor the file exists yet, so the first Save has to create the missing
    // folder itself.
    fs::path file = TempDir("keystore-text") / "new folder" / "keys";
    {
        CKeyStore store(file.string());
        // Key, name and value hold backslashes, brackets, equals signs and a line break; a second
        // store reading the file must return the value unchanged.
        store.SetValue("HKEY_X\\[odd]=key", "na=me", "line\nbreak \\ [x]");
        ASSERT_TRUE(store.Save()) << "the folder is made when missing";
    }
    CKeyStore reread(file.string());
    EXPECT_EQ(reread.GetValue("HKEY_X\\[odd]=key", "na=me"), "line\nbreak \\ [x]");
}

TEST(KeyStore, AFailedSaveSaysWhyAndKeepsTheStore)
{
    // A store whose folder is a file cannot be written at all.
    const fs::path dir = TempDir("keystore-blocked");
    // A plain file takes the folder's place, so creating the store's folder fails.
    std::ofstream(dir / "config") << "a file where the folder should be";
    CKeyStore blocked((dir / "config" / "keys").string());
    blocked.SetValue("HKEY_X", "", "value");
    const Status status = blocked.Save();
    EXPECT_FALSE(status);
    EXPECT_NE(status.Message().find((dir / "config").string()), std::string::npos) << status.Message();

    // On a full disk the last good store stays whole, and no temporary file is left.
    CSmallTmpfs disk("64k");
    // Mounting a small disk may not be possible here; Why() gives the reason for the skip.
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    const fs::path file = fs::path(disk.Path()) / "keys";
    CKeyStore store(file.string());
    store.SetValue("HKEY_X", "kept", "yes");
    ASSERT_TRUE(store.Save());
    const std::string before = ReadAll(file);
    // With the disk full, the 100000-byte value cannot fit, so this Save must fail.
    disk.Fill();
    store.SetValue("HKEY_X", "more", std::string(100000, 'x'));
    const Status full = store.Save();
    // Space is freed before the checks, so a failed expectation never leaves the disk full.
    disk.Free();
    EXPECT_EQ(full.Code(), StatusCode::NoSpace) << full.Message();
    EXPECT_EQ(ReadAll(file), before);
    size_t entries = 0;
    // A count of exactly one means the failed save left no temporary file beside the store.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(disk.Path()))
        ++entries;
    EXPECT_EQ(entries, 1u) << "only the store itself";
}

// The store is the user's alone from its first save, and a mode the user
// chose survives every later one.
TEST(KeyStore, StaysPrivate)
{
    const fs::path file = TempDir("keystore-mode") / "keys";
    // Masking keeps only the permission bits, so the comparisons ignore any other bits.
    auto mode = [&] { return fs::status(file).permissions() & fs::perms::mask; };
    CKeyStore store(file.string());
    store.SetValue("HKEY_X", "a", "1");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write);
    // Group read is added by hand; the next Save must keep it rather than reset the mode to
    // owner-only.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    store.SetValue("HKEY_X", "b", "2");
    ASSERT_TRUE(store.Save());
    EXPECT_EQ(mode(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}
