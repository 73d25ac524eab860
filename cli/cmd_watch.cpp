// SPDX-License-Identifier: GPL-3.0-or-later
// watch: follow a trip and report a new low.
#include "cmd_watch.h"

#include "commands.h"

namespace cli {

namespace {

// Pairs a subcommand word with the function that runs it; RunWatch compares the word against each
// name in table order.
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
    // Taking the word first leaves only the remaining arguments for the chosen function; a missing
    // word, or one not in kWatchCommands, is a usage error.
    const std::optional<std::string> name = args.TakeSubcommand();
    if (!name)
        throw UsageError(u8"watch 需要一个子命令：add、list、remove、run、install-timer 或 remove-timer");
    for (const WatchCommand& c : kWatchCommands)
        if (*name == c.name)
            return c.run(args);
    throw UsageError(u8"未知的 watch 子命令 '" + *name + "'");
}

} // namespace cli
