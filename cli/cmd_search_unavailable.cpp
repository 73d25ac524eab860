// SPDX-License-Identifier: GPL-3.0-or-later
// Built without the Qt programs: there are no worker browsers to search with.
#include "cmd_watch.h"
#include "commands.h"

namespace cli {
int RunSearch(ArgReader&)
{
    throw UsageError("this build has no worker browsers (configured with FAREWISE_BUILD_GUI=OFF)");
}
int RunWatchRun(ArgReader&)
{
    throw UsageError("this build has no worker browsers (configured with FAREWISE_BUILD_GUI=OFF)");
}
} // namespace cli
