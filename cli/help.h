// SPDX-License-Identifier: GPL-3.0-or-later
// The help texts of farewise-cli, kept as data: `--help`, `help COMMAND`, the
// man page (made from both at build time) and the shell completions
// all read this one table, so none of them can drift from the others.
#pragma once
#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

struct OptionHelp {
    const char* option; // "--date DATE", as typed
    const char* meaning; // what it does and its default
};

struct CommandHelp {
    const char* name;
    const char* synopsis; // one or more lines after "farewise-cli "
    const char* summary; // what the command does, a paragraph
    std::vector<OptionHelp> options;
    const char* example;
};

// In the order the global help lists them.
const std::vector<CommandHelp>& CommandHelps();
// Nothing when there is no such command.
const CommandHelp* FindCommandHelp(const std::string& name);
// The options every command takes.
const std::vector<OptionHelp>& GlobalOptions();

void PrintGlobalHelp(std::ostream& out);
void PrintCommandHelp(std::ostream& out, const CommandHelp& help);
void PrintVersion(std::ostream& out);

// The option names (without their values) a command's help lists.
std::vector<std::string> OptionNames(const CommandHelp& help);

} // namespace cli
