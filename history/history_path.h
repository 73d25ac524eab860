// SPDX-License-Identifier: GPL-3.0-or-later
// Where the price history is kept. Per-user data, independent of the program
// folder: the one place that decides it.
#pragma once
#include <string>

// False when the setting history.enabled is "0".
bool HistoryEnabled();
// The setting history.path, else history.sqlite in the user's data folder:
// $XDG_DATA_HOME/farewise/history.sqlite
// ($HOME/.local/share when XDG_DATA_HOME is unset or not absolute). UTF-8.
std::string HistoryDatabasePath();
