// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "bounded_read.h"
#include "site_registry.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>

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
    // Seconds a watch run stays after its searches while its notifications
    // are on the screen, so that a click on one still opens the trip.
    values["watch.notify_wait_seconds"] = "60";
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

enum class ValueRule { kAny, kHostPort, kHost, kHttpAddress };

ValueRule RuleOf(const std::string& key)
{
    if (key == "home_site_domain")
        return ValueRule::kHost;
    if (key == "home_site_name" || (key.size() > 5 && key.compare(key.size() - 5, 5, "_host") == 0))
        return ValueRule::kHostPort;
    if (key == "home_site" || key == "companion_site" || key == "neutral_site" || key == "neutral_site_retry")
        return ValueRule::kHttpAddress;
    return ValueRule::kAny;
}

bool AsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// What makes `host` no host name or address; "" when it is one.
std::string HostProblem(const std::string& host)
{
    if (host.empty())
        return "no host";
    if (host.front() == '[') {
        const std::string inner = host.size() >= 2 && host.back() == ']' ? host.substr(1, host.size() - 2) : "";
        if (inner.find(':') == std::string::npos
            || inner.find_first_not_of("0123456789abcdefABCDEF:.") != std::string::npos)
            return "no IPv6 address between the brackets";
        return "";
    }
    if (host.size() > 253)
        return "a host name longer than 253 characters";
    size_t start = 0;
    for (;;) {
        const size_t dot = host.find('.', start);
        const std::string label = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty())
            return "an empty label in the host name";
        if (label.size() > 63)
            return "a label of the host name longer than 63 characters";
        for (char c : label)
            if (!AsciiAlnum(c) && c != '-')
                return "a character no host name holds";
        if (label.front() == '-' || label.back() == '-')
            return "a label of the host name that starts or ends with '-'";
        if (dot == std::string::npos)
            return "";
        start = dot + 1;
    }
}

// What makes `text` no HOST[:PORT] (no HOST when `withPort` is false).
std::string HostPortProblem(const std::string& text, bool withPort)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return "a space or control character";
    std::string host = text;
    std::string port;
    bool hasPort = false;
    if (!text.empty() && text.front() == '[') {
        const size_t close = text.find(']');
        if (close != std::string::npos && close + 1 < text.size()) {
            if (text[close + 1] != ':')
                return "something other than :PORT after the IPv6 address";
            host = text.substr(0, close + 1);
            port = text.substr(close + 2);
            hasPort = true;
        }
    } else if (const size_t colon = text.find(':'); colon != std::string::npos) {
        if (text.find(':', colon + 1) != std::string::npos)
            return "more than one ':' (an IPv6 address goes in brackets)";
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        hasPort = true;
    }
    if (hasPort) {
        if (!withPort)
            return "a port, where only a host belongs";
        long number = 0;
        for (char c : port)
            number = c >= '0' && c <= '9' && number <= 65535 ? number * 10 + (c - '0') : 65536;
        if (port.empty() || number < 1 || number > 65535)
            return "a port that is not a number from 1 to 65535";
    }
    return HostProblem(host);
}

// What makes `text` no http:// address; "" when it is one.
std::string AddressProblem(const std::string& text)
{
    size_t rest = 0;
    for (const char* scheme : { "http://", "https://" })
        if (text.compare(0, std::strlen(scheme), scheme) == 0)
            rest = std::strlen(scheme);
    if (rest == 0)
        return "no http:// at the start";
    for (char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return "a space or control character";
    const size_t end = text.find_first_of("/?#", rest);
    const std::string authority = text.substr(rest, end == std::string::npos ? std::string::npos : end - rest);
    if (authority.find('@') != std::string::npos)
        return "a user name before the host";
    return HostPortProblem(authority, true);
}

// Bytes of one UTF-8 character starting at text[i], or 0 when there is none.
size_t Utf8Length(const std::string& text, size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
            return 0;
    return length;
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

Status Settings::Set(const std::string& key, const std::string& value)
{
    if (!IsKnownKey(key))
        return { StatusCode::Invalid, "unknown setting " + QuoteForMessage(key) };
    if (Status fits = CheckSettingValue(key, value); !fits)
        return fits;
    std::lock_guard<std::mutex> guard(Lock());
    m_values[key] = value;
    return Status::Ok();
}

Status Settings::SetAssignment(const std::string& assignment)
{
    size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0)
        return { StatusCode::Invalid, "expected KEY=VALUE, got " + QuoteForMessage(assignment) };
    return Set(Trimmed(assignment.substr(0, eq)), Trimmed(assignment.substr(eq + 1)));
}

Status Settings::LoadFile(const std::string& path)
{
    // A folder or a device named as the settings file would read as nothing
    // (every site then fails to connect) or for ever: refused before anything starts.
    std::string text;
    if (Status read = ReadFileBounded(path, kMaxFileBytes, &text, true); !read)
        return { read.Code(), "the settings file " + read.Message() };
    // Editors on some systems start a UTF-8 file with a byte-order mark; it
    // belongs to the file, not to its first key.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string content = Trimmed(line);
        if (content.empty() || content[0] == '#')
            continue;
        if (Status set = SetAssignment(content); !set)
            return { set.Code(), path + ":" + std::to_string(number) + ": " + set.Message() };
    }
    return Status::Ok();
}

Status Settings::LoadFromEnvironment()
{
    const char* path = std::getenv("FAREWISE_SETTINGS");
    if (path == nullptr || *path == '\0')
        return Status::Ok();
    return LoadFile(path);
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

Status CheckSettingValue(const std::string& key, const std::string& value)
{
    std::string problem, rule;
    switch (RuleOf(key)) {
    case ValueRule::kAny:
        return Status::Ok();
    case ValueRule::kHostPort:
        problem = HostPortProblem(value, true);
        rule = "HOST[:PORT] (a host name or IP address, a port from 1 to 65535)";
        break;
    case ValueRule::kHost:
        problem = HostPortProblem(value, false);
        rule = "a host name or IP address";
        break;
    case ValueRule::kHttpAddress:
        problem = AddressProblem(value);
        rule = "an http:// address (http://HOST[:PORT]/PATH)";
        break;
    }
    if (problem.empty())
        return Status::Ok();
    return { StatusCode::Invalid,
        "setting " + key + " must be " + rule + "; " + QuoteForMessage(value) + " has " + problem };
}

std::string QuoteForMessage(const std::string& text, size_t limit)
{
    std::string quoted = "'";
    size_t i = 0;
    while (i < text.size() && i < limit) {
        size_t length = Utf8Length(text, i);
        const auto c = static_cast<unsigned char>(text[i]);
        // U+FEFF (a byte-order mark) shows nothing: escaped like a control byte.
        if (length == 3 && text.compare(i, 3, "\xEF\xBB\xBF") == 0)
            length = 0;
        if (length == 0 || c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            quoted += escaped;
            ++i;
        } else if (i + length > limit) {
            break;
        } else {
            quoted.append(text, i, length);
            i += length;
        }
    }
    quoted += "'";
    if (i < text.size())
        quoted += "... (" + std::to_string(text.size()) + " bytes)";
    return quoted;
}

std::string Setting(const std::string& key) { return Settings::Instance().Get(key); }
