// SPDX-License-Identifier: GPL-3.0-or-later
// farewise-sites: serves the simulated booking sites until SIGINT or SIGTERM.
#include "sites/simulator.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>

int main(int argc, char** argv)
{
    CSimulatorOptions options;
    bool help = false;
    std::string error;
    if (!ParseSimulatorArguments(std::vector<std::string>(argv + 1, argv + argc), &options, &help, &error)) {
        std::cerr << "farewise-sites: " << error << "\n";
        return 2;
    }
    if (help) {
        std::cout << SimulatorUsage();
        return 0;
    }

    // The signals are taken by sigwait below, so every server thread started
    // from here on inherits them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    CSiteSimulator simulator(options);
    if (!simulator.Start(&error)) {
        std::cerr << "farewise-sites: " << error << "\n";
        return 1;
    }
    const std::string manifest = simulator.ManifestJson() + "\n";
    if (!options.m_strManifest.empty() && !WriteFileAtomically(options.m_strManifest, manifest, &error)) {
        std::cerr << "farewise-sites: " << error << "\n";
        simulator.Stop();
        return 1;
    }
    std::cout << manifest << std::flush;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    simulator.Stop();
    return 0;
}
