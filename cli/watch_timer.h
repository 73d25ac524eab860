// SPDX-License-Identifier: GPL-3.0-or-later
// The systemd user timer and service that run due watches without the window:
// built from the templates shipped in resources/systemd and written to (or
// removed from) the user's unit folder.
#pragma once
#include "platform/status.h"

#include <string>
#include <vector>

inline constexpr const char kWatchServiceUnit[] = "farewise-watch.service";
inline constexpr const char kWatchTimerUnit[] = "farewise-watch.timer";

struct CWatchTimerUnits {
    std::string m_strService;
    std::string m_strTimer;
};

// The units for this command-line program (an absolute path) and, when not
// empty, the settings file the runs read (FAREWISE_SETTINGS).
CWatchTimerUnits BuildWatchTimerUnits(const std::string& cliPath, const std::string& settingsFile);

// A word of a unit file as systemd reads it back: quoted, with its quoting
// and specifier characters escaped, and in a command line ($VAR expands
// there) its variable sign too.
std::string SystemdQuoted(const std::string& word, bool inCommandLine);

// Writes both units into `unitDir` (created when missing) and enables the
// timer the way `systemctl enable` does, with a link in timers.target.wants,
// so it also starts at the next login when no user manager runs now.
// Fills `written` with the paths written; the failure names the path.
Status InstallWatchTimer(const std::string& unitDir, const CWatchTimerUnits& units, std::vector<std::string>* written);
// Removes what InstallWatchTimer wrote; paths that were not there are fine.
// Adds the paths removed to `removed`; the failure names the one that could not be.
Status RemoveWatchTimer(const std::string& unitDir, std::vector<std::string>* removed);
