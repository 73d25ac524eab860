// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "site_registry.h"

#include <fstream>
#include <mutex>

namespace {

std::map<std::string, std::string> Defaults()
{
    constexpr int base = Settings::kDefaultBasePort;
    std::map<std::string, std::string> values
        = HostSettingsFor("127.0.0.1", base, [](size_t site) { return base + 1 + static_cast<int>(site); });
    // The price history: on unless "0"; an empty path means the per-user data folder.
    values["history.enabled"] = "1";
    values["history.path"] = "";
    // Minutes between two runs of a watch.
    values["watch.interval_minutes"] = "360";
    // Worker browsers of a search, from 1 to 16.
    values["search.workers"] = "7";
    // A search of more than five dates asks these sites unless it names its
    // own, with at most `month.per_site` requests under way at one site.
    // Read as UTF-8, as a settings file is written.
    values["month.sites"] = u8"携程&艺龙";
    values["month.per_site"] = "3";
    // Public half of the Ed25519 key that signs update archives (libsodium,
    // detached signatures); the private half never enters the repository.
    values["update.public_key"] = "f25aa22b045cc60691e749fe64c45d601918c2b673d42e72d464624b26edc242";
    // The updater's bounds on a download: minutes in all (a fraction allowed),
    // and the lowest rate in bytes per second, measured over a minute (0: none).
    values["update.deadline_minutes"] = "30";
    values["update.min_rate"] = "1024";
    return values;
}

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::string Trimmed(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

Settings::Settings()
    : m_values(Defaults())
{
}

Settings& Settings::Instance()
{
    static Settings instance;
    return instance;
}

const std::vector<std::string>& Settings::Keys()
{
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (const auto& [key, value] : Defaults())
            k.push_back(key);
        return k;
    }();
    return keys;
}

bool Settings::IsKnownKey(const std::string& key)
{
    for (const auto& k : Keys())
        if (k == key)
            return true;
    return false;
}

std::string Settings::Get(const std::string& key) const
{
    std::lock_guard<std::mutex> guard(Lock());
    auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

bool Settings::Set(const std::string& key, const std::string& value, std::string* error)
{
    if (!IsKnownKey(key)) {
        if (error)
            *error = "unknown setting '" + key + "'";
        return false;
    }
    std::lock_guard<std::mutex> guard(Lock());
    m_values[key] = value;
    return true;
}

bool Settings::SetAssignment(const std::string& assignment, std::string* error)
{
    size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) {
        if (error)
            *error = "expected KEY=VALUE, got '" + assignment + "'";
        return false;
    }
    return Set(Trimmed(assignment.substr(0, eq)), Trimmed(assignment.substr(eq + 1)), error);
}

bool Settings::LoadFile(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = path + ": cannot read the settings file";
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string content = Trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        std::string why;
        if (!SetAssignment(content, &why)) {
            if (error)
                *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

bool Settings::LoadFromEnvironment(std::string* error)
{
    const char* path = std::getenv("FAREWISE_SETTINGS");
    if (path == nullptr || *path == '\0')
        return true;
    return LoadFile(path, error);
}

void Settings::ResetToDefaults()
{
    std::lock_guard<std::mutex> guard(Lock());
    m_values = Defaults();
}

std::map<std::string, std::string> HostSettingsFor(
    const std::string& host, int homePort, const std::function<int(size_t site)>& sitePort)
{
    std::map<std::string, std::string> values;
    const std::string home = host + ":" + std::to_string(homePort);
    for (size_t n = 0; n < SiteRegistry().size(); ++n)
        values[SiteRegistry()[n].HostSettingKey()] = host + ":" + std::to_string(sitePort(n));
    // 厦门航空's search form is posted from its home page, on the same host here.
    values["xiamen.home_host"] = values["xiamen.search_host"];
    values["home_site"] = "http://" + home;
    values["home_site_name"] = home;
    values["home_site_domain"] = host;
    values["companion_site"] = "http://" + home + kCompanionPath;
    values["neutral_site"] = "http://" + home + kNeutralPath;
    values["neutral_site_retry"] = "http://" + home + kNeutralRetryPath;
    return values;
}

std::string Setting(const std::string& key) { return Settings::Instance().Get(key); }
