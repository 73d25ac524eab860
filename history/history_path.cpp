// SPDX-License-Identifier: GPL-3.0-or-later
#include "history_path.h"

#include "platform/program_paths.h"
#include "platform/settings.h"

// Any value other than exactly "0" leaves the history on.
bool HistoryEnabled() { return Setting("history.enabled") != "0"; }

std::string HistoryDatabasePath()
{
    const std::string configured = Setting("history.path");
    // An empty history.path falls back to history.sqlite in UserDataDir().
    return configured.empty() ? UserDataDir() + "/history.sqlite" : configured;
}
