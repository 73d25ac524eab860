// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_support.h"
#include "updater/update_apply.h"
#include "updater/zip_extract.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

using namespace testing_support;

namespace {

// Builds a time_t from calendar fields read as local time. DOS date fields in an archive carry no
// zone, so expected DOS times are rebuilt the same way on the machine running the test.
time_t LocalTime(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // -1 lets mktime decide whether daylight saving applies on that day; a fixed 0 would be an
    // hour off for summer dates in zones that shift.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

// Uses lstat, so a symbolic link is described itself and not its target. On failure it records a
// test failure and returns a zeroed struct, so the caller's mode and time checks fail instead of
// reading garbage.
struct stat Stat(const std::string& path)
{
    struct stat st { };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Extracts every entry as the updater does; returns each entry's result by name.
std::map<std::string, ZipResult> ExtractAll(const std::string& archive, const std::string& base)
{
    std::map<std::string, ZipResult> results;
    ZipArchivePtr zip = ZipOpen(archive);
    EXPECT_NE(zip, nullptr);
    if (zip == nullptr)
        return results;
    // The names later given to ZipExtractItem are resolved under this folder.
    EXPECT_EQ(ZipSetBaseDir(zip.get(), base), ZipResult::kOk);
    ZipEntry count;
    // Index -1 asks about the archive rather than an entry; the returned index field carries the
    // entry count that bounds the loop.
    EXPECT_EQ(ZipGetItem(zip.get(), -1, &count), ZipResult::kOk);
    for (int i = 0; i < count.index; ++i) {
        ZipEntry e;
        EXPECT_EQ(ZipGetItem(zip.get(), i, &e), ZipResult::kOk);
        // Each entry is extracted under the name as stored, so the extractor does its own cleaning
        // and refusing. Results are keyed by that raw name; a repeated name keeps only the last
        // result.
        results[e.name] = ZipExtractItem(zip.get(), i, e.name);
    }
    // ZipClose takes the handle by move, and its own result is checked too.
    EXPECT_EQ(ZipClose(std::move(zip)), ZipResult::kOk);
    return results;
}

// std::system returns the shell's wait status, so 0 means the command ran and exited with 0.
int Shell(const std::string& command) { return std::system(command.c_str()); }

} // namespace

TEST(ZipNames, MadeRelative)
{
    // Drive prefixes and leading slashes are dropped, both separators count, and each ".." cancels
    // the segment before it or is dropped at the front. For example, "a\\..\\b/../c.txt" cancels a
    // and then b, leaving "c.txt".
    const std::pair<const char*, const char*> cases[] = {
        { "C:\\tmp\\a.txt", "tmp\\a.txt" }, { "/abs/b.txt", "abs/b.txt" }, { "x/../../y.txt", "y.txt" },
        { "../y.txt", "y.txt" }, { "..\\..\\y.txt", "y.txt" }, { "a\\..\\b/../c.txt", "c.txt" },
        { "//C:/d.txt", "d.txt" }, { "dir/sub/e.txt", "dir/sub/e.txt" },
        { "a/..\\..", ".." }, // still a climb: refused when written
    };
    for (const auto& [raw, expected] : cases)
        EXPECT_EQ(ZipSafeName(raw), expected) << raw;
}

// What the updater refuses outright; dots that do not climb are ordinary names.
TEST(ZipNames, LeavingTheBase)
{
    // True for any segment that is exactly "..", even one that stays inside as in "x/../y", and
    // for a leading slash, backslash or drive letter with colon. Dots inside a segment, as in
    // "a..b" or "..x", do not count.
    const std::pair<const char*, bool> cases[] = {
        { "../x", true },
        { "..\\x", true },
        { "a/../../x", true },
        { "a\\..\\..\\x", true },
        { "a/..", true },
        { "x/../y", true },
        { "/abs", true },
        { "\\abs", true },
        { "C:x", true },
        { "C:\\x", true },
        { "a..b/c", false },
        { "data/x..", false },
        { ".../x", false },
        { ".hidden/..x", false },
        { "dir/sub/e.txt", false },
    };
    for (const auto& [raw, leaves] : cases)
        EXPECT_EQ(ZipNameLeavesBase(raw), leaves) << raw;
}

TEST(ZipExtract, HostileNamesStayInsideTheBase)
{
    TempDir dir;
    std::string base = dir / "base";
    std::filesystem::create_directories(base);
    // These names mix cleaned and refused cases: the first three are written under their cleaned
    // names, and the bare ".." must be refused.
    ASSERT_TRUE(ZipWrite(dir / "h.zip",
        { { "C:\\tmp\\a.txt", "a" }, { "/abs/b.txt", "b" }, { "x/../../y.txt", "y" }, { "a/..\\..", "climb" },
            { "..", "climb" } }));
    auto results = ExtractAll(dir / "h.zip", base);
    EXPECT_EQ(ReadFile(base + "/tmp/a.txt"), "a");
    EXPECT_EQ(ReadFile(base + "/abs/b.txt"), "b");
    EXPECT_EQ(ReadFile(base + "/y.txt"), "y");
    EXPECT_EQ(results[".."], ZipResult::kRefused);
    // Nothing but the base folder and the archive beside it.
    std::vector<std::string> beside;
    // Listing the temporary folder shows that no entry landed beside the base.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string> { "base", "h.zip" }));
}

TEST(ZipExtract, AttributesAndModes)
{
    TempDir dir;
    struct Case {
        const char* name;
        // Host 3 puts a Unix mode in the upper 16 bits of the external attributes; host 0 puts DOS
        // attribute bits in the low byte.
        unsigned host;
        unsigned long external;
        uint32_t attr;
        unsigned mode;
    };
    // The DOS bits add up, for example 0x21 is archive 0x20 plus read-only 0x01, and 0x06 is
    // hidden 2 plus system 4. With no Unix mode, a file gets 0666 masked by the umask of 022,
    // which gives 0644, or 0444 when read-only.
    const Case cases[] = {
        { "ro.txt", 3, 0100444u << 16, kAttrReadOnly | kAttrArchive, 0444 },
        { "tool", 3, 0104755u << 16, kAttrArchive, 0755 }, // set-user-id never carried over
        { "plain.txt", 3, 0100644u << 16, kAttrArchive, 0644 },
        { "dos-ro.txt", 0, 0x21, kAttrReadOnly | kAttrArchive, 0444 },
        { "dos-hidden.txt", 0, 0x06, kAttrHidden | kAttrSystem, 0644 },
        { "folder/", 3, (040755u << 16) | 0x10, kAttrDirectory | kAttrArchive, 0755 },
    };
    std::vector<ZipSpec> specs;
    for (const auto& c : cases) {
        ZipSpec s;
        s.name = c.name;
        // Names ending in '/' are directory entries and carry no data.
        s.data = std::string(c.name).back() == '/' ? "" : c.name;
        s.host = c.host;
        s.external = c.external;
        specs.push_back(s);
    }
    ASSERT_TRUE(ZipWrite(dir / "m.zip", specs));
    // The umask is fixed at 022 so that modes built from defaults are predictable; the old mask is
    // put back at the end.
    mode_t mask = ::umask(022);
    ZipArchivePtr zip = ZipOpen(dir / "m.zip");
    ASSERT_NE(zip, nullptr);
    ZipSetBaseDir(zip.get(), dir / "out");
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        ZipEntry e;
        ASSERT_EQ(ZipGetItem(zip.get(), i, &e), ZipResult::kOk);
        EXPECT_EQ(e.attr, cases[i].attr) << cases[i].name;
        EXPECT_EQ(ZipExtractItem(zip.get(), i, e.name), ZipResult::kOk) << cases[i].name;
        // The 07777 mask keeps the set-id bits, so the tool case shows 04755 arriving as 0755.
        EXPECT_EQ(Stat(dir / "out/" + e.name).st_mode & 07777, cases[i].mode) << cases[i].name;
    }
    ZipClose(std::move(zip));
    ::umask(mask);
}

TEST(ZipExtract, TimesFromDosFieldsAndTheUtBlock)
{
    TempDir dir;
    const uint32_t kMtime = 1247661296; // 2009-07-15 12:34:56 UTC
    ZipSpec onlyMtime { "m.txt", "m" };
    // Flag 1 in the extended timestamp block means only a modification time follows; flag 7 adds
    // access and creation times, in that order.
    onlyMtime.localExtra = UtBlock(1, { kMtime });
    ZipSpec all { "all.txt", "a" };
    all.localExtra = UtBlock(7, { kMtime, kMtime - 100, kMtime - 200 });
    ZipSpec dosOnly { "dos.txt", "d" };
    ASSERT_TRUE(ZipWrite(dir / "t.zip", { onlyMtime, all, dosOnly }));
    ExtractAll(dir / "t.zip", dir / "out");

    const time_t dos = LocalTime(2010, 1, 1, 12, 0, 0);
    EXPECT_EQ(Stat(dir / "out/m.txt").st_mtime, kMtime);
    // Without an access time in the block, the entry's DOS time is used for it.
    EXPECT_EQ(Stat(dir / "out/m.txt").st_atime, dos);
    EXPECT_EQ(Stat(dir / "out/all.txt").st_mtime, kMtime);
    EXPECT_EQ(Stat(dir / "out/all.txt").st_atime, kMtime - 100);
    EXPECT_EQ(Stat(dir / "out/dos.txt").st_mtime, dos);
}

TEST(ZipExtract, ExistingFiles)
{
    TempDir dir;
    // The old content is longer than the new, so reading back exactly "new" shows the file is
    // truncated and not overwritten in place.
    WriteFile(dir / "out/replace.txt", "old content that is longer");
    WriteFile(dir / "out/frozen.txt", "kept");
    ::chmod((dir / "out/frozen.txt").c_str(), 0444);
    WriteFile(dir / "out/good.bin", "the good old file");
    // A CRC mismatch is only seen after decompressing, so the new data must go somewhere other
    // than good.bin until it checks out.
    ZipSpec bad { "good.bin", "damaged new data" };
    bad.wrongCrc = true;
    ASSERT_TRUE(ZipWrite(dir / "e.zip", { { "replace.txt", "new" }, { "frozen.txt", "overwritten" }, bad }));
    auto results = ExtractAll(dir / "e.zip", dir / "out");

    EXPECT_EQ(ReadFile(dir / "out/replace.txt"), "new");
    EXPECT_EQ(results["frozen.txt"], ZipResult::kWriteError);
    EXPECT_EQ(ReadFile(dir / "out/frozen.txt"), "kept");
    // A damaged entry is reported and does not replace the file it would overwrite.
    EXPECT_EQ(results["good.bin"], ZipResult::kCorrupt);
    EXPECT_EQ(ReadFile(dir / "out/good.bin"), "the good old file");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir / "out"))
        left.push_back(e.path().filename().string());
    // Three names means only the original three files remain in the folder.
    EXPECT_EQ(left.size(), 3u) << "no temporary file stays behind";
}

TEST(ZipExtract, BrokenArchivesAndArguments)
{
    TempDir dir;
    ASSERT_TRUE(ZipWrite(dir / "ok.zip", { { "a.txt", PatternBytes(5000) } }));
    std::string bytes = ReadFile(dir / "ok.zip");
    // The central directory sits at the end of an archive, so the first half has none, and opening
    // fails.
    WriteFile(dir / "cut.zip", bytes.substr(0, bytes.size() / 2));
    EXPECT_EQ(ZipOpen(dir / "cut.zip"), nullptr);
    EXPECT_EQ(ZipOpen(dir / "missing.zip"), nullptr);
    ZipArchivePtr zip = ZipOpen(dir / "ok.zip");
    ZipEntry e;
    // The archive has one entry, so index 1 is past the end, and -2 is below the -1 count query.
    EXPECT_EQ(ZipGetItem(zip.get(), 1, &e), ZipResult::kBadArgs);
    EXPECT_EQ(ZipGetItem(zip.get(), -2, &e), ZipResult::kBadArgs);
    EXPECT_EQ(ZipExtractItem(nullptr, 0, "a.txt"), ZipResult::kBadArgs);
    ZipClose(std::move(zip));
}

TEST(ZipExtract, ArchiveMadeByTheZipTool)
{
    TempDir dir;
    WriteFile(dir / "src/bin/run.sh", "#!/bin/sh\n");
    WriteFile(dir / "src/data/readonly.txt", "r");
    WriteFile(dir / "src/data/deep/x.txt", "x");
    ::chmod((dir / "src/bin/run.sh").c_str(), 0755);
    ::chmod((dir / "src/data/readonly.txt").c_str(), 0444);
    const time_t when = 1247661296;
    // The same modification time is set on a source file, so the check on the extracted copy shows
    // the zip tool's stored time surviving extraction.
    timespec times[2] = { { when, 0 }, { when, 0 } };
    ::utimensat(AT_FDCWD, (dir / "src/data/deep/x.txt").c_str(), times, 0);
    // Recursive zip stores folder entries and Unix modes, so folders, executable and read-only
    // bits are all checked.
    ASSERT_EQ(Shell("cd '" + dir / "src" + "' && zip -qr ../tool.zip bin data"), 0);

    auto results = ExtractAll(dir / "tool.zip", dir / "out");
    for (const auto& [name, result] : results)
        EXPECT_EQ(result, ZipResult::kOk) << name;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "out/data/deep"));
    EXPECT_EQ(Stat(dir / "out/bin/run.sh").st_mode & 0777, 0755u);
    EXPECT_EQ(Stat(dir / "out/data/readonly.txt").st_mode & 0777, 0444u);
    EXPECT_EQ(ReadFile(dir / "out/data/deep/x.txt"), "x");
    EXPECT_EQ(Stat(dir / "out/data/deep/x.txt").st_mtime, when);
}

TEST(ZipExtract, ArchiveMadeByPythonZipfile)
{
    TempDir dir;
    ASSERT_EQ(Shell("python3 '" FAREWISE_TEST_DATA_DIR "/make_python_zip.py' '" + dir / "py.zip" + "'"), 0);
    std::filesystem::create_directories(dir / "out");
    auto results = ExtractAll(dir / "py.zip", dir / "out");

    EXPECT_EQ(ReadFile(dir / "out/bin/tool.sh"), "#!/bin/sh\necho tool\n");
    EXPECT_EQ(Stat(dir / "out/bin/tool.sh").st_mode & 0777, 0755u);
    EXPECT_EQ(Stat(dir / "out/bin/tool.sh").st_mtime, LocalTime(2011, 2, 3, 4, 5, 6));
    EXPECT_EQ(Stat(dir / "out/readme.txt").st_mode & 0777, 0444u);
    // The climbing and absolute names are written inside the base under their cleaned names, while
    // the bare ".." is refused.
    EXPECT_EQ(ReadFile(dir / "out/escape.txt"), "climbed");
    EXPECT_EQ(ReadFile(dir / "out/abs/root.txt"), "absolute");
    EXPECT_EQ(results[".."], ZipResult::kRefused);
    // A link in the archive is never made, and nothing is written in its place.
    EXPECT_EQ(results["link-to-passwd"], ZipResult::kRefused);
    struct stat st { };
    // lstat failing means neither a link nor a plain file exists at that name.
    EXPECT_NE(::lstat((dir / "out/link-to-passwd").c_str(), &st), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "escape.txt"));
}

TEST(ZipExtract, Zip64EntriesAreRead)
{
    TempDir dir;
    // 70000 bytes, larger than the small entries of the other cases, stored with zip64 headers by
    // -fz.
    const std::string payload = PatternBytes(70000);
    WriteFile(dir / "src/data/blob.bin", payload);
    // -fz writes zip64 headers even for small entries.
    ASSERT_EQ(Shell("cd '" + dir / "src" + "' && zip -qr -fz ../z64.zip data"), 0);
    // The same check with an archive from the test's own writer, so both writers' zip64 layouts
    // are read.
    ZipSpec minizip { "m.bin", "written by minizip with zip64 headers" };
    minizip.zip64 = true;
    ASSERT_TRUE(ZipWrite(dir / "m64.zip", { minizip }));

    auto results = ExtractAll(dir / "z64.zip", dir / "out");
    for (const auto& [name, result] : results)
        EXPECT_EQ(result, ZipResult::kOk) << name;
    EXPECT_EQ(ReadFile(dir / "out/data/blob.bin"), payload);
    EXPECT_EQ(ExtractAll(dir / "m64.zip", dir / "out")["m.bin"], ZipResult::kOk);
    EXPECT_EQ(ReadFile(dir / "out/m.bin"), minizip.data);
}

TEST(ZipExtract, WritingStopsAtTheDeclaredSize)
{
    TempDir dir;
    // The data inflates to 1 << 20 = 1048576 bytes while the header claims 1000, so the extractor
    // has to stop at the declared size and report the entry.
    ZipSpec liar { "liar.bin", Deflated(std::string(1 << 20, 'a')) };
    liar.declaredSize = 1000;
    ASSERT_TRUE(ZipWrite(dir / "l.zip", { liar }));
    auto results = ExtractAll(dir / "l.zip", dir / "out");
    EXPECT_NE(results["liar.bin"], ZipResult::kOk);
    EXPECT_FALSE(std::filesystem::exists(dir / "out/liar.bin"));
    std::uintmax_t written = 0;
    // Summing every regular file under out also catches a partial or temporary file left under
    // another name.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir / "out"))
        written += e.is_regular_file() ? e.file_size() : 0;
    EXPECT_EQ(written, 0u) << "nothing of the entry stays";
}

namespace {

// command -v exits with 0 only when the shell can find the tool.
bool HaveTool(const std::string& tool) { return Shell("command -v " + tool + " >/dev/null 2>&1") == 0; }

// A program folder with an old readme, and the new files an update brings.
struct UpdateSource {
    TempDir dir;
    std::string readme; // compressible: a tool stores what does not shrink
    UpdateSource()
    {
        // Grows the text until it is at least 2400 bytes. Repeated lines compress well, so the
        // tools really use the named method instead of storing the entry.
        for (int i = 0; readme.size() < 2400; ++i)
            readme += "line " + std::to_string(i) + " of the readme\n";
        WriteFile(dir / "app/data/readme.txt", "old readme");
        WriteFile(dir / "src/data/first.txt", "first");
        WriteFile(dir / "src/data/readme.txt", readme);
    }
    // Runs command in the source folder; it writes ../a.zip.
    int Make(const std::string& command) { return Shell("cd '" + dir / "src" + "' && " + command + " >/dev/null"); }
    ApplyResult Apply() { return ApplyArchive(dir / "a.zip", dir / "app"); }
    // True only when the old readme is still in place and the new file is absent, which shows
    // nothing from the archive was moved in.
    bool Unchanged()
    {
        return ReadFile(dir / "app/data/readme.txt") == "old readme"
            && !std::filesystem::exists(dir / "app/data/first.txt");
    }
};

std::string PythonZip(const std::string& method)
{
    // first.txt is always stored, and only readme.txt uses the method under test, so a refused
    // method names the readme entry.
    return "python3 -c \"import zipfile as z\nwith z.ZipFile('../a.zip', 'w') as a:\n"
           "  a.write('data/first.txt', compress_type=z.ZIP_STORED)\n"
           "  a.write('data/readme.txt', compress_type=z."
        + method + ")\"";
}

} // namespace

// Archives as other tools write them: what can be decompressed is installed
// byte for byte, and what cannot is refused whole, naming entry and method,
// before anything is moved into place.
TEST(UpdateArchive, MethodsAndZip64OfOtherTools)
{
    struct Case {
        const char* tool;
        std::string command;
        UpdateFailure failure;
        const char* detail; // the start of the failure's detail
    };
    const Case cases[] = {
        { "zip", "zip -qr -Z bzip2 ../a.zip data", UpdateFailure::kNone, "" },
        { "zip", "zip -qr -fz ../a.zip data", UpdateFailure::kNone, "" },
        { "zip", "zip -qr -0 -fz ../a.zip data", UpdateFailure::kNone, "" },
        { "python3", PythonZip("ZIP_BZIP2"), UpdateFailure::kNone, "" },
        { "python3", PythonZip("ZIP_LZMA"), UpdateFailure::kUnsupportedMethod, u8"LZMA：data/readme.txt" },
        { "7z", "7z a -tzip -mm=BZip2 ../a.zip data", UpdateFailure::kNone, "" },
        { "7z", "7z a -tzip -mm=Deflate64 ../a.zip data", UpdateFailure::kUnsupportedMethod, u8"Deflate64：data/" },
        { "7z", "7z a -tzip -mm=LZMA ../a.zip data", UpdateFailure::kUnsupportedMethod, u8"LZMA：data/" },
    };
    // Missing tools are collected and reported as a skip at the end, after every available tool
    // has been tried.
    std::string missing;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        if (!HaveTool(c.tool)) {
            missing += std::string(" ") + c.tool;
            continue;
        }
        UpdateSource s;
        ASSERT_EQ(s.Make(c.command), 0);
        ApplyResult r = s.Apply();
        EXPECT_EQ(r.failure, c.failure);
        if (c.failure == UpdateFailure::kNone) {
            EXPECT_EQ(ReadFile(s.dir / "app/data/readme.txt"), s.readme);
            EXPECT_EQ(ReadFile(s.dir / "app/data/first.txt"), "first");
        } else {
            // rfind starting at position 0 can only match at the start, so this is a prefix check
            // on the reported entry.
            EXPECT_EQ(r.entry.rfind(c.detail, 0), 0u) << r.entry;
            EXPECT_TRUE(s.Unchanged());
        }
    }
    if (!missing.empty())
        GTEST_SKIP() << "not installed, their archives untried:" << missing;
}

// Entries whose data does not decompress to what the directory says: the
// whole archive is refused and nothing is moved into place.
TEST(UpdateArchive, EntriesAreCheckedAgainstTheDirectory)
{
    {
        SCOPED_TRACE("shorter than declared, with the CRC of what is there");
        UpdateSource s;
        // Deflated "abc" is 3 bytes. It claims 10 but carries the CRC of those 3, so only the size
        // comparison can catch it.
        ZipSpec shortEntry { "data/readme.txt", Deflated("abc") };
        shortEntry.declaredSize = 10;
        // zlib's crc32 over the three bytes that really are there.
        shortEntry.declaredCrc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("abc"), 3));
        ASSERT_TRUE(ZipWrite(s.dir / "a.zip", { { "data/first.txt", "first" }, shortEntry }));
        ApplyResult r = s.Apply();
        EXPECT_EQ(r.failure, UpdateFailure::kDamagedEntry);
        EXPECT_EQ(r.entry, "data/readme.txt");
        EXPECT_TRUE(s.Unchanged());
    }
    {
        SCOPED_TRACE("BZip2 data damaged in the middle");
        if (!HaveTool("zip"))
            GTEST_SKIP() << "zip is not installed";
        UpdateSource s;
        ASSERT_EQ(s.Make("zip -qr -Z bzip2 ../a.zip data"), 0);
        std::string bytes = ReadFile(s.dir / "a.zip");
        // rfind finds the bzip2 stream header of the last entry written; the byte 30 past it lies
        // inside the compressed data.
        size_t at = bytes.rfind("BZh");
        ASSERT_NE(at, std::string::npos);
        // XOR flips several bits in that byte, so the stream no longer decompresses to its
        // declared CRC and size.
        bytes[at + 30] = static_cast<char>(bytes[at + 30] ^ 0x55);
        WriteFile(s.dir / "a.zip", bytes);
        EXPECT_EQ(s.Apply().failure, UpdateFailure::kDamagedEntry);
        EXPECT_TRUE(s.Unchanged());
    }
}

// Names without the UTF-8 flag are the GBK of Chinese Windows tools; the
// checks and the messages see the decoded name.
TEST(UpdateArchive, NamesWithoutTheUtf8FlagAreGbk)
{
    TempDir dir;
    WriteFile(dir / "app/Farewise", "old");
    // As Windows tools write them: the host is DOS. 淺色/籠.txt: both 5C bytes are trail bytes.
    ZipSpec gbk { "\x9c\x5c\xc9\xab/\xbb\x5c.txt", "cage" };
    // Host 0 marks a DOS-made archive, so a name without the UTF-8 flag is decoded as GBK. The
    // third entry keeps the default host and is taken as UTF-8 although unflagged.
    gbk.host = 0;
    ZipSpec flagged { u8"数据/说明.txt", "flagged" };
    flagged.utf8Flag = true;
    ZipSpec unixZip { u8"数据/linux.txt", "utf-8 without the flag, as Info-ZIP writes on Linux" };
    ASSERT_TRUE(ZipWrite(dir / "names.zip", { gbk, flagged, unixZip }));
    ASSERT_TRUE(ApplyArchive(dir / "names.zip", dir / "app").Ok());
    EXPECT_EQ(ReadFile(dir / "app/" + std::string(u8"淺色/籠.txt")), "cage");
    EXPECT_EQ(ReadFile(dir / "app/" + std::string(u8"数据/说明.txt")), "flagged");
    EXPECT_EQ(ReadFile(dir / "app/" + std::string(u8"数据/linux.txt")), unixZip.data);
    std::vector<std::string> top;
    for (const auto& e : std::filesystem::directory_iterator(dir / "app"))
        top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    // The sorted top-level listing shows only the decoded folder names next to the old file, with
    // no folder named by raw bytes.
    EXPECT_EQ(top, (std::vector<std::string> { "Farewise", u8"数据", u8"淺色" }));

    // A GBK name that climbs is refused by its decoded name.
    // C9 AB is valid UTF-8 as well (U+026B): a Windows host decides.
    ZipSpec climb { "..\\\xc9\xab.txt", "x" };
    // The DOS host makes this name decode as GBK too, so the climb check and the error message
    // both see the decoded name.
    climb.host = 0;
    ASSERT_TRUE(ZipWrite(dir / "climb.zip", { climb }));
    ApplyResult r = ApplyArchive(dir / "climb.zip", dir / "app");
    EXPECT_EQ(r.failure, UpdateFailure::kUnsafeEntry);
    // The reported entry is the decoded name with its backslash as stored.
    EXPECT_EQ(r.entry, u8"..\\色.txt");
}
