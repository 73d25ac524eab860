// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_ops.h"

#include "gbk.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace txt {

int Find(std::string_view text, std::string_view what, int from)
{
    // A from equal to the size is accepted but finds nothing, since no match fits after it.
    if (from < 0 || static_cast<size_t>(from) > text.size() || what.empty())
        return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    for (size_t i = static_cast<size_t>(from); i + what.size() <= n;) {
        if (std::memcmp(p + i, what.data(), what.size()) == 0)
            return static_cast<int>(i);
        // After a GBK lead byte the next candidate skips its trail byte, so a match never begins
        // mid-character; a lead byte in the last position steps by one.
        i += (IsGbkLeadByte(p[i]) && i + 1 < n) ? 2 : 1;
    }
    return -1;
}

std::string Mid(std::string_view text, int first, int count)
{
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    // Past this check substr cuts count at the end: Mid("abcdef", 4, 10) gives "ef".
    if (static_cast<size_t>(first) >= text.size())
        return {};
    return std::string(text.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

// INT_MAX as count reaches the end, since substr clamps it.
std::string Mid(std::string_view text, int first) { return Mid(text, first, INT_MAX); }

std::string Left(std::string_view text, int n) { return Mid(text, 0, n); }

std::string Right(std::string_view text, int n)
{
    if (n <= 0)
        return {};
    if (static_cast<size_t>(n) >= text.size())
        return std::string(text);
    return std::string(text.substr(text.size() - static_cast<size_t>(n)));
}

int Replace(std::string& text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return 0;
    std::string out;
    int count = 0;
    int start = 0;
    // Each search resumes after the replaced span, so matches never overlap and inserted text is
    // never searched: "aaa" with "aa" -> "b" gives "ba" and 1.
    for (int pos = Find(text, from, 0); pos >= 0; pos = Find(text, from, start)) {
        out.append(text, static_cast<size_t>(start), static_cast<size_t>(pos - start));
        out.append(to);
        start = pos + static_cast<int>(from.size());
        ++count;
    }
    // With no match the text is left exactly as it was.
    if (count > 0) {
        out.append(text, static_cast<size_t>(start), std::string::npos);
        text.swap(out);
    }
    return count;
}

void Insert(std::string& text, int index, std::string_view what)
{
    if (index < 0)
        index = 0;
    if (static_cast<size_t>(index) > text.size())
        index = static_cast<int>(text.size());
    text.insert(static_cast<size_t>(index), what);
}

static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

long Atol(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // atol overflows (undefined) on a long run of digits; this one saturates,
    // and the test comes before the step that would overflow.
    unsigned long magnitude = 0;
    // A negative number may reach one past LONG_MAX, so the most negative long is reachable.
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<unsigned long>(text[i] - '0');
        // magnitude > (limit - digit) / 10 holds exactly when magnitude * 10 + digit would pass
        // limit; once saturated the test stays true, so later digits keep the limit.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (!negative)
        return static_cast<long>(magnitude);
    return magnitude == limit ? LONG_MIN : -static_cast<long>(magnitude);
}

double Atof(std::string_view text)
{
    // strtod follows the locale's decimal point; the texts are always written with ".".
    std::string copy(text);
    const char* s = copy.c_str();
    while (IsBlank(*s))
        ++s;
    // Only decimal numbers count; strtod would also read "inf", "nan" and hex.
    const char* p = s;
    if (*p == '+' || *p == '-')
        ++p;
    // A sign, then a digit or a point followed by a digit: ".5" converts, while ".", "-" and "inf"
    // give 0.
    if (!(std::isdigit(static_cast<unsigned char>(*p))
            || (*p == '.' && std::isdigit(static_cast<unsigned char>(p[1])))))
        return 0.0;
    // A C numeric locale for this call only, so "." is the decimal point whatever the process
    // locale says; it is freed after use.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    double value = strtod_l(s, nullptr, c);
    freelocale(c);
    return value;
}

std::string Trim(std::string_view text)
{
    size_t b = 0, e = text.size();
    while (b < e && IsBlank(text[b]))
        ++b;
    while (e > b && IsBlank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace txt
