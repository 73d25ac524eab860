// SPDX-License-Identifier: GPL-3.0-or-later
// The subcommands of farewise-cli; the table that names them is in main.cpp.
#pragma once
#include "cli_common.h"

namespace cli {
int RunPlan(ArgReader& args);
int RunEncode(ArgReader& args);
int RunFare(ArgReader& args);
int RunTimetable(ArgReader& args);
int RunRender(ArgReader& args);
int RunParse(ArgReader& args);
int RunSearch(ArgReader& args);
int RunHistory(ArgReader& args);
int RunWatch(ArgReader& args);
} // namespace cli
