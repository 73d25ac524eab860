// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <string>
#include <string_view>

// Percent-encoding of GBK bytes as the booking sites expect them: bytes from
// 0x21 to 0x7A are copied unless they are one of 21 unsafe characters; every
// other byte (space, 0x7B and up, both bytes of a Chinese character) becomes
// "%XX". Nothing is converted to UTF-8 first.
class CURLEncode {
public:
    virtual ~CURLEncode() = default;
    std::string Encode(std::string_view text) const;
};

// Shorthand for CURLEncode().Encode(text).
std::string UrlEncode(std::string_view text);
