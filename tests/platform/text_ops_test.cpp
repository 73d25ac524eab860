// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_ops.h"

#include <gtest/gtest.h>

#include <climits>

using namespace txt;

TEST(TextOps, FindNeverMatchesOnATrailByte)
{
    // 北 is B1 B1 and 京 is BE A9: "北京" holds the bytes B1 BE only across the
    // character boundary... and the lone byte B1 as a trail byte at position 1.
    std::string text = "北京";
    EXPECT_EQ(Find(text, "\xB1"), 0);
    EXPECT_EQ(Find(text, "\xB1", 1), 1); // searching from 1 treats 1 as a character start
    EXPECT_EQ(Find(text, "\xB1\xBE"), -1); // trail byte of 北 + lead of 京
    EXPECT_EQ(Find("A北京", "京"), 3);
    // 傲 (B0 C1) followed by "A": the trail byte C1 must not start a match of "\xC1A".
    EXPECT_EQ(Find("傲A",
                  "\xC1"
                  "A"),
        -1);
}

TEST(TextOps, FindBounds)
{
    struct Case {
        const char* text;
        const char* what;
        int from;
        int expected;
    };
    const Case cases[] = {
        { "abcabc", "bc", 0, 1 },
        { "abcabc", "bc", 2, 4 },
        { "abc", "a", -1, -1 },
        { "abc", "a", 4, -1 },
        { "abc", "", 0, -1 },
        { "abc", "c", 3, -1 },
        { "", "a", 0, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(Find(c.text, c.what, c.from), c.expected) << c.text << " / " << c.what << " from " << c.from;
}

TEST(TextOps, MidLeftClamp)
{
    EXPECT_EQ(Mid("abcdef", 2, 3), "cde");
    EXPECT_EQ(Mid("abcdef", -3, 2), "ab");
    EXPECT_EQ(Mid("abcdef", 2, -1), "");
    EXPECT_EQ(Mid("abcdef", 4, 100), "ef");
    EXPECT_EQ(Mid("abcdef", 6, 1), "");
    EXPECT_EQ(Mid("abcdef", 99), "");
    EXPECT_EQ(Mid("abcdef", 3), "def");
    EXPECT_EQ(Left("abc", 5), "abc");
    EXPECT_EQ(Left("abc", -1), "");
}

TEST(TextOps, ReplaceAndInsert)
{
    std::string s = "aaaa";
    EXPECT_EQ(Replace(s, "aa", "b"), 2);
    EXPECT_EQ(s, "bb");
    s = "abc";
    EXPECT_EQ(Replace(s, "", "x"), 0);
    EXPECT_EQ(s, "abc");
    s = "1130\r\n全价";
    Replace(s, "\r\n", "");
    EXPECT_EQ(s, "1130全价");

    s = "1520";
    Insert(s, 2, ":");
    EXPECT_EQ(s, "15:20");
    s = "7";
    Insert(s, 2, ":");
    EXPECT_EQ(s, "7:");
}

TEST(TextOps, LowerAsciiTouchesOnlyAsciiCapitals)
{
    EXPECT_EQ(LowerAscii("HTTP://Home.Example.COM:80/Path"), "http://home.example.com:80/path");
    EXPECT_EQ(LowerAscii("Content-Length: 12"), "content-length: 12");
    EXPECT_EQ(LowerAscii("北京@[Z]"), "北京@[z]"); // lead bytes and the neighbours of A-Z stay
    EXPECT_EQ(LowerAscii(std::string("A\0B", 3)), std::string("a\0b", 3));
}

TEST(TextOps, NumberValues)
{
    EXPECT_EQ(Atol("  -42abc"), -42);
    EXPECT_EQ(Atol("+7"), 7);
    EXPECT_EQ(Atol("1,130"), 1);
    EXPECT_EQ(Atol("abc"), 0);
    EXPECT_EQ(Atol(""), 0);
    // Digit runs beyond long saturate instead of overflowing.
    EXPECT_EQ(Atol("9223372036854775807"), LONG_MAX);
    EXPECT_EQ(Atol("9223372036854775808"), LONG_MAX);
    EXPECT_EQ(Atol("99999999999999999999"), LONG_MAX);
    EXPECT_EQ(Atol("000000000000000000000000042"), 42);
    EXPECT_EQ(Atol("-9223372036854775808"), LONG_MIN);
    EXPECT_EQ(Atol("-99999999999999999999x"), LONG_MIN);
    EXPECT_DOUBLE_EQ(Atof("6.5折"), 6.5);
    EXPECT_DOUBLE_EQ(Atof(" 1e2"), 100.0);
    EXPECT_DOUBLE_EQ(Atof("x1"), 0.0);
    EXPECT_DOUBLE_EQ(Atof("inf"), 0.0);
}
