// SPDX-License-Identifier: GPL-3.0-or-later
// The main program's start: the registration switches, the single instance,
// the script-debugger values and the main window.
#pragma once
#include <QByteArray>

#include <string>
#include <vector>

class CFarewiseApp {
public:
    CFarewiseApp(int& argc, char** argv);
    // Runs the program to its end and gives the exit code.
    int Run();

    // Asks a running copy to restore and raise its window (and open the trip,
    // when one is given); false when no copy listens (none runs, or it still
    // shows its splash).
    static bool RaiseRunningCopy(int timeoutMs = 2000, const QByteArray& trip = QByteArray());

private:
    // Says why the settings were refused (stderr, and a box on a screen); exit status 2.
    int RefuseSettings(const std::string& error);

    int& m_argc;
    char** m_argv;
    std::vector<std::string> m_args;
};
