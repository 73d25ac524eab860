// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_paths.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Guards g_override. An empty override means AppDir() falls back to the executable's folder.
std::mutex g_lock;
std::string g_override;

bool Overridden()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return !g_override.empty();
}

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "..";
    // Worked example: "/usr/bin" gives "/usr", "/bin" gives "/", and a name without any slash
    // gives "..".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string SharedPageDir()
{
    const std::string prefix = ParentOf(AppDir());
    // For an AppDir of "/usr/bin" this is "/usr/share/farewise". A root parent is dropped so that
    // "/bin" yields "/share/farewise" and not "//share/farewise".
    return (prefix == "/" ? "" : prefix) + "/share/farewise";
}

// A folder that has neither layout (a fresh --app-dir) is taken as portable.
bool PortableLayout() { return IsFolder(AppDir() + "/data") || !IsFolder(SharedPageDir()); }

std::string HomeDir()
{
    const char* home = std::getenv("HOME");
    // HOME is taken only when it is an absolute path. Otherwise the password database entry is
    // used, and "/tmp" is the last resort.
    if (home != nullptr && *home == '/')
        return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        return entry->pw_dir;
    return "/tmp";
}

// The XDG base folder named by the variable, or its default below the home
// folder; a relative value is invalid by the base directory rules and ignored.
std::string XdgFolder(const char* variable, const char* fallbackBelowHome)
{
    const char* value = std::getenv(variable);
    if (value != nullptr && *value == '/')
        return value;
    return HomeDir() + "/" + fallbackBelowHome;
}

// The links from the result pages' parent folder to the shipped page files:
// a stale link (another copy of the program, a moved one) is pointed anew;
// a real folder there is the user's and is left alone.
Status LinkPageFolder(const fs::path& link, const fs::path& target)
{
    std::error_code ec;
    // symlink_status does not follow the link, so a link whose target is gone is still seen and
    // re-pointed here.
    if (fs::is_symlink(fs::symlink_status(link, ec))) {
        if (fs::read_symlink(link, ec) == target)
            return Status::Ok();
        // A failed remove is not reported here; create_directory_symlink below then fails, and
        // that error is the one returned.
        fs::remove(link, ec);
    } else if (fs::exists(fs::symlink_status(link, ec))) {
        return Status::Ok();
    }
    fs::create_directory_symlink(target, link, ec);
    return ec ? Status::FromErrno(ec.value(), "cannot link " + link.string()) : Status::Ok();
}
} // namespace

std::string AppDir()
{
    {
        // The lock is held only while the override is read, so readlink runs unlocked.
        std::lock_guard<std::mutex> guard(g_lock);
        if (!g_override.empty())
            return g_override;
    }
    char buffer[4096];
    // readlink does not terminate the buffer, so the string is built from the returned length n.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return ".";
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

void SetAppDir(const std::string& dir)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_override = dir;
    // Trailing slashes are stripped but a lone "/" is kept: "/opt/fw//" becomes "/opt/fw". An
    // empty dir clears the override.
    while (g_override.size() > 1 && g_override.back() == '/')
        g_override.pop_back();
}

std::string PageDir() { return PortableLayout() ? AppDir() + "/data" : SharedPageDir(); }

bool IsInstalledCopy() { return !PortableLayout(); }

bool KeepsFilesBesideProgram()
{
    if (!PortableLayout())
        return false;
    if (Overridden())
        return true;
    const std::string data = AppDir() + "/data";
    // When data/ does not exist yet, the program's folder must be writable so that data/ can be
    // made in it.
    return ::access((IsFolder(data) ? data : AppDir()).c_str(), W_OK) == 0;
}

std::string ResultDir()
{
    return KeepsFilesBesideProgram() ? AppDir() + "/data/ticketinfo"
                                     : XdgFolder("XDG_CACHE_HOME", ".cache") + "/farewise/ticketinfo";
}

std::string UserConfigHome() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }

std::string ConfigDir() { return UserConfigHome() + "/farewise"; }

std::string UserDataDir() { return XdgFolder("XDG_DATA_HOME", ".local/share") + "/farewise"; }

std::string UserStateDir() { return XdgFolder("XDG_STATE_HOME", ".local/state") + "/farewise"; }

Status PrepareResultDir()
{
    const fs::path results = ResultDir();
    std::error_code ec;
    fs::create_directories(results, ec);
    if (ec)
        return Status::FromErrno(ec.value(), "cannot create " + results.string());
    const fs::path pages = PageDir();
    const fs::path parent = results.parent_path();
    // In the portable layout the results live in data/ticketinfo, whose parent is the page folder
    // itself, so css/ and js/ are already there.
    if (parent == pages)
        return Status::Ok();
    for (const char* name : { "css", "js" })
        if (Status linked = LinkPageFolder(parent / name, pages / name); !linked)
            return linked;
    return Status::Ok();
}

std::string PathFromFileUrl(const std::string& url)
{
    static const std::string kScheme = "file://";
    if (url.compare(0, kScheme.size(), kScheme) != 0)
        return "";
    std::string path;
    for (size_t i = kScheme.size(); i < url.size(); ++i) {
        const auto hex = [&](size_t at) { return std::isxdigit(static_cast<unsigned char>(url[at])) != 0; };
        // Only '%' followed by two hex digits is decoded, as in "%20" to a space. A lone '%' or
        // "%zz" is copied unchanged.
        if (url[i] == '%' && i + 2 < url.size() && hex(i + 1) && hex(i + 2)) {
            path.push_back(static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            path.push_back(url[i]);
        }
    }
    return path;
}

std::string FileUrl(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        // Every other byte, including each byte of a UTF-8 name, becomes %XX in uppercase hex (a
        // space becomes "%20"), which PathFromFileUrl turns back into the same bytes.
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~' || c == '/') {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 15]);
        }
    }
    return url;
}
