// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_apply.h"

#include "zip_extract.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct PlannedEntry {
    int index = 0;
    std::string name; // as ZipGetItem gives it
    std::string path; // relative to the folder, without a trailing "/"
    bool folder = false;
};

ApplyResult Failed(UpdateFailure failure, std::string entry = "") { return { failure, std::move(entry) }; }

// Why an archive does not open: a zip's first bytes name a cut one.
UpdateFailure OpenFailure(const std::string& archive)
{
    struct stat st { };
    if (::stat(archive.c_str(), &st) != 0)
        return UpdateFailure::kMissing;
    if (!S_ISREG(st.st_mode))
        return UpdateFailure::kNotZip;
    char head[4] = {};
    FILE* f = std::fopen(archive.c_str(), "rb");
    size_t n = f ? std::fread(head, 1, sizeof head, f) : 0;
    if (f)
        std::fclose(f);
    bool zip = n == 4 && head[0] == 'P' && head[1] == 'K'
        && ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8));
    return zip ? UpdateFailure::kTruncated : UpdateFailure::kNotZip;
}

// Describes every entry and checks it: a safe name, the limits, and no name
// given twice or used both as a file and as a folder.
ApplyResult Plan(ZipArchive* zip, std::vector<PlannedEntry>* plan)
{
    ZipEntry count;
    if (ZipGetItem(zip, -1, &count) != ZipResult::kOk)
        return Failed(UpdateFailure::kTruncated);
    if (count.index <= 0)
        return Failed(UpdateFailure::kEmpty);
    int64_t total = 0;
    std::map<std::string, bool> isFolder; // every path the entries make, folders above them too
    std::map<std::string, bool> named; // the entries' own paths
    for (int i = 0; i < count.index; ++i) {
        ZipEntry e;
        if (ZipGetItem(zip, i, &e) != ZipResult::kOk)
            return Failed(UpdateFailure::kDamagedEntry, "#" + std::to_string(i + 1));
        // A name that climbs out is refused, never flattened into the folder.
        if (ZipNameLeavesBase(e.raw_name))
            return Failed(UpdateFailure::kUnsafeEntry, e.raw_name);
        PlannedEntry p;
        p.index = i;
        p.name = e.name;
        p.path = ZipContainedPath(e.name);
        p.folder = (e.attr & kAttrDirectory) || (!p.path.empty() && p.path.back() == '/');
        while (!p.path.empty() && p.path.back() == '/')
            p.path.pop_back();
        if (p.path.empty() || e.symlink)
            return Failed(UpdateFailure::kUnsafeEntry, e.name);
        // Named with its method, before a byte is written: what cannot be
        // decompressed is never installed as its compressed bytes.
        if (!p.folder && !ZipMethodSupported(e.method))
            return Failed(UpdateFailure::kUnsupportedMethod, ZipMethodName(e.method) + u8"\uFF1A" + e.raw_name);
        if (e.unc_size < 0 || e.comp_size < 0 || e.unc_size > kMaxUnpackedBytes - total)
            return Failed(UpdateFailure::kTooLarge, e.name);
        total += e.unc_size;
        if (e.comp_size < (e.unc_size + kMaxEntryRatio - 1) / kMaxEntryRatio)
            return Failed(UpdateFailure::kTooLarge, e.name);

        auto seen = isFolder.find(p.path);
        if (seen != isFolder.end()) {
            if (named.count(p.path))
                return Failed(
                    seen->second == p.folder ? UpdateFailure::kDuplicateName : UpdateFailure::kFileFolderClash, p.path);
            if (!p.folder)
                return Failed(UpdateFailure::kFileFolderClash, p.path);
        }
        for (size_t slash = p.path.find('/'); slash != std::string::npos; slash = p.path.find('/', slash + 1)) {
            std::string above = p.path.substr(0, slash);
            auto it = isFolder.find(above);
            if (it != isFolder.end() && !it->second)
                return Failed(UpdateFailure::kFileFolderClash, above);
            isFolder[above] = true;
        }
        isFolder[p.path] = p.folder;
        named[p.path] = true;
        plan->push_back(p);
    }
    return {};
}

// A fresh folder beside the program folder, on the same file system so that
// the moves into place are renames; inside it when its parent is not writable.
std::string MakeStagingFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    fs::path program = fs::path(folder).lexically_normal();
    if (!program.has_filename())
        program = program.parent_path();
    struct stat self {
    }, parent {};
    if (::stat(program.c_str(), &self) == 0 && ::stat(program.parent_path().c_str(), &parent) == 0
        && self.st_dev == parent.st_dev) {
        std::string beside = (program.parent_path() / ("." + program.filename().string() + ".update-XXXXXX")).string();
        if (::mkdtemp(beside.data()) != nullptr)
            return beside;
    }
    std::string inside = (program / ".update-XXXXXX").string();
    return ::mkdtemp(inside.data()) != nullptr ? inside : "";
}

// Creates the missing folders of path (relative below base), remembering each
// one made so that a failed update can take it away again: kNone, kFileFolderClash
// when a level exists as something other than a folder, or kWriteFailed.
UpdateFailure MakeFolders(const std::string& base, const std::string& path, std::vector<std::string>* made)
{
    for (size_t at = 0; at != std::string::npos;) {
        size_t slash = path.find('/', at);
        std::string level = base + path.substr(0, slash);
        at = slash == std::string::npos ? slash : slash + 1;
        struct stat st { };
        if (::stat(level.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return UpdateFailure::kFileFolderClash;
            continue;
        }
        if (::mkdir(level.c_str(), 0755) != 0)
            return UpdateFailure::kWriteFailed;
        if (made)
            made->push_back(level);
    }
    return UpdateFailure::kNone;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

class CFolderMover {
public:
    CFolderMover(std::string staged, std::string backup, std::string target)
        : m_strStaged(std::move(staged))
        , m_strBackup(std::move(backup))
        , m_strTarget(std::move(target))
    {
    }

    ApplyResult Move(const PlannedEntry& p)
    {
        const std::string target = m_strTarget + p.path;
        struct stat st { };
        UpdateFailure f = MakeFolders(m_strTarget, p.folder ? p.path : FolderOf(p.path), &m_listMadeFolders);
        if (f != UpdateFailure::kNone || p.folder)
            return Failed(f, f == UpdateFailure::kNone ? "" : p.path);
        Done done { target, "" };
        if (::lstat(target.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                return Failed(UpdateFailure::kFileFolderClash, p.path);
            // A read-only file is the user's to keep, even for root, who could replace it.
            if (!(st.st_mode & S_IWUSR))
                return Failed(UpdateFailure::kWriteFailed, p.path);
            done.backup = m_strBackup + p.path;
            if (MakeFolders(m_strBackup, FolderOf(p.path), nullptr) != UpdateFailure::kNone
                || ::rename(target.c_str(), done.backup.c_str()) != 0)
                return Failed(UpdateFailure::kWriteFailed, p.path);
        }
        if (::rename((m_strStaged + p.path).c_str(), target.c_str()) != 0) {
            if (!done.backup.empty())
                ::rename(done.backup.c_str(), target.c_str());
            return Failed(UpdateFailure::kWriteFailed, p.path);
        }
        m_listDone.push_back(done);
        return {};
    }

    // Puts back every replaced file and takes away what the update added.
    void Undo()
    {
        for (auto it = m_listDone.rbegin(); it != m_listDone.rend(); ++it) {
            if (it->backup.empty())
                ::unlink(it->target.c_str());
            else
                ::rename(it->backup.c_str(), it->target.c_str());
        }
        for (auto it = m_listMadeFolders.rbegin(); it != m_listMadeFolders.rend(); ++it)
            ::rmdir(it->c_str());
    }

private:
    struct Done {
        std::string target;
        std::string backup; // where the replaced file waits; "" when there was none
    };
    std::string m_strStaged, m_strBackup, m_strTarget;
    std::vector<Done> m_listDone;
    std::vector<std::string> m_listMadeFolders;
};

UpdateFailure FromZipResult(ZipResult result)
{
    switch (result) {
    case ZipResult::kOk:
        return UpdateFailure::kNone;
    case ZipResult::kRefused:
        return UpdateFailure::kUnsafeEntry;
    case ZipResult::kTooLarge:
        return UpdateFailure::kTooLarge;
    case ZipResult::kUnsupported:
        return UpdateFailure::kUnsupportedMethod;
    case ZipResult::kWriteError:
        return UpdateFailure::kWriteFailed;
    case ZipResult::kBadArgs:
    case ZipResult::kCorrupt:
        break;
    }
    return UpdateFailure::kDamagedEntry;
}

ApplyResult OpenAndPlan(const std::string& archive, ZipArchivePtr* zip, std::vector<PlannedEntry>* plan)
{
    *zip = ZipOpen(archive);
    if (*zip == nullptr)
        return Failed(OpenFailure(archive));
    ApplyResult r = Plan(zip->get(), plan);
    if (!r.Ok())
        zip->reset();
    return r;
}

ApplyResult StageAndMove(
    ZipArchive* zip, const std::vector<PlannedEntry>& plan, const std::string& staging, const std::string& folder)
{
    const std::string staged = staging + "/new/";
    const std::string backup = staging + "/old/";
    if (::mkdir(staged.c_str(), 0700) != 0 || ::mkdir(backup.c_str(), 0700) != 0)
        return Failed(UpdateFailure::kWriteFailed, staging);
    ZipSetBaseDir(zip, staged);
    for (const PlannedEntry& p : plan) {
        UpdateFailure f = FromZipResult(ZipExtractItem(zip, p.index, p.name));
        if (f != UpdateFailure::kNone)
            return Failed(f, p.path);
    }
    std::string target = folder;
    if (target.empty() || target.back() != '/')
        target += '/';
    CFolderMover mover(staged, backup, target);
    for (const PlannedEntry& p : plan) {
        ApplyResult r = mover.Move(p);
        if (!r.Ok()) {
            mover.Undo();
            return r;
        }
    }
    return {};
}

} // namespace

ApplyResult ApplyArchive(const std::string& archive, const std::string& folder)
{
    ZipArchivePtr zip;
    std::vector<PlannedEntry> plan;
    ApplyResult r = OpenAndPlan(archive, &zip, &plan);
    if (!r.Ok())
        return r;
    std::string staging = MakeStagingFolder(folder);
    if (staging.empty())
        return Failed(UpdateFailure::kWriteFailed, folder);
    r = StageAndMove(zip.get(), plan, staging, folder);
    zip.reset();
    std::error_code ec;
    std::filesystem::remove_all(staging, ec);
    return r;
}
