// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_address.h"

#include "text_ops.h"

bool HasUrlScheme(const std::string& text)
{
    size_t colon = text.find("://");
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = text[i];
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
            return false;
    }
    return true;
}

bool ParseHttpUrl(const std::string& url, std::string* host, std::string* object, int* port)
{
    std::string text = txt::Trim(url);
    size_t scheme = text.find("://");
    if (scheme == std::string::npos)
        return false;
    const std::string name = txt::LowerAscii(text.substr(0, scheme + 3));
    if (name != "http://" && name != "https://")
        return false;
    std::string rest = text.substr(scheme + 3);
    size_t slash = rest.find('/');
    if (slash == std::string::npos)
        return false;
    *object = rest.substr(slash);
    std::string authority = rest.substr(0, slash);
    size_t colon = authority.find(':');
    if (colon == std::string::npos) {
        *host = authority;
        *port = name == "https://" ? 443 : 80;
    } else {
        *host = authority.substr(0, colon);
        *port = static_cast<int>(txt::Atol(authority.substr(colon + 1)));
    }
    return true;
}

bool HostInDomain(const std::string& address, const std::string& domain)
{
    std::string host, object;
    int port = 0;
    if (domain.empty())
        return false;
    if (!ParseHttpUrl(address, &host, &object, &port) && !ParseHttpUrl("http://" + address, &host, &object, &port))
        return false;
    host = txt::LowerAscii(host);
    std::string d = txt::LowerAscii(domain);
    // The exact host, or a longer host ending in "." plus the domain: "dl.example.org" is in
    // "example.org", "badexample.org" is not.
    return host == d
        || (host.size() > d.size() && host.compare(host.size() - d.size(), d.size(), d) == 0
            && host[host.size() - d.size() - 1] == '.');
}

UpdateAddress CheckUpdateAddress(const std::string& address, const std::string& domain)
{
    std::string host, object;
    int port = 0;
    if (!ParseHttpUrl(address, &host, &object, &port) || host.empty())
        return UpdateAddress::kNotHttp;
    return HostInDomain(address, domain) ? UpdateAddress::kUsable : UpdateAddress::kAnotherHost;
}
