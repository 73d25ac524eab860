// SPDX-License-Identifier: GPL-3.0-or-later
#include "watch_timer.h"

#include "platform/file_io.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

extern const unsigned char* const farewise_watch_service_data;
extern const std::size_t farewise_watch_service_size;
extern const unsigned char* const farewise_watch_timer_data;
extern const std::size_t farewise_watch_timer_size;

namespace fs = std::filesystem;

namespace {

constexpr const char kWantsDir[] = "timers.target.wants";

// The embedded unit templates are read by their stated size rather than up to a terminator.
std::string Embedded(const unsigned char* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

void ReplaceLine(std::string& text, const std::string& marker, const std::string& value)
{
    // Only the first occurrence of the marker is replaced; a marker that is missing leaves the
    // text unchanged.
    const size_t at = text.find(marker);
    if (at != std::string::npos)
        text.replace(at, marker.size(), value);
}

Status FromErrorCode(const std::error_code& ec, const fs::path& path)
{
    return Status::FromErrno(ec.value(), path.string());
}

} // namespace

// Double-quotes the word and escapes backslash, quote and newline with a backslash. % becomes %%
// so systemd does not expand specifiers, and $ is doubled only on command lines, where systemd
// expands variables, so "a$b" becomes "a$$b" there.
std::string SystemdQuoted(const std::string& word, bool inCommandLine)
{
    std::string out = "\"";
    for (char c : word) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '%':
            out += "%%";
            break;
        case '$':
            out += inCommandLine ? "$$" : "$";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

CWatchTimerUnits BuildWatchTimerUnits(const std::string& cliPath, const std::string& settingsFile)
{
    CWatchTimerUnits units { Embedded(farewise_watch_service_data, farewise_watch_service_size),
        Embedded(farewise_watch_timer_data, farewise_watch_timer_size) };
    // The runs read the settings the installing shell had; without them the
    // compiled defaults hold.
    ReplaceLine(units.m_strService, "@ENVIRONMENT@",
        settingsFile.empty() ? std::string()
                             : "Environment=" + SystemdQuoted("FAREWISE_SETTINGS=" + settingsFile, false));
    ReplaceLine(units.m_strService, "@CLI@", SystemdQuoted(cliPath, true));
    return units;
}

Status InstallWatchTimer(const std::string& unitDir, const CWatchTimerUnits& units, std::vector<std::string>* written)
{
    const fs::path dir(unitDir);
    std::error_code ec;
    // Creating the wants directory also creates unitDir itself if it is missing.
    fs::create_directories(dir / kWantsDir, ec);
    if (ec)
        return FromErrorCode(ec, dir / kWantsDir);
    const fs::path service = dir / kWatchServiceUnit;
    const fs::path timer = dir / kWatchTimerUnit;
    const fs::path wants = dir / kWantsDir / kWatchTimerUnit;
    // The service is written before the timer, and a failed write returns before the link is
    // touched.
    Status status = WriteFileAtomically(service.string(), units.m_strService);
    if (status)
        status = WriteFileAtomically(timer.string(), units.m_strTimer);
    if (!status)
        return status;
    // The same relative link `systemctl enable` makes.
    fs::remove(wants, ec);
    fs::create_symlink(fs::path("..") / kWatchTimerUnit, wants, ec);
    if (ec)
        return FromErrorCode(ec, wants);
    *written = { service.string(), timer.string(), wants.string() };
    return Status::Ok();
}

Status RemoveWatchTimer(const std::string& unitDir, std::vector<std::string>* removed)
{
    const fs::path dir(unitDir);
    // Removes the link first, then the timer, then the service. A path that is already gone is
    // skipped; the first real error stops the loop, leaving later files in place, with removed
    // listing those deleted so far.
    for (const fs::path& path : { dir / kWantsDir / kWatchTimerUnit, dir / kWatchTimerUnit, dir / kWatchServiceUnit }) {
        std::error_code ec;
        if (fs::remove(path, ec))
            removed->push_back(path.string());
        else if (ec)
            return FromErrorCode(ec, path);
    }
    return Status::Ok();
}
