// SPDX-License-Identifier: GPL-3.0-or-later
// Farewise: searches the airlines' and agents' booking sites at once.
//   Farewise [--set KEY=VALUE]... [-RegServer | -UnregServer | -Embedding]
#include "farewise_app.h"
#include "farewise_version.h"

#include <cstdio>
#include <cstring>

namespace {

// The man page is made from this text at build time.
const char kUsage[] = "Usage: Farewise [--set KEY=VALUE]... [-RegServer | -UnregServer | -Embedding]\n"
                      "Searches the booking sites of fourteen airlines and two travel agents at once and shows\n"
                      "the offers, the price history and the watched trips in its window.\n"
                      "\n"
                      "Options:\n"
                      "  --set KEY=VALUE   override a setting for this run (home_site, history.path, ...)\n"
                      "  -RegServer        write the program's keys and end (also -RegServerPerUser)\n"
                      "  -UnregServer      remove the program's keys and end (also -UnregServerPerUser)\n"
                      "  -Embedding        end at once (also -Automation)\n"
                      "  --help            show this text and exit\n"
                      "  --version         show the version and build date and exit\n"
                      "\n"
                      "Environment:\n"
                      "  FAREWISE_SETTINGS  a file of KEY=VALUE lines read before --set\n"
                      "\n"
                      "A second start brings the running window forward.\n";

} // namespace

int main(int argc, char** argv)
{
    // Before the application object: neither needs a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(FAREWISE_VERSION_TEXT("Farewise"), stdout);
            return 0;
        }
    }
    CFarewiseApp app(argc, argv);
    return app.Run();
}
