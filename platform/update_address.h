// SPDX-License-Identifier: GPL-3.0-or-later
// The rule by which the updater accepts a download address. The window asks
// the same rule before it offers an update, so that it never starts the
// updater with an address the updater cannot fetch.
#pragma once
#include <string>

// True when the text starts with a URL scheme and "://" ("http://", "HTTPS://",
// "file://"): an address, where anything else is a local path.
bool HasUrlScheme(const std::string& text);
// "http://host[:port]/path" or "https://..." into its parts (the port 80 or
// 443 when none is written); false for another scheme or no path.
bool ParseHttpUrl(const std::string& url, std::string* host, std::string* object, int* port);
// True when the address's host is `domain` or one of its sub-domains; an
// address without a scheme is read as "http://" + address.
bool HostInDomain(const std::string& address, const std::string& domain);

enum class UpdateAddress {
    kUsable,
    kNotHttp, // neither http nor https, or no path
    kAnotherHost, // not the home site's domain
};
// The address must be written with "http://" or "https://" (the updater takes
// its argument from the first "http" on) and lie on the home site's domain.
UpdateAddress CheckUpdateAddress(const std::string& address, const std::string& domain);
