// SPDX-License-Identifier: GPL-3.0-or-later
#include "url_encode.h"

namespace {
// Characters escaped even though they lie in the copied range 0x21–0x7A; the loop stops at the
// terminating NUL, so it is never compared.
const char kUnsafe[] = "\"<>%\\^[]`+$,@:;/!#?=&";
} // namespace

std::string CURLEncode::Encode(std::string_view text) const
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        // A byte stays itself only if it is in range and matches no unsafe character: "A" stays
        // "A", ' ' becomes "%20", '/' becomes "%2F", and each GBK byte becomes %XX.
        bool copy = byte >= 0x21 && byte <= 0x7A;
        for (const char* u = kUnsafe; copy && *u; ++u)
            copy = *u != c;
        if (copy) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(hex[byte >> 4]);
            out.push_back(hex[byte & 0x0F]);
        }
    }
    return out;
}

std::string UrlEncode(std::string_view text) { return CURLEncode().Encode(text); }
