// SPDX-License-Identifier: GPL-3.0-or-later
// Built without the Qt programs: there are no worker browsers to search with.
#include "cmd_watch.h"
#include "commands.h"

namespace cli {
int RunSearch(ArgReader&) { throw UsageError(u8"此版本没有工作浏览器（构建时设置了 FAREWISE_BUILD_GUI=OFF）"); }
int RunWatchRun(ArgReader&) { throw UsageError(u8"此版本没有工作浏览器（构建时设置了 FAREWISE_BUILD_GUI=OFF）"); }
} // namespace cli
