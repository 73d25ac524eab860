// SPDX-License-Identifier: GPL-3.0-or-later
#include "host_check.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

bool IsDigits(std::string_view text, int base)
{
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9' && (base != 8 || c <= '7');
        const bool hex = base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
        if (!digit && !hex)
            return false;
    }
    return true;
}

// A part of a dotted number as browsers read it: decimal, 0x hexadecimal or
// 0-led octal. False when it is none of them or too large to matter.
bool ReadIpv4Part(std::string_view part, uint64_t& value)
{
    int base = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        base = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        base = 8;
        part.remove_prefix(1);
    }
    if (!IsDigits(part, base))
        return false;
    value = 0;
    for (char c : part) {
        const int digit = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * base + digit;
        if (value > 0xFFFFFFFFULL)
            return false;
    }
    return true;
}

// Browsers read a host whose last label is a number as an IPv4 address, and
// refuse it when it is none.
bool IsImpossibleNumber(std::string_view host)
{
    if (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        const size_t dot = host.find('.', start);
        parts.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    std::string_view last = parts.back();
    const bool hexLast = last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X');
    if (last.empty() || !IsDigits(hexLast ? last.substr(2) : last, hexLast ? 16 : 10))
        return false; // a name, looked up as such
    if (parts.size() > 4)
        return true;
    for (size_t i = 0; i < parts.size(); ++i) {
        uint64_t value = 0;
        if (!ReadIpv4Part(parts[i], value))
            return true;
        const bool isLast = i + 1 == parts.size();
        if (!isLast && value > 255)
            return true;
        if (isLast && value >= (uint64_t { 1 } << (8 * (5 - parts.size()))))
            return true;
    }
    return false;
}

} // namespace

std::string HostThatCannotBeAddress(const std::string& url)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return std::string();
    const size_t start = scheme + 3;
    const size_t end = url.find_first_of("/?#", start);
    std::string_view authority
        = std::string_view(url).substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host = authority;
    std::string_view port;
    if (!host.empty() && host[0] == '[') {
        const size_t close = host.find(']');
        if (close == std::string_view::npos)
            return std::string(authority);
        for (char c : host.substr(1, close - 1))
            if (!IsDigits(std::string_view(&c, 1), 16) && c != ':' && c != '.')
                return std::string(authority);
        if (close + 1 < host.size() && host[close + 1] != ':')
            return std::string(authority);
        port = close + 1 < host.size() ? host.substr(close + 2) : std::string_view();
        host = host.substr(0, close + 1);
    } else if (const size_t colon = host.rfind(':'); colon != std::string_view::npos) {
        port = host.substr(colon + 1);
        host = host.substr(0, colon);
    }
    uint64_t portNumber = 0;
    for (char c : port) {
        portNumber = portNumber * 10 + static_cast<uint64_t>(c - '0');
        if (c < '0' || c > '9' || portNumber > 65535)
            return std::string(authority);
    }
    // No host ("http:///x") is read by browsers as the path's first part.
    if (host.empty() || host[0] == '[')
        return std::string();
    // What no host may hold, as browsers parse addresses; bytes beyond ASCII
    // may be a name in another script and are left to the look-up.
    for (char c : host) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || std::string_view("#/:<>?@[\\]^|").find(c) != std::string_view::npos)
            return std::string(authority);
    }
    return IsImpossibleNumber(host) ? std::string(authority) : std::string();
}
