// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer_shape.h"

#include "platform/site_registry.h"

namespace {

// ASCII digits only. No byte of a GBK character passes.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of digits from `at` on, at most `most`.
size_t DigitsAt(std::string_view text, size_t at, size_t most)
{
    size_t n = 0;
    while (n < most && at + n < text.size() && IsDigit(text[at + n]))
        ++n;
    return n;
}

} // namespace

// An empty designator means FlightDesignator found none in the text.
bool CouldBeFlightNumber(std::string_view text) { return text.empty() || !FlightDesignator(text).empty(); }

bool CouldBeTime(std::string_view text)
{
    if (text.empty())
        return true;
    // Traces: "8:30" gives 1, then 2 past ":", then 4, which equals the size, so true. "08:30:"
    // stops at 5 of 6, so false.
    size_t at = DigitsAt(text, 0, 2);
    if (at == 0)
        return false;
    if (at < text.size() && text[at] == ':')
        ++at;
    at += DigitsAt(text, at, 2);
    return at == text.size();
}
