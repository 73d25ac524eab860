// SPDX-License-Identifier: GPL-3.0-or-later
// The program's few settings: the addresses of outside hosts. Each has a
// compiled default that points at the bundled booking-site simulator on its
// standard ports; a file named in FAREWISE_SETTINGS and `--set KEY=VALUE`
// override them. Nothing else is configurable.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

// Paths on the home site of the pages the host settings name.
inline constexpr const char kNeutralPath[] = "/neutral.html";
inline constexpr const char kNeutralRetryPath[] = "/neutral2.html";
inline constexpr const char kCompanionPath[] = "/companion/";

class Settings {
public:
    static Settings& Instance();

    // The value of a known key; "" for a key that is not a setting.
    std::string Get(const std::string& key) const;
    // False (with a message) for a key that is not a setting.
    bool Set(const std::string& key, const std::string& value, std::string* error = nullptr);
    // Reads KEY=VALUE lines; blank lines and lines starting with '#' are skipped.
    // A malformed line or an unknown key is an error naming the file and line.
    bool LoadFile(const std::string& path, std::string* error);
    // Reads the file named in FAREWISE_SETTINGS, if any.
    bool LoadFromEnvironment(std::string* error);
    // "KEY=VALUE" of --set.
    bool SetAssignment(const std::string& assignment, std::string* error);
    void ResetToDefaults();

    static bool IsKnownKey(const std::string& key);
    static const std::vector<std::string>& Keys();
    // The port the compiled defaults give the home site; each booking site
    // follows it in search-plan order.
    static constexpr int kDefaultBasePort = 18900;

private:
    Settings();
    std::map<std::string, std::string> m_values;
};

// Every host setting, pointing at one host: the home site at `homePort` and
// the n-th site of the registry (search-plan order) at sitePort(n). The
// compiled defaults and the simulator's manifest are both made by it.
std::map<std::string, std::string> HostSettingsFor(
    const std::string& host, int homePort, const std::function<int(size_t site)>& sitePort);

// Shorthand for Settings::Instance().Get(key).
std::string Setting(const std::string& key);
