// SPDX-License-Identifier: GPL-3.0-or-later
#include "zip_extract.h"

#include "platform/file_io.h"
#include "platform/gbk.h"

#include <bzlib.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Extracts the entries of a ZIP archive into files below a base folder. minizip walks the archive
// and reads the entry data, while this code decodes names, derives attributes, modes and times,
// and writes the files. ZipArchive holds the minizip handle and the state the calls share: the
// entry minizip is positioned on, the entry whose data is open, the last entry described, and the
// process umask. ZipOpen creates it, and ZipGetItem describes an entry and caches it.
// ZipExtractItem calls ZipGetItem, moves minizip with GoTo and streams the data, checked for size
// and CRC, into a temporary sibling that is then renamed over the target.
struct ZipArchive {
    unzFile file = nullptr;
    std::string base;
    int current = -1; // minizip's position, -1 before the first entry
    int open = -1; // entry whose data is open
    ZipEntry cached;
    bool haveCached = false;
    mode_t umask = 022;
    std::vector<char> buffer = std::vector<char>(16384);
};

namespace {

constexpr unsigned long kTimestampId = 0x5455; // "UT"
constexpr unsigned long kZip64Id = 0x0001;
constexpr unsigned long kUnicodePathId = 0x7075; // Info-ZIP's "up"
constexpr uint64_t kMax32 = 0xFFFFFFFFu;
constexpr unsigned kUnixHost = 3;
constexpr unsigned kMacHost = 19; // OS X

// The top byte is widened to uint32_t first, so shifting it by 24 cannot overflow a signed int.
uint32_t ReadLe32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
unsigned ReadLe16(const unsigned char* p) { return p[0] | (p[1] << 8); }

bool IsDosHost(unsigned host) { return host == 0 || host == 7 || host == 11 || host == 14; }

// minizip only steps forward, so reaching an earlier entry, or any entry when the position is
// unknown, restarts at the first one. Going from entry 5 to entry 3, for example, means first,
// then three steps. A failed step leaves the position unknown (-1).
bool GoTo(ZipArchive* zip, int index)
{
    if (zip->current < 0 || index < zip->current) {
        if (unzGoToFirstFile(zip->file) != UNZ_OK)
            return false;
        zip->current = 0;
    }
    while (zip->current < index) {
        if (unzGoToNextFile(zip->file) != UNZ_OK) {
            zip->current = -1;
            return false;
        }
        ++zip->current;
    }
    return true;
}

// The extended-timestamp block of a local extra field: flag bit 0 mtime,
// bit 1 atime, bit 2 ctime, each present time a 32-bit count in that order.
void ApplyTimestamp(const unsigned char* extra, int length, ZipEntry* e)
{
    int at = 0;
    while (at + 4 <= length) {
        unsigned id = ReadLe16(extra + at);
        int size = static_cast<int>(ReadLe16(extra + at + 2));
        const unsigned char* data = extra + at + 4;
        // A block that runs past the field ends the scan and leaves the times as they were.
        if (at + 4 + size > length)
            return;
        if (id == kTimestampId && size >= 1) {
            unsigned flags = data[0];
            int pos = 1;
            time_t* slots[] = { &e->mtime, &e->atime, &e->ctime };
            for (int bit = 0; bit < 3; ++bit) {
                if (!(flags & (1u << bit)))
                    continue;
                // A flagged time whose bytes are missing stops the reading, and earlier times are
                // kept. Each count is read as signed 32-bit, so one with the top bit set becomes a
                // time before 1970.
                if (pos + 4 > size)
                    break;
                *slots[bit] = static_cast<time_t>(static_cast<int32_t>(ReadLe32(data + pos)));
                pos += 4;
            }
            // Only the first timestamp block is used.
            return;
        }
        at += 4 + size;
    }
}

uint64_t ReadLe64(const unsigned char* p) { return ReadLe32(p) | (uint64_t(ReadLe32(p + 4)) << 32); }

// Calls f(id, data, size) for every well-formed block of an extra field.
template <typename F> void ForEachExtraBlock(const unsigned char* extra, size_t length, F f)
{
    size_t at = 0;
    while (at + 4 <= length) {
        unsigned id = ReadLe16(extra + at);
        size_t size = ReadLe16(extra + at + 2);
        if (at + 4 + size > length)
            return;
        f(id, extra + at + 4, size);
        at += 4 + size;
    }
}

// The 64-bit sizes of a Zip64 block: it holds, in this order, the sizes whose
// 32-bit fields are all ones. minizip gives those fields as they are stored.
void ApplyZip64(const unsigned char* data, size_t size, unz_file_info64* info)
{
    size_t pos = 0;
    // Only fields that are all ones take 8 bytes. If only the compressed size is kMax32, its value
    // is the block's first 8 bytes.
    for (ZPOS64_T* field : { &info->uncompressed_size, &info->compressed_size }) {
        if (*field != kMax32)
            continue;
        // A block too short for a field leaves that field and any later one as stored.
        if (pos + 8 > size)
            return;
        *field = ReadLe64(data + pos);
        pos += 8;
    }
}

// Lead bytes 0xC2 to 0xF4 must be followed by their count of 10xxxxxx continuation bytes, and 0x80
// to 0xC1 or 0xF5 and up are refused as leads. For example, "\xC3\xA9" is one two-byte character.
bool IsValidUtf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t more = 0;
        if (c >= 0xC2 && c <= 0xDF)
            more = 1;
        else if (c >= 0xE0 && c <= 0xEF)
            more = 2;
        else if (c >= 0xF0 && c <= 0xF4)
            more = 3;
        else if (c >= 0x80)
            return false;
        // A lead byte whose continuation bytes would run past the end makes the string invalid.
        if (i + more >= s.size() && more > 0)
            return false;
        for (size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += more + 1;
    }
    return true;
}

Status MakeFolders(const std::string& path)
{
    // Each prefix ending before a '/' is made in turn, then the full path. "/a/b" checks "/a" and
    // then "/a/b"; starting at 1 skips the empty prefix of an absolute path.
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/')
            continue;
        std::string level = path.substr(0, at);
        struct stat st { };
        if (::stat(level.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return Status::FromErrno(ENOTDIR, level);
            continue;
        }
        // EEXIST is tolerated because the folder may appear between stat and mkdir.
        if (::mkdir(level.c_str(), 0755) != 0 && errno != EEXIST)
            return Status::FromErrno(errno, level);
    }
    return Status::Ok();
}

// A BZip2 stream decompressed piece by piece into a sink.
class CBzip2Stream {
public:
    CBzip2Stream() = default;
    CBzip2Stream(const CBzip2Stream&) = delete;
    CBzip2Stream& operator=(const CBzip2Stream&) = delete;
    ~CBzip2Stream()
    {
        if (m_bStarted)
            BZ2_bzDecompressEnd(&m_stream);
    }
    // The destructor ends the stream only when this succeeded, so Start must succeed before Feed
    // is used.
    bool Start()
    {
        m_bStarted = BZ2_bzDecompressInit(&m_stream, 0, 0) == BZ_OK;
        return m_bStarted;
    }
    // Decompresses n bytes into sink; *ended once the stream's end was read.
    template <typename Sink> ZipResult Feed(char* data, size_t n, Sink& sink, bool* ended)
    {
        m_stream.next_in = data;
        m_stream.avail_in = static_cast<unsigned>(n);
        // Each pass decompresses into the fixed buffer and hands the output to the sink. A full
        // buffer means more output may be pending, so the loop goes on even after all input is
        // taken.
        for (;;) {
            const unsigned before = m_stream.avail_in;
            m_stream.next_out = m_out;
            m_stream.avail_out = sizeof m_out;
            int r = BZ2_bzDecompress(&m_stream);
            if (r != BZ_OK && r != BZ_STREAM_END)
                return ZipResult::kCorrupt;
            size_t got = sizeof m_out - m_stream.avail_out;
            if (got > 0)
                if (ZipResult w = sink(m_out, got); w != ZipResult::kOk)
                    return w;
            // The end marker can come before all the input is used; any input after it is ignored.
            if (r == BZ_STREAM_END) {
                *ended = true;
                return ZipResult::kOk;
            }
            // All input taken and nothing held back, or no progress at all.
            if ((m_stream.avail_in == 0 && m_stream.avail_out != 0) || (got == 0 && m_stream.avail_in == before))
                break;
        }
        return ZipResult::kOk;
    }

private:
    bz_stream m_stream {};
    bool m_bStarted = false;
    char m_out[16384];
};

} // namespace

std::string ZipMethodName(int method)
{
    // These are names only; ZipMethodSupported says which methods are decompressed.
    switch (method) {
    case 0:
        return "Stored";
    case 1:
        return "Shrink";
    case 6:
        return "Implode";
    case 8:
        return "Deflate";
    case 9:
        return "Deflate64";
    case 12:
        return "BZip2";
    case 14:
        return "LZMA";
    case 93:
        return "Zstandard";
    case 95:
        return "XZ";
    case 96:
        return "JPEG";
    case 97:
        return "WavPack";
    case 98:
        return "PPMd";
    case 99:
        return "AES";
    default:
        return "#" + std::to_string(method);
    }
}

bool ZipMethodSupported(int method) { return method == kZipStored || method == kZipDeflated || method == kZipBzip2; }

std::string ZipDecodeName(const std::string& stored, bool utf8Flag, bool unixHost, const std::string& unicodePath)
{
    // A Unicode Path name, already matched to the stored name by the caller, wins over every other
    // rule.
    if (!unicodePath.empty())
        return unicodePath;
    if (utf8Flag)
        return stored;
    // Info-ZIP's zip on a UTF-8 system stores UTF-8 without the flag (its host
    // is Unix); Chinese Windows tools store GBK (their host is DOS or NTFS).
    // Read as GBK, a 0x5C inside a character stays part of it.
    if (unixHost && IsValidUtf8(stored))
        return stored;
    return Utf8FromGbk(stored);
}

std::string ZipSafeName(std::string n)
{
    static const char* const kClimbs[] = { "\\..\\", "\\../", "/../", "/..\\" };
    // Stripping repeats until nothing changes, since removing one piece can expose another.
    // "C:\\a\\..\\b" loses "C:", then the leading backslash, then everything through "\\..\\",
    // leaving "b". A climb in the middle drops all that comes before it.
    for (bool changed = true; changed;) {
        changed = false;
        if (n.size() >= 2 && n[1] == ':') {
            n.erase(0, 2);
            changed = true;
        }
        if (!n.empty() && (n[0] == '\\' || n[0] == '/')) {
            n.erase(0, 1);
            changed = true;
        }
        for (const char* climb : kClimbs) {
            size_t at = n.find(climb);
            if (at != std::string::npos) {
                n.erase(0, at + 4);
                changed = true;
                break;
            }
        }
        // Leading "../" or "..\\" parts are dropped one by one. A name that is just ".." has no
        // separator and is left as it is.
        while (n.compare(0, 3, "../") == 0 || n.compare(0, 3, "..\\") == 0) {
            n.erase(0, 3);
            changed = true;
        }
    }
    return n;
}

bool ZipNameLeavesBase(const std::string& raw)
{
    // An empty name counts as leaving the base too.
    if (raw.empty() || raw[0] == '/' || raw[0] == '\\' || (raw.size() >= 2 && raw[1] == ':'))
        return true;
    // A backslash separates folders too: an archive made elsewhere climbs with it.
    for (size_t at = 0; at <= raw.size();) {
        // Each part between separators is compared with "..". The loop runs once past the last
        // separator, so both "a/.." and "a\\..\\b" return true.
        size_t end = raw.find_first_of("/\\", at);
        if (end == std::string::npos)
            end = raw.size();
        if (raw.compare(at, end - at, "..") == 0)
            return true;
        at = end + 1;
    }
    return false;
}

std::string ZipContainedPath(const std::string& name)
{
    // Depth is tracked while the parts are copied, and a ".." that takes depth below zero empties
    // the result. "a/../../b" goes 1, 0, -1 and gives "". Empty and "." parts leave depth
    // unchanged, every part is kept as written, and backslashes become "/".
    std::string path;
    int depth = 0;
    size_t at = 0;
    while (at <= name.size()) {
        size_t end = name.find_first_of("/\\", at);
        if (end == std::string::npos)
            end = name.size();
        std::string part = name.substr(at, end - at);
        if (part == "..") {
            if (--depth < 0)
                return "";
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        path += part;
        // No separator is added after the last part. A name ending in a separator therefore keeps
        // one trailing "/", and its empty final part adds nothing.
        if (end < name.size())
            path += '/';
        at = end + 1;
    }
    return path;
}

ZipArchivePtr ZipOpen(const std::string& path)
{
    unzFile file = unzOpen64(path.c_str());
    if (file == nullptr)
        return nullptr;
    ZipArchivePtr zip(new ZipArchive);
    zip->file = file;
    char cwd[4096];
    // The base folder starts as the current directory with a trailing slash, or "./" if the
    // current directory cannot be read.
    zip->base = ::getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "./";
    // umask can only be read by setting it, so it is set and restored at once. The saved mask is
    // later cleared from each file's mode.
    zip->umask = ::umask(022);
    ::umask(zip->umask);
    return zip;
}

ZipResult ZipSetBaseDir(ZipArchive* zip, const std::string& folder)
{
    if (zip == nullptr || folder.empty())
        return ZipResult::kBadArgs;
    zip->base = folder;
    // A trailing separator is added so a relative path can be appended directly.
    if (folder.back() != '/' && folder.back() != '\\')
        zip->base += '/';
    return ZipResult::kOk;
}

ZipResult ZipGetItem(ZipArchive* zip, int index, ZipEntry* entry)
{
    if (zip == nullptr || entry == nullptr)
        return ZipResult::kBadArgs;
    unz_global_info64 global {};
    if (unzGetGlobalInfo64(zip->file, &global) != UNZ_OK)
        return ZipResult::kCorrupt;
    // Index -1 returns an otherwise empty entry whose index is the number of entries.
    if (index == -1) {
        *entry = ZipEntry {};
        entry->index = static_cast<int>(global.number_entry);
        return ZipResult::kOk;
    }
    if (index < 0 || static_cast<uint64_t>(index) >= global.number_entry)
        return ZipResult::kBadArgs;
    // A repeat request for the entry last described is answered from the cache, without moving
    // minizip.
    if (zip->haveCached && zip->cached.index == index) {
        *entry = zip->cached;
        return ZipResult::kOk;
    }
    // Any open entry is closed before minizip moves to another one.
    if (zip->open >= 0) {
        unzCloseCurrentFile(zip->file);
        zip->open = -1;
    }
    if (!GoTo(zip, index))
        return ZipResult::kCorrupt;
    unz_file_info64 info {};
    char rawName[4096];
    std::vector<unsigned char> central(65536);
    if (unzGetCurrentFileInfo64(
            zip->file, &info, rawName, sizeof rawName, central.data(), static_cast<uLong>(central.size()), nullptr, 0)
        != UNZ_OK)
        return ZipResult::kCorrupt;
    // minizip copies at most the buffer's size of the central extra field, so only that much is
    // scanned.
    const size_t centralLength = std::min<size_t>(info.size_file_extra, central.size());
    const std::string stored(rawName, ::strnlen(rawName, sizeof rawName));
    std::string unicodePath;
    ForEachExtraBlock(central.data(), centralLength, [&](unsigned id, const unsigned char* data, size_t size) {
        if (id == kZip64Id)
            ApplyZip64(data, size, &info);
        // Version 1, the CRC-32 of the stored name, then the name in UTF-8.
        if (id == kUnicodePathId && size > 5 && data[0] == 1
            && ReadLe32(data + 1)
                == crc32(0, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size())))
            unicodePath.assign(reinterpret_cast<const char*>(data + 5), size - 5);
    });

    ZipEntry e;
    e.index = index;
    // The host is the high byte of the version-made-by field. Unix and macOS hosts both count as
    // Unix when names are decoded.
    const unsigned host = static_cast<unsigned>(info.version >> 8) & 0xFF;
    e.raw_name = ZipDecodeName(stored, (info.flag & 0x800) != 0, host == kUnixHost || host == kMacHost, unicodePath);
    e.name = ZipSafeName(e.raw_name);
    e.method = static_cast<int>(info.compression_method);
    e.crc = static_cast<uint32_t>(info.crc);
    // A size that does not fit int64_t is recorded as -1.
    e.comp_size = info.compressed_size > INT64_MAX ? -1 : static_cast<int64_t>(info.compressed_size);
    e.unc_size = info.uncompressed_size > INT64_MAX ? -1 : static_cast<int64_t>(info.uncompressed_size);

    uint32_t ext = static_cast<uint32_t>(info.external_fa);
    uint32_t unixMode = 0;
    // DOS-style hosts keep DOS attribute bits in the low byte of the external attributes. Every
    // other host is read as Unix, with the file mode in the high 16 bits.
    if (IsDosHost(host)) {
        const uint32_t bits[][2] = { { 0x01, kAttrReadOnly }, { 0x02, kAttrHidden }, { 0x04, kAttrSystem },
            { 0x10, kAttrDirectory }, { 0x20, kAttrArchive } };
        for (const auto& b : bits)
            if (ext & b[0])
                e.attr |= b[1];
    } else {
        if (ext & (1u << 30))
            e.attr |= kAttrDirectory;
        if (!(ext & (1u << 23)))
            e.attr |= kAttrReadOnly;
        e.attr |= kAttrArchive;
        unixMode = ext >> 16;
        e.symlink = S_ISLNK(unixMode);
    }
    // Permission bits as recorded on a Unix host (so programs stay executable),
    // never set-id bits; otherwise the usual modes.
    e.mode = (unixMode & 0777) != 0 ? (unixMode & 0777) : ((e.attr & kAttrDirectory) ? 0755 : 0644);
    // Read-only clears every write bit, so 0755 becomes 0555.
    if (e.attr & kAttrReadOnly)
        e.mode &= ~0222u;

    std::tm tm {};
    // The date minizip decoded is taken as local time, and tm_isdst -1 lets mktime decide daylight
    // saving. All three times start from this value, and a timestamp block may replace them.
    tm.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
    tm.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
    tm.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
    tm.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
    tm.tm_min = static_cast<int>(info.tmu_date.tm_min);
    tm.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
    tm.tm_isdst = -1;
    e.atime = e.ctime = e.mtime = std::mktime(&tm);

    // minizip opens no entry of a method it cannot read: such an entry is still
    // described (from its central record), so that it can be refused by name.
    if (ZipMethodSupported(e.method)) {
        int method = 0, level = 0;
        // The entry is opened raw only to reach its local extra field, which may hold the extended
        // timestamp, and is closed again right away.
        if (unzOpenCurrentFile2(zip->file, &method, &level, 1) != UNZ_OK)
            return ZipResult::kCorrupt;
        unsigned char extra[65536];
        int extraLength = unzGetLocalExtrafield(zip->file, extra, sizeof extra);
        unzCloseCurrentFile(zip->file);
        if (extraLength > 0)
            ApplyTimestamp(extra, extraLength, &e);
    } else {
        // For an entry that cannot be opened, the central extra field is the only one at hand.
        ApplyTimestamp(central.data(), static_cast<int>(centralLength), &e);
    }

    // The cache lets ZipExtractItem's own call, and a repeat call from the caller, skip all of
    // this.
    zip->cached = e;
    zip->haveCached = true;
    *entry = e;
    return ZipResult::kOk;
}

ZipResult ZipExtractItem(ZipArchive* zip, int index, const std::string& name)
{
    if (zip == nullptr)
        return ZipResult::kBadArgs;
    ZipEntry e;
    // A cached answer does not move minizip, so GoTo positions it again before the data is read.
    ZipResult r = ZipGetItem(zip, index, &e);
    if (r != ZipResult::kOk)
        return r;
    // The caller's name, not the stored one, decides the path. A name that climbs above the base
    // is refused.
    std::string relative = ZipContainedPath(name);
    if (relative.empty())
        return ZipResult::kRefused;
    std::string path = zip->base + relative;
    // A directory attribute or a trailing "/" makes a folder. Folders are created and nothing is
    // written.
    bool folder = (e.attr & kAttrDirectory) || relative.back() == '/';
    if (folder)
        return MakeFolders(path) ? ZipResult::kOk : ZipResult::kWriteError;
    if (e.symlink)
        return ZipResult::kRefused;
    if (!ZipMethodSupported(e.method))
        return ZipResult::kUnsupported;

    size_t cut = path.rfind('/');
    if (!MakeFolders(path.substr(0, cut)))
        return ZipResult::kWriteError;
    // A read-only file stays as it is, even for root, who could write it.
    struct stat st { };
    if (::lstat(path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || !(st.st_mode & S_IWUSR)))
        return ZipResult::kWriteError;

    // The new content goes to a sibling first, so a damaged entry never replaces
    // a good file with a broken one.
    std::string temp = path.substr(0, cut + 1) + "." + path.substr(cut + 1) + ".XXXXXX";
    // mkstemp fills in the X's and creates the file. Being in the same folder as the target lets
    // rename replace it in one step.
    int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return ZipResult::kWriteError;
    // minizip hands out a BZip2 entry's compressed bytes as they are: those
    // are read raw and decompressed here.
    const bool bzip2 = e.method == kZipBzip2;
    int method = 0, level = 0;
    // minizip decompresses every supported method except BZip2, which is opened raw.
    if (!GoTo(zip, index) || unzOpenCurrentFile2(zip->file, &method, &level, bzip2 ? 1 : 0) != UNZ_OK) {
        ::close(fd);
        ::unlink(temp.c_str());
        return ZipResult::kCorrupt;
    }
    // Recorded so that ZipGetItem or closing the archive still closes this entry if the read is
    // cut short.
    zip->open = index;
    CBzip2Stream bz;
    if (bzip2 && !bz.Start()) {
        unzCloseCurrentFile(zip->file);
        zip->open = -1;
        ::close(fd);
        ::unlink(temp.c_str());
        return ZipResult::kWriteError;
    }
    ZipResult result = ZipResult::kOk;
    int64_t written = 0;
    uLong crc = crc32(0, nullptr, 0);
    auto sink = [&](const char* data, size_t n) {
        // The declared size is what the limits were checked against.
        written += static_cast<int64_t>(n);
        // Output past the declared size stops extraction at once, so an entry never writes more
        // than its header declares.
        if (written > e.unc_size)
            return ZipResult::kTooLarge;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(n));
        return WriteAll(fd, std::string_view(data, n), temp) ? ZipResult::kOk : ZipResult::kWriteError;
    };
    bool ended = false;
    // The loop ends at the end of the data, on a read error, or when the sink or decompressor
    // reports a failure.
    while (result == ZipResult::kOk && !ended) {
        int n = unzReadCurrentFile(zip->file, zip->buffer.data(), static_cast<unsigned>(zip->buffer.size()));
        if (n < 0) {
            result = ZipResult::kCorrupt;
        } else if (!bzip2) {
            // When minizip decompresses, a read of 0 means the entry is done.
            if (n == 0)
                ended = true;
            else
                result = sink(zip->buffer.data(), static_cast<size_t>(n));
        } else {
            result = bz.Feed(zip->buffer.data(), static_cast<size_t>(n), sink, &ended);
            // Compressed data that ends before its stream does is damaged.
            if (result == ZipResult::kOk && n == 0 && !ended)
                result = ZipResult::kCorrupt;
        }
    }
    unzCloseCurrentFile(zip->file);
    // Checked here for every method: minizip checks no CRC of a raw read, nor
    // of an entry whose Zip64 size it did not read, and a short entry passes
    // its own test. Nothing that was not decompressed whole is installed.
    if (result == ZipResult::kOk && (written != e.unc_size || static_cast<uint32_t>(crc) != e.crc))
        result = ZipResult::kCorrupt;
    zip->open = -1;
    if (result == ZipResult::kOk) {
        // The file gets the entry's mode minus the process umask, plus its atime and mtime.
        timespec times[2] = { { e.atime, 0 }, { e.mtime, 0 } };
        if (::fchmod(fd, e.mode & ~zip->umask) != 0 || ::futimens(fd, times) != 0)
            result = ZipResult::kWriteError;
    }
    // A failed close can mean data was not written, so it fails an otherwise good extraction.
    if (::close(fd) != 0 && result == ZipResult::kOk)
        result = ZipResult::kWriteError;
    // Only a complete, checked file replaces the target; on any failure the temporary file is
    // removed.
    if (result == ZipResult::kOk && ::rename(temp.c_str(), path.c_str()) != 0)
        result = ZipResult::kWriteError;
    if (result != ZipResult::kOk)
        ::unlink(temp.c_str());
    return result;
}

namespace {

ZipResult CloseArchive(ZipArchive* zip)
{
    // An entry left open by an interrupted read is closed first. The ZipArchive is freed whatever
    // unzClose returns.
    if (zip->open >= 0)
        unzCloseCurrentFile(zip->file);
    ZipResult r = unzClose(zip->file) == UNZ_OK ? ZipResult::kOk : ZipResult::kCorrupt;
    delete zip;
    return r;
}

} // namespace

void ZipArchiveCloser::operator()(ZipArchive* zip) const
{
    // This runs when a ZipArchivePtr is dropped without ZipClose, so the close result is lost.
    if (zip != nullptr)
        CloseArchive(zip);
}

ZipResult ZipClose(ZipArchivePtr zip)
{
    if (zip == nullptr)
        return ZipResult::kBadArgs;
    // release hands the archive to CloseArchive so the deleter does not close it a second time.
    return CloseArchive(zip.release());
}
