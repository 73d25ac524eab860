// SPDX-License-Identifier: GPL-3.0-or-later
// A string literal for the page lists the build generates (cities.js, sites.js).
#pragma once
#include <string>

// A JSON string of UTF-8 text; the tables hold no control characters, but a
// quote or backslash must never end the literal early.
inline std::string JsString(const std::string& utf8)
{
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}
