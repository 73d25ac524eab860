// SPDX-License-Identifier: GPL-3.0-or-later
// The booking-site simulator: the sixteen booking sites and the home site,
// one loopback port each, with faults injected per site on request.
#pragma once
#include "challenge.h"
#include "offer_generator.h"
#include "site_context.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The site key of the home site in options and manifests.
inline constexpr const char kHomeSiteKey[] = "home";

// What a site does wrong, as the command line asks.
struct CSiteFaults {
    int m_nLatencyMs = 0; // every answer waits this long first
    bool m_bHang = false; // reads the request and never answers (until shutdown)
    bool m_bReset = false; // reads the request and resets the connection
    int m_nStatus = 0; // every answer has this status and a small page
    bool m_bGarbage = false; // every answer is random bytes that are no HTML
    bool m_bHuge = false; // pages grow by several MB of filler
    bool m_bLayout = false; // result pages and replies in a changed layout
    bool m_bChallenge = false; // searches get a verification page until it is passed
};

struct CSimulatorOptions {
    int m_nBasePort = 0; // 0: free ports chosen by the system
    std::string m_strManifest;
    std::string m_strSettings; // KEY=VALUE lines of the host settings, for FAREWISE_SETTINGS
    // By site key (GBK) or kHomeSiteKey.
    std::map<std::string, CSiteFaults> m_mapFaults;
    // Yuan added to every fare of a site, by site key (GBK).
    std::map<std::string, int> m_mapPriceShifts;
    // The day fares count their days before departure from ("2026-12-15");
    // empty: the system's date whenever a fare is asked for.
    std::string m_strToday;
};

// Reads the command line (UTF-8, the program name left out). False with a
// one-line message for a usage error; `*help` is set for --help.
bool ParseSimulatorArguments(
    const std::vector<std::string>& args, CSimulatorOptions* options, bool* help, std::string* error);
const char* SimulatorUsage();

// Lets a wait be cut short when the simulator stops.
class CStopSignal {
public:
    void Raise();
    void Clear();
    bool IsRaised() const;
    // True when raised before the time is up.
    bool WaitFor(std::chrono::milliseconds time) const;
    void Wait() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    bool m_bRaised = false;
};

class CSiteSimulator {
public:
    explicit CSiteSimulator(CSimulatorOptions options);
    ~CSiteSimulator();
    CSiteSimulator(const CSiteSimulator&) = delete;
    CSiteSimulator& operator=(const CSiteSimulator&) = delete;

    // Binds every port and starts serving; returns once all of them listen.
    bool Start(std::string* error);
    // Stops every server, releasing hung answers; safe to call twice.
    void Stop();

    int HomePort() const;
    // 0 for a text that is no site key.
    int SitePort(const std::string& site) const;
    // A value for every host setting, pointing at this simulator.
    std::map<std::string, std::string> HostSettings() const;
    // {"settings": {...}, "sites": {SITE: PORT, ...}, "home": PORT}, UTF-8.
    std::string ManifestJson() const;
    // The host settings as the KEY=VALUE lines a FAREWISE_SETTINGS file holds.
    std::string SettingsLines() const;

    // The offers before any price shift.
    const COfferGenerator& Offers() const { return *m_pOffers; }
    // What a site's fares are shifted by now.
    int PriceShift(const std::string& site) const { return m_priceShifts.Get(site); }

private:
    struct Endpoint;
    bool Bind(Endpoint& endpoint, int port, std::string* error);
    void Install(Endpoint& endpoint);
    void RunResetListener(Endpoint& endpoint);

    CSimulatorOptions m_options;
    std::unique_ptr<COfferGenerator> m_pOffers;
    CPriceShifts m_priceShifts;
    std::vector<std::unique_ptr<Endpoint>> m_listEndpoints; // home first, then plan order
    CStopSignal m_stop;
    bool m_bStarted = false;
};
