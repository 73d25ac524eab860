// SPDX-License-Identifier: GPL-3.0-or-later
#include "program_paths.h"

#include <mutex>
#include <unistd.h>

namespace {
std::mutex g_lock;
std::string g_override;
} // namespace

std::string AppDir()
{
    {
        std::lock_guard<std::mutex> guard(g_lock);
        if (!g_override.empty())
            return g_override;
    }
    char buffer[4096];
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
    while (g_override.size() > 1 && g_override.back() == '/')
        g_override.pop_back();
}
