// SPDX-License-Identifier: GPL-3.0-or-later
// The table-driven conversion against iconv itself, driven the way the
// program converted before: the whole run through iconv, each unit it refuses
// skipped and marked "?". Every character, every byte pair, tricky runs and
// random bytes must come out byte for byte the same.
#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// Gives how many bytes to skip after iconv refuses UTF-8 input at p. A lead of F0–F4 expects four
// bytes, other leads from E0 up expect three, and C2–DF expects two; every other byte, including
// ASCII, C0, C1 and stray continuation bytes, is skipped alone.
size_t ReferenceUtf8Unit(const unsigned char* p, size_t left)
{
    size_t want = 1;
    if (p[0] >= 0xF0 && p[0] <= 0xF4)
        want = 4;
    else if (p[0] >= 0xE0)
        want = 3;
    else if (p[0] >= 0xC2 && p[0] <= 0xDF)
        want = 2;
    else
        return 1;
    size_t n = 1;
    // Stops at the first byte that is not a continuation byte, at the end of the input, or at the
    // expected length. For "\xE4\xB8A", want is 3 and n stops at 2 on the 'A', so the cut pair
    // becomes one "?" and 'A' is converted again.
    while (n < want && n < left && (p[n] & 0xC0) == 0x80)
        ++n;
    return n;
}

// Skips a GBK pair only when the lead is 81–FE and a trail exists in 40–FE other than 7F. For
// "\x81\x30" the trail is below 40, so one byte is skipped and 0x30 is converted again; a lead at
// the very end is skipped alone.
size_t ReferenceGbkUnit(const unsigned char* p, size_t left)
{
    if (p[0] >= 0x81 && p[0] <= 0xFE && left >= 2 && p[1] >= 0x40 && p[1] != 0x7F && p[1] != 0xFF)
        return 2;
    return 1;
}

// Owns one iconv descriptor and closes it on destruction, so copying is deleted to keep the
// descriptor from being closed twice.
class ReferenceConverter {
public:
    ReferenceConverter(const char* to, const char* from)
        : m_cd(iconv_open(to, from))
    {
    }
    ~ReferenceConverter() { iconv_close(m_cd); }
    ReferenceConverter(const ReferenceConverter&) = delete;
    ReferenceConverter& operator=(const ReferenceConverter&) = delete;

    // Runs the whole input through iconv and uses unit to decide how far to step past each refused
    // spot, writing one '?' in its place. The result is what the program produced before, which
    // the table-driven converter must match byte for byte.
    template <typename Unit> std::string Convert(const std::string& in, Unit unit)
    {
        std::string out;
        // Resets the shift state first, because the same descriptor serves every call through the
        // static converters below.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* src = const_cast<char*>(in.data());
        size_t left = in.size();
        char buffer[4096];
        while (left > 0) {
            char* dst = buffer;
            size_t room = sizeof buffer;
            // iconv advances src, left and dst even when it fails, so what it wrote is appended
            // before the error is looked at.
            const size_t rc = iconv(m_cd, &src, &left, &dst, &room);
            out.append(buffer, static_cast<size_t>(dst - buffer));
            // A result other than -1 means the input was consumed and the loop ends. E2BIG only
            // means the 4096-byte buffer filled up, so the loop goes round again with an empty
            // buffer and skips nothing.
            if (rc != static_cast<size_t>(-1) || errno == E2BIG)
                continue;
            // Reached on a refusal, with src pointing at the unit iconv would not convert.
            const size_t skip = unit(reinterpret_cast<const unsigned char*>(src), left);
            src += skip;
            left -= skip;
            out.push_back('?');
            // Resets after the skip so that state left over from the refused unit cannot affect
            // the bytes after it.
            iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t m_cd;
};

std::string ReferenceGbkFromUtf8(const std::string& utf8)
{
    // Opened once for each direction and reused across the millions of inputs the tests feed in.
    static ReferenceConverter converter("CP936", "UTF-8");
    return converter.Convert(utf8, ReferenceUtf8Unit);
}

std::string ReferenceUtf8FromGbk(const std::string& gbk)
{
    static ReferenceConverter converter("UTF-8", "CP936");
    return converter.Convert(gbk, ReferenceGbkUnit);
}

// Each byte becomes two upper-case hex digits and a space, for example "\x81A" gives "81 41 ".
// cell has room for those three characters plus the terminator.
std::string Hex(const std::string& bytes)
{
    std::string out;
    char cell[4];
    for (unsigned char c : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", c);
        out += cell;
    }
    return out;
}

// Compares both directions for one input; false (and a message naming the
// input) on the first difference, so a loop over a million inputs stays quiet.
::testing::AssertionResult SameAsIconv(const std::string& input)
{
    // The conversions run a second time only to build the failure message.
    if (GbkFromUtf8(input) != ReferenceGbkFromUtf8(input))
        return ::testing::AssertionFailure() << "GbkFromUtf8 of " << Hex(input) << "gives " << Hex(GbkFromUtf8(input))
                                             << "where iconv gives " << Hex(ReferenceGbkFromUtf8(input));
    // Every input is checked in both directions, so bytes that are not valid UTF-8 are also read
    // as GBK, and the reverse.
    if (Utf8FromGbk(input) != ReferenceUtf8FromGbk(input))
        return ::testing::AssertionFailure() << "Utf8FromGbk of " << Hex(input) << "gives " << Hex(Utf8FromGbk(input))
                                             << "where iconv gives " << Hex(ReferenceUtf8FromGbk(input));
    return ::testing::AssertionSuccess();
}

// Encodes one code point as UTF-8 by range. For example, U+4E2D is below 0x10000, so it gives E4
// B8 AD. Callers pass only values up to 0x10FFFF.
std::string Utf8Of(uint32_t cp)
{
    std::string s;
    if (cp < 0x80) {
        // Code point 0 becomes an embedded NUL, which std::string keeps.
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | cp >> 18);
        s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

} // namespace

TEST(GbkConversion, TrickyRunsConvertAsIconvDoes)
{
    // Each name is printed only when its input differs from iconv.
    const std::vector<std::pair<const char*, std::string>> cases = {
        { "empty", "" },
        { "ASCII with controls", std::string("a\0b\t\r\n\x7f", 7) },
        { "Chinese and the yuan sign", u8"北京￥850元" },
        { "the euro sign and 0x80", u8"€\x80" },
        { "U+FFFD run", u8"\uFFFD\uFFFD中\uFFFD" },
        { "characters GBK cannot hold", u8"a\u00e9\u0100\u20ac\u2603\uAC00\uFFFFb" },
        { "four-byte characters", u8"x\U0001F600y\U00020000z\U0010FFFF" },
        { "language tags iconv drops",
            "a\xF3\xA0\x80\x81\xF3\xA0\x81\xBF"
            "b\xF3\xA0\x82\x80" },
        { "lone surrogates",
            "a\xED\xA0\x80"
            "b\xED\xBF\xBF"
            "c\xED\xA0\x80\xED\xB0\x80" },
        { "overlong forms", "\xC0\xAF\xC1\xBF\xE0\x80\xAF\xE0\x9F\xBF\xF0\x80\x80\xAF\xF0\x8F\xBF\xBF" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80\xF5\x80\x80\x80\xF7\xBF\xBF\xBF\xF8\x88\x80\x80\x80" },
        { "bytes no UTF-8 holds", "\xFE\xFF\xC0\x80\xFF" },
        { "lone continuation bytes", "\x80\xBF\x80 \xBFz" },
        { "sequences cut short",
            "\xE4\xB8"
            "A\xE4"
            "\xF0\x9F\x98"
            "B\xC3" },
        { "sequences cut at the end", "ok\xF0\x9F\x98" },
        { "a lead byte at the end", "\xB1\xB1\xBE" },
        { "GBK pairs with bad trails", "\x81\x30\x81\x7F\x81\xFF\xA1\x40\xFE\xFE\xAA\xA1\xA2\xE3" },
        { "user-defined GBK areas", "\xAA\xA1\xF8\xA1\xA1\x40\xA7\xA0\xFE\x50" },
    };
    for (const auto& [name, input] : cases)
        EXPECT_TRUE(SameAsIconv(input)) << name;
    // Besides matching iconv, this pins two results: a valid U+FFFD still becomes "?", and a
    // sequence cut after two bytes gives a single "?".
    EXPECT_EQ(GbkFromUtf8(u8"中\uFFFD"), "中?");
    EXPECT_EQ(GbkFromUtf8("\xE4\xB8"), "?");
}

TEST(GbkConversion, EveryCharacterAndEveryBytePairConvertAsIconvDoes)
{
    // Every code point, between an ASCII letter and a sequence cut short.
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Utf8Of would give surrogates their three-byte forms, which are not UTF-8; lone
        // surrogates are covered by the tricky runs instead.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        // Putting each character before a cut sequence also checks it next to a refusal. ASSERT
        // stops at the first failure instead of reporting a million of them.
        ASSERT_TRUE(SameAsIconv("a" + Utf8Of(cp) + "\xE4\xB8")) << "U+" << std::hex << cp;
    }
    // Every byte and pair of bytes, alone and inside a run.
    for (int first = 0; first < 256; ++first) {
        // 256 single bytes and 65536 pairs. Each pair is also checked after "x" and before a lone
        // 0xB1, which is a GBK lead with no trail.
        ASSERT_TRUE(SameAsIconv(std::string(1, static_cast<char>(first))));
        for (int second = 0; second < 256; ++second) {
            const std::string pair { static_cast<char>(first), static_cast<char>(second) };
            ASSERT_TRUE(SameAsIconv(pair));
            ASSERT_TRUE(SameAsIconv("x" + pair + "\xB1"));
        }
    }
    // Four-byte forms around the edges of what UTF-8 holds.
    for (int lead = 0xF0; lead <= 0xF7; ++lead)
        for (int second = 0x80; second < 0xC0; ++second)
            for (int third : { 0x80, 0xBF })
                for (int fourth : { 0x80, 0xBF, 0x41 })
                    ASSERT_TRUE(SameAsIconv({ static_cast<char>(lead), static_cast<char>(second),
                        static_cast<char>(third), static_cast<char>(fourth) }));
}

TEST(GbkConversion, RandomRunsConvertAsIconvDoes)
{
    // A fixed seed makes every failing input reproducible.
    std::mt19937 random(39);
    for (int n = 0; n < 100000; ++n) {
        // Lengths run from 0 to 47 bytes.
        std::string input(random() % 48, '\0');
        for (char& c : input) {
            // Weighted towards lead and continuation bytes, where the cases lie.
            const unsigned kind = random() % 8;
            c = static_cast<char>(kind < 3 ? random() % 256
                    : kind < 5             ? 0x80 + random() % 64
                    : kind < 6             ? 0xE0 + random() % 32
                                           : 0xC0 + random() % 64);
        }
        ASSERT_TRUE(SameAsIconv(input));
    }
    // Long runs cross the reference's buffer boundaries.
    std::string noise(1 << 18, '\0');
    // 1 << 18 is 262144 bytes, so the reference's output fills its 4096-byte buffer many times and
    // takes the E2BIG path.
    for (char& c : noise)
        c = static_cast<char>(random());
    EXPECT_TRUE(SameAsIconv(noise));
}
