// SPDX-License-Identifier: GPL-3.0-or-later
#include "history_path.h"

#include "platform/settings.h"

#include <cstdlib>

bool HistoryEnabled() { return Setting("history.enabled") != "0"; }

std::string HistoryDatabasePath()
{
    const std::string configured = Setting("history.path");
    if (!configured.empty())
        return configured;
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.local/share";
    else
        base = "/tmp";
    return base + "/farewise/history.sqlite";
}
