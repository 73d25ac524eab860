// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/program_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A scratch folder whose name holds Chinese characters and a space, with the
// XDG variables pointed into it; everything is put back afterwards.
class ProgramPathsTest : public ::testing::Test {
protected:
    // Makes a unique scratch folder with mkdtemp and works inside a subfolder of it whose name
    // holds non-ASCII characters and a space. It records the four variables before overwriting
    // them, since recording afterwards would capture the test values instead of the user's.
    ProgramPathsTest()
    {
        char name[] = "/tmp/farewise-paths-XXXXXX";
        m_root = std::string(::mkdtemp(name)) + u8"/云翼宝 测试";
        fs::create_directories(m_root);
        for (const char* variable : { "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "HOME" }) {
            const char* value = std::getenv(variable);
            // An unset variable is recorded as nullopt, so the destructor can unset it again
            // rather than set it to an empty string.
            m_saved.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
        }
        ::setenv("XDG_CACHE_HOME", (m_root + "/cache").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (m_root + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_root + "/share").c_str(), 1);
        ::setenv("HOME", (m_root + "/home").c_str(), 1);
    }
    // Clears the app folder first, so no later test inherits this test's layout, then puts every
    // recorded variable back exactly as it was found.
    ~ProgramPathsTest() override
    {
        SetAppDir("");
        for (const auto& [variable, value] : m_saved) {
            if (value)
                ::setenv(variable.c_str(), value->c_str(), 1);
            else
                ::unsetenv(variable.c_str());
        }
        // The parent of m_root is the folder mkdtemp made, so the whole scratch tree goes, not
        // just the named subfolder.
        fs::remove_all(fs::path(m_root).parent_path());
    }
    // <root>/<prefix>/bin beside <root>/<prefix>/share/farewise with its page files.
    std::string MakeInstalled(const std::string& prefix)
    {
        // Builds prefix/share/farewise with css, js and index.html, and returns prefix/bin. The
        // tests below pass that bin folder to SetAppDir and expect it to count as an installed
        // copy.
        const std::string pages = m_root + "/" + prefix + "/share/farewise";
        for (const char* folder : { "css", "js" })
            fs::create_directories(pages + "/" + folder);
        std::ofstream(pages + "/index.html") << "<html></html>";
        fs::create_directories(m_root + "/" + prefix + "/bin");
        return m_root + "/" + prefix + "/bin";
    }

    // The named subfolder inside the mkdtemp folder; every XDG value and every expected path is
    // built on it.
    std::string m_root;
    // Each variable's name and its value before the test, in the order they were saved.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

} // namespace

// Both a folder that already has data/ and an empty one count as portable, so the layout cannot
// depend on data/ existing.
TEST_F(ProgramPathsTest, PortableFolderKeepsFilesBesideTheProgram)
{
    // A folder with data/, and one with nothing yet (a fresh --app-dir).
    fs::create_directories(m_root + "/app/data");
    for (const std::string& app : { m_root + "/app", m_root + "/fresh" }) {
        // The trailing slash is given on purpose: AppDir must return the folder without it,
        // "<root>/app/" coming back as "<root>/app".
        SetAppDir(app + "/");
        EXPECT_EQ(AppDir(), app);
        EXPECT_FALSE(IsInstalledCopy());
        EXPECT_TRUE(KeepsFilesBesideProgram());
        EXPECT_EQ(PageDir(), app + "/data");
        EXPECT_EQ(ResultDir(), app + "/data/ticketinfo");
        EXPECT_EQ(ConfigDir(), m_root + "/config/farewise") << "the key store is the user's in every layout";
        EXPECT_EQ(UserDataDir(), m_root + "/share/farewise") << "so is the history";
    }
}

// An installed copy reads its page files from prefix/share/farewise and writes results under the
// user's XDG cache folder.
TEST_F(ProgramPathsTest, InstalledCopyUsesTheUserFolders)
{
    SetAppDir(MakeInstalled("usr"));
    EXPECT_TRUE(IsInstalledCopy());
    EXPECT_FALSE(KeepsFilesBesideProgram());
    EXPECT_EQ(PageDir(), m_root + "/usr/share/farewise");
    EXPECT_EQ(ResultDir(), m_root + "/cache/farewise/ticketinfo");
    EXPECT_EQ(UserDataDir(), m_root + "/share/farewise");

    // Unset or relative XDG values fall back to the home folder.
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("XDG_DATA_HOME", "relative/share", 1);
    // XDG_CACHE_HOME is now unset, so the cache falls back to HOME/.cache. The relative
    // XDG_DATA_HOME "relative/share" is ignored in favour of HOME/.local/share.
    EXPECT_EQ(ResultDir(), m_root + "/home/.cache/farewise/ticketinfo");
    EXPECT_EQ(UserDataDir(), m_root + "/home/.local/share/farewise");
}

// PrepareResultDir creates the results folder and links css and js beside it to the installed page
// files.
TEST_F(ProgramPathsTest, ResultFolderOfAnInstalledCopyReachesThePageFiles)
{
    SetAppDir(MakeInstalled("usr"));
    ASSERT_TRUE(PrepareResultDir());
    const fs::path cache = m_root + "/cache/farewise";
    EXPECT_TRUE(fs::is_directory(cache / "ticketinfo"));
    EXPECT_EQ(fs::read_symlink(cache / "css"), fs::path(m_root + "/usr/share/farewise/css"));
    // is_directory follows the link: ticketinfo/.. is cache/farewise, where js is the link.
    EXPECT_TRUE(fs::is_directory(cache / "ticketinfo/../js")) << "a result page's ../js/ must resolve";

    // Another copy of the program points the links at its own files; a real
    // folder the user put there is left alone.
    fs::remove(cache / "js");
    // The link is replaced by a real folder. After switching to the opt copy, css must be relinked
    // but this js folder kept.
    fs::create_directory(cache / "js");
    SetAppDir(MakeInstalled("opt"));
    ASSERT_TRUE(PrepareResultDir());
    EXPECT_EQ(fs::read_symlink(cache / "css"), fs::path(m_root + "/opt/share/farewise/css"));
    EXPECT_FALSE(fs::is_symlink(cache / "js"));

    // A portable folder needs no links: its pages sit beside data/css.
    SetAppDir(m_root + "/app");
    // A portable folder gets only data/ticketinfo, with no links in data/ or beside it.
    ASSERT_TRUE(PrepareResultDir());
    EXPECT_TRUE(fs::is_directory(m_root + "/app/data/ticketinfo"));
    EXPECT_FALSE(fs::exists(m_root + "/app/css"));
    // symlink_status is used so that even a dangling link counts as existing and fails this check.
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_root + "/app/data/css")));
}

// The app folder is a regular file, so no data/ticketinfo can be created under it. The failure is
// returned as a Status with a message rather than thrown.
TEST_F(ProgramPathsTest, ResultFolderThatCannotBeMadeIsReported)
{
    std::ofstream(m_root + "/file") << "x";
    SetAppDir(m_root + "/file");
    const Status prepared = PrepareResultDir();
    EXPECT_FALSE(prepared);
    EXPECT_NE(prepared.Message().find("cannot create"), std::string::npos) << prepared.Message();
}

TEST(FileUrl, EscapesEveryByteButPathCharactersAndComesBack)
{
    // Letters, digits, '-', '_', '.', '~' and '/' pass through unchanged.
    EXPECT_EQ(FileUrl("/tmp/a-b_c.d~/PEK_SHA_2009-06-27.html"), "file:///tmp/a-b_c.d~/PEK_SHA_2009-06-27.html");
    // UTF-8 bytes, the space, ';', '|', '%', '#' and '?' become %XX with upper-case hex.
    EXPECT_EQ(FileUrl(u8"/home/u/云翼宝 测试/x;y|z%#?.html"),
        "file:///home/u/%E4%BA%91%E7%BF%BC%E5%AE%9D%20%E6%B5%8B%E8%AF%95/x%3By%7Cz%25%23%3F.html");
    // Each path comes back byte for byte, including bytes that are not valid UTF-8.
    for (const std::string path : { "/a/b.html", u8"/home/u/云翼宝 测试/x;y|z%#?.html", "/\xff\x80 odd bytes" })
        EXPECT_EQ(PathFromFileUrl(FileUrl(path)), path);
    EXPECT_EQ(PathFromFileUrl("/plain/path.html"), "");
    EXPECT_EQ(PathFromFileUrl("file:///50%"), "/50%") << "a lone percent sign is kept";
}
