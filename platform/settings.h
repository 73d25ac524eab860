// SPDX-License-Identifier: GPL-3.0-or-later
// The program's few settings: the addresses of outside hosts. Each has a
// compiled default that points at the bundled booking-site simulator on its
// standard ports; a file named in FAREWISE_SETTINGS and `--set KEY=VALUE`
// override them. Nothing else is configurable.
#pragma once
#include "platform/status.h"

#include <cstddef>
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
    // Invalid (with a message) for a key that is not a setting, or a value its
    // rule refuses (CheckSettingValue); the setting then keeps its value.
    Status Set(const std::string& key, const std::string& value);
    // Reads KEY=VALUE lines; blank lines and lines starting with '#' are skipped.
    // A malformed line, an unknown key or a refused value is an error naming
    // the file and line. Only a regular file of at most kMaxFileBytes is read.
    Status LoadFile(const std::string& path);
    // A settings file is a few dozen short lines; anything near this is no
    // settings file, and is refused before it is read into memory.
    static constexpr size_t kMaxFileBytes = size_t { 1 } << 20;
    // Reads the file named in FAREWISE_SETTINGS, if any.
    Status LoadFromEnvironment();
    // "KEY=VALUE" of --set.
    Status SetAssignment(const std::string& assignment);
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

// Ok when `value` suits the setting `key`; otherwise Invalid with the rule it breaks,
// naming the key and quoting the value (see QuoteForMessage). Host settings
// (`*_host`, `home_site_name`) are HOST[:PORT]; `home_site_domain` a HOST;
// `home_site`, `companion_site`, `neutral_site` and `neutral_site_retry`
// http:// (or https://) addresses on such a host. A HOST is a name of
// letters, digits and '-' in labels of 1 to 63 characters, or an IPv4 or a
// bracketed IPv6 address; a PORT is 1 to 65535. Other settings take any value.
Status CheckSettingValue(const std::string& key, const std::string& value);

// `text` quoted for an error message: at most `limit` bytes of it, control
// bytes and bytes that are not UTF-8 escaped as \xNN, "..." when cut.
std::string QuoteForMessage(const std::string& text, size_t limit = 80);

// Shorthand for Settings::Instance().Get(key).
std::string Setting(const std::string& key);
