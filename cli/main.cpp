// SPDX-License-Identifier: GPL-3.0-or-later
// farewise-cli: the program's search, parsers and pages without a window.
#include "commands.h"

#include "platform/program_paths.h"
#include "platform/settings.h"

#include <cstring>
#include <iostream>

namespace {

using namespace cli;

// One row per subcommand, in the order --help lists them.
const CommandEntry kCommands[] = {
    { "plan", RunPlan,
        "plan --dep-city NAME --arr-city NAME --dep-code CODE --arr-code CODE --date DATE --sites SITES" },
    { "encode", RunEncode, "encode TEXT" },
    { "fare", RunFare, "fare DEP-CODE ARR-CODE" },
    { "timetable", RunTimetable, "timetable QUERY [--out FILE]" },
    { "render", RunRender, "render --record FILE" },
    { "parse", RunParse,
        "parse --site SITE (--page FILE | --reply FILE) [--dep-city NAME] [--arr-city NAME] [--dep-code CODE]\n"
        "        [--arr-code CODE] [--date DATE] [--url URL]" },
    { "search", RunSearch,
        "search (--form TEXT | --dep-city NAME --arr-city NAME --dep-code CODE --arr-code CODE --date DATE\n"
        "        [--return-date DATE] [--three-day] [--five-day] [--days N] [--sites SITES])\n"
        "        [--timeout SECONDS] [--format json|table|csv]" },
    { "history", RunHistory,
        "history [--dep-code CODE --arr-code CODE] [--date DATE] [--offers] [--format json|table|csv]" },
    { "watch", RunWatch,
        "watch add --dep-city NAME --arr-city NAME --dep-code CODE --arr-code CODE --date DATE\n"
        "        [--return-date DATE] [--sites SITES] [--below PRICE]\n"
        "  watch list | remove ID | run [--all] | install-timer | remove-timer" },
};

void PrintHelp()
{
    std::cout << "usage: farewise-cli [--set KEY=VALUE]... [--app-dir DIR] COMMAND [OPTIONS]\n\ncommands:\n";
    for (const auto& c : kCommands)
        std::cout << "  " << c.usage << "\n";
    std::cout << "\nSettings are read from the file named in FAREWISE_SETTINGS (KEY=VALUE lines),\n"
                 "then from --set. Text arguments and output are UTF-8; output is JSON on stdout.\n";
}

} // namespace

int main(int argc, char** argv)
{
    try {
        std::string error;
        if (!Settings::Instance().LoadFromEnvironment(&error))
            throw UsageError(error);

        // Global options may stand before or after the subcommand.
        std::vector<std::string> rest;
        bool help = false;
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "--set" || a == "--app-dir") {
                if (i + 1 >= argc)
                    throw UsageError("option " + a + " needs a value");
                std::string value = argv[++i];
                if (a == "--set") {
                    if (!Settings::Instance().SetAssignment(value, &error))
                        throw UsageError(error);
                } else {
                    SetAppDir(value);
                }
            } else if (a == "--help" || a == "-h") {
                help = true;
            } else {
                rest.push_back(a);
            }
        }
        if (help) {
            PrintHelp();
            return 0;
        }
        if (rest.empty())
            throw UsageError("missing command (see farewise-cli --help)");
        std::string name = rest.front();
        rest.erase(rest.begin());
        for (const auto& c : kCommands) {
            if (name == c.name) {
                ArgReader args(rest);
                return c.run(args);
            }
        }
        throw UsageError("unknown command '" + name + "'");
    } catch (const UsageError& e) {
        std::cerr << "farewise-cli: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "farewise-cli: " << e.what() << "\n";
        return 1;
    }
}
