// SPDX-License-Identifier: GPL-3.0-or-later
// watch: follow a trip and report a new low.
#include "cmd_watch.h"

#include "commands.h"

namespace cli {

namespace {

struct WatchCommand {
    const char* name;
    Command run;
};

const WatchCommand kWatchCommands[] = {
    { "add", RunWatchAdd },
    { "list", RunWatchList },
    { "remove", RunWatchRemove },
    { "run", RunWatchRun },
    { "install-timer", RunWatchInstallTimer },
    { "remove-timer", RunWatchRemoveTimer },
};

} // namespace

int RunWatch(ArgReader& args)
{
    const std::optional<std::string> name = args.TakeSubcommand();
    if (!name)
        throw UsageError("watch wants a command: add, list, remove, run, install-timer or remove-timer");
    for (const WatchCommand& c : kWatchCommands)
        if (*name == c.name)
            return c.run(args);
    throw UsageError("unknown watch command '" + *name + "'");
}

} // namespace cli
