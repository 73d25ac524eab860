// SPDX-License-Identifier: GPL-3.0-or-later
// The user's folders as the XDG base-directory rules name them. Everything
// that keeps per-user files asks here; nothing else reads the variables.
#pragma once
#include <string>

// $XDG_CONFIG_HOME, else ~/.config (an absolute path only: a relative value
// is ignored, as the rules ask).
std::string UserConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::string UserDataHome();
