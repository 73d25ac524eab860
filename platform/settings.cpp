// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include <fstream>
#include <mutex>

namespace {

// The host settings of the booking sites, in search-plan order; the simulator
// gives the n-th of them the port base + n.
const char* const kSiteHostKeys[] = {
    "spring.search_host",   "shanghai.search_host", "juneyao.search_host", "southern.search_host",
    "eastern.search_host",  "shandong.search_host", "airchina.search_host", "sichuan.search_host",
    "shenzhen.search_host", "xiamen.search_host",   "hainan.search_host",  "tianjin.search_host",
    "deer.search_host",     "west.search_host",     "ctrip.search_host",   "elong.search_host",
};

std::map<std::string, std::string> Defaults()
{
    std::map<std::string, std::string> values;
    const std::string host = "127.0.0.1";
    int port = Settings::kDefaultBasePort;
    const std::string home = host + ":" + std::to_string(port);
    int n = 1;
    for (const char* key : kSiteHostKeys)
        values[key] = host + ":" + std::to_string(port + n++);
    values["xiamen.home_host"] = values["xiamen.search_host"];
    values["home_site"] = "http://" + home;
    values["home_site_name"] = home;
    values["home_site_domain"] = host;
    values["companion_site"] = "http://" + home + "/companion/";
    values["neutral_site"] = "http://" + home + "/neutral.html";
    values["neutral_site_retry"] = "http://" + home + "/neutral2.html";
    // The price history: on unless "0"; an empty path means the per-user data folder.
    values["history.enabled"] = "1";
    values["history.path"] = "";
    // Minutes between two runs of a watch.
    values["watch.interval_minutes"] = "360";
    // Public half of the Ed25519 key that signs update archives (libsodium,
    // detached signatures); the private half never enters the repository.
    values["update.public_key"] = "f25aa22b045cc60691e749fe64c45d601918c2b673d42e72d464624b26edc242";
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

Settings::Settings() : m_values(Defaults()) {}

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

std::string Setting(const std::string& key)
{
    return Settings::Instance().Get(key);
}
