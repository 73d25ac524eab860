// SPDX-License-Identifier: GPL-3.0-or-later
// farewise-cli: the program's search, parsers and pages without a window.
#include "commands.h"
#include "help.h"

#include "platform/program_paths.h"
#include "platform/settings.h"

#include <cstring>
#include <iostream>

namespace {

using namespace cli;

// One row per subcommand; their help texts are in help.cpp.
const CommandEntry kCommands[] = {
    { "plan", RunPlan },
    { "encode", RunEncode },
    { "fare", RunFare },
    { "timetable", RunTimetable },
    { "render", RunRender },
    { "parse", RunParse },
    { "search", RunSearch },
    { "history", RunHistory },
    { "watch", RunWatch },
};

// help [COMMAND]
int RunHelp(const std::vector<std::string>& words)
{
    // With no words the global help is printed and the exit status is 0.
    if (words.empty()) {
        PrintGlobalHelp(std::cout);
        return 0;
    }
    // More than one word falls through to the error, which quotes only the first word; words[0]
    // exists because the empty case has already returned.
    const CommandHelp* help = words.size() == 1 ? FindCommandHelp(words[0]) : nullptr;
    if (help == nullptr)
        throw UsageError(u8"help 只接受一个命令名，而不是 '" + words[0] + u8"'（见 farewise-cli help）");
    PrintCommandHelp(std::cout, *help);
    return 0;
}

} // namespace

// The exit status is 0 for help or version, the subcommand's own return value when one runs, 2 for
// a UsageError and 1 for any other std::exception.
int main(int argc, char** argv)
{
    try {
        std::vector<std::string> assignments;
        // Global options may stand before or after the subcommand.
        std::vector<std::string> rest;
        bool help = false;
        bool version = false;
        // One pass over argv. --set and --app-dir consume the next argument as their value, the
        // help and version flags are only recorded, and every other word keeps its order in rest.
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "--set" || a == "--app-dir") {
                // A value-taking option given last, with nothing after it, is a usage error rather
                // than a read past argc.
                if (i + 1 >= argc)
                    throw UsageError(u8"选项 " + a + u8" 缺少取值");
                std::string value = argv[++i];
                if (a == "--set") {
                    // Assignments are only collected here; they are applied in command-line order
                    // after LoadFromEnvironment has succeeded, while --app-dir takes effect at
                    // once, before any settings are loaded.
                    assignments.push_back(value);
                } else {
                    SetAppDir(value);
                }
            } else if (a == "--help" || a == "-h") {
                help = true;
            } else if (a == "--version" || a == "-V") {
                version = true;
            } else {
                rest.push_back(a);
            }
        }
        // Version wins over everything else, so "farewise-cli bogus -V" prints the version and
        // returns 0.
        if (version) {
            PrintVersion(std::cout);
            return 0;
        }
        if (rest.empty() && help)
            return RunHelp({});
        // Help and version need no settings, so a broken settings file never hides them.
        if (!help && !(!rest.empty() && rest.front() == "help")) {
            if (const Status loaded = Settings::Instance().LoadFromEnvironment(); !loaded)
                throw UsageError(u8"设置有误：" + loaded.Message());
            for (const std::string& assignment : assignments)
                if (const Status set = Settings::Instance().SetAssignment(assignment); !set)
                    throw UsageError(u8"--set 有误：" + set.Message());
        }
        if (rest.empty())
            throw UsageError(u8"缺少命令（见 farewise-cli --help）");
        std::string name = rest.front();
        rest.erase(rest.begin());
        if (name == "help")
            return RunHelp(help ? std::vector<std::string> { "help" } : rest);
        // "farewise-cli plan --date X --help" prints plan's help and returns 0 without running
        // plan.
        if (help) {
            // Only the command's own help: its other options are not read.
            const CommandHelp* text = FindCommandHelp(name);
            if (text == nullptr)
                throw UsageError(u8"未知的命令 '" + name + u8"'（见 farewise-cli --help）");
            PrintCommandHelp(std::cout, *text);
            return 0;
        }
        for (const auto& c : kCommands) {
            if (name == c.name) {
                // The subcommand's reader gets only the words after its name, with the global
                // options already taken out.
                ArgReader args(rest);
                return c.run(args);
            }
        }
        throw UsageError(u8"未知的命令 '" + name + u8"'（见 farewise-cli --help）");
    } catch (const UsageError& e) {
        std::cerr << "farewise-cli: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "farewise-cli: " << e.what() << "\n";
        return 1;
    }
}
