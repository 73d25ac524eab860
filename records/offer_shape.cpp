// SPDX-License-Identifier: GPL-3.0-or-later
#include "offer_shape.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsLetterOrDigit(char c) { return IsDigit(c) || IsLetter(c); }

} // namespace

bool IsFlightNumber(std::string_view text)
{
    if (!text.empty() && text.front() == '*')
        text.remove_prefix(1);
    if (text.size() < 5 || !IsLetterOrDigit(text[0]) || !IsLetterOrDigit(text[1]))
        return false;
    if (!IsLetter(text[0]) && !IsLetter(text[1]))
        return false;
    size_t pos = 2;
    if (text[pos] == ' ')
        ++pos;
    const size_t digitsStart = pos;
    while (pos < text.size() && IsDigit(text[pos]))
        ++pos;
    const size_t digits = pos - digitsStart;
    if (digits < 3 || digits > 4)
        return false;
    // What follows the number is a note, never more of the number.
    return pos == text.size() || !IsLetterOrDigit(text[pos]);
}

bool IsClockTime(std::string_view text)
{
    if (text.size() != 5 || text[2] != ':' || !IsDigit(text[0]) || !IsDigit(text[1]) || !IsDigit(text[3])
        || !IsDigit(text[4]))
        return false;
    const int hours = (text[0] - '0') * 10 + (text[1] - '0');
    const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
    return hours <= 23 && minutes <= 59;
}
