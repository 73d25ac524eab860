// SPDX-License-Identifier: GPL-3.0-or-later
#include "price_rule.h"

namespace {

// "1,130,000" style: one to three digits, then groups of a comma and three
// digits (the digits themselves are checked by the caller).
bool HasSeparatorsInPlace(std::string_view text)
{
    // "1,130,000": the first comma is at 1 and the size is 9; 8 is a multiple of 4, and the commas
    // sit at 1 and 5. "11,30" fails because 3 is not a multiple of 4.
    const size_t first = text.find(',');
    if (first == 0 || first > 3 || (text.size() - first) % 4 != 0)
        return false;
    for (size_t i = first; i < text.size(); ++i)
        if ((text[i] == ',') != ((i - first) % 4 == 0))
            return false;
    return true;
}

} // namespace

std::string SoundPrice(std::string_view text)
{
    // Text with no comma skips the grouping check entirely.
    if (text.find(',') != std::string_view::npos && !HasSeparatorsInPlace(text))
        return {};
    std::string digits;
    long value = 0;
    for (char c : text) {
        if (c == ',')
            continue;
        if (c < '0' || c > '9')
            return {};
        // "0" and "000" leave `digits` empty and `value` 0, which the lowest-price test below
        // refuses.
        if (digits.empty() && c == '0')
            continue; // leading zeros
        digits += c;
        value = value * 10 + (c - '0');
        // Checked after each digit, so a long digit run stops before `value` can overflow:
        // "100000" fails at its sixth digit.
        if (value > kHighestSoundPrice)
            return {};
    }
    if (value < kLowestSoundPrice)
        return {};
    return digits;
}

std::optional<long> PriceValue(std::string_view text)
{
    const std::string digits = SoundPrice(text);
    if (digits.empty())
        return std::nullopt;
    // SoundPrice leaves at most five digits, so this parse stays within 99,999.
    long value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

std::string WithoutControlCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // "a\n b" keeps "a", sets `blank`, and the next byte is already a blank, so no second blank is
    // added; the result is "a b". A break before the first kept byte never sets `blank`, so it is
    // dropped.
    bool blank = false; // a line break or tab since the last character kept
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            blank = !out.empty();
            continue;
        }
        if (byte < 0x20 || byte == 0x7F)
            continue;
        if (blank && out.back() != ' ' && c != ' ')
            out += ' ';
        blank = false;
        out += c;
    }
    return out;
}
