// SPDX-License-Identifier: GPL-3.0-or-later
// farewise-sites: serves the simulated booking sites until SIGINT or SIGTERM.
#include "farewise_version.h"
#include "platform/file_io.h"
#include "sites/simulator.h"

#include <csignal>
#include <cstdio>
#include <future>
#include <iostream>
#include <pthread.h>
#include <thread>
#include <unistd.h>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--version") {
            std::cout << FAREWISE_VERSION_TEXT("farewise-sites");
            return 0;
        }
    }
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
    // Before the manifest, which scripts wait for as the sign that all is ready.
    // Synced: scripts read these files as soon as they appear.
    if (Status written = options.m_strSettings.empty()
            ? Status::Ok()
            : WriteFileAtomically(options.m_strSettings, simulator.SettingsLines(), true);
        !written) {
        std::cerr << "farewise-sites: " << written.Message() << "\n";
        simulator.Stop();
        return 1;
    }
    if (Status written
        = options.m_strManifest.empty() ? Status::Ok() : WriteFileAtomically(options.m_strManifest, manifest, true);
        !written) {
        std::cerr << "farewise-sites: " << written.Message() << "\n";
        simulator.Stop();
        return 1;
    }
    std::cout << manifest << std::flush;

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // Stopping waits for every answer in progress to end; one that a client
    // reads slowly (megabytes with --huge) can take longer than a stop may.
    // The kernel closes what is left when the process ends.
    std::promise<void> stopped;
    std::thread stopper([&simulator, &stopped] {
        simulator.Stop();
        stopped.set_value();
    });
    if (stopped.get_future().wait_for(std::chrono::milliseconds(1000)) != std::future_status::ready) {
        std::cout.flush();
        _exit(0);
    }
    stopper.join();
    return 0;
}
