// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands of `watch`.
#pragma once
#include "cli_common.h"

namespace cli {
int RunWatchAdd(ArgReader& args);
int RunWatchList(ArgReader& args);
int RunWatchRemove(ArgReader& args);
int RunWatchRun(ArgReader& args);
int RunWatchInstallTimer(ArgReader& args);
int RunWatchRemoveTimer(ArgReader& args);
} // namespace cli
