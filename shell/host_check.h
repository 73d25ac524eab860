// SPDX-License-Identifier: GPL-3.0-or-later
// Whether an address names a host no browser can ever reach: the engine
// drops such an address without a word, and its request would only end at
// its time-out.
#pragma once
#include <string>

// The host (with its port) of `url` when no connection can ever be made to
// it: a character no host name may hold, a number that is no
// IPv4 address (256.1.1.1, 1.2.3.4.5) or a port beyond 65535. Empty when the
// address may work; a name is never looked up here.
std::string HostThatCannotBeAddress(const std::string& url);
