// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pattern.h"

#include <gtest/gtest.h>

using Pieces = std::vector<std::string>;

TEST(Pattern, SplitAtCommas)
{
    struct Case {
        const char* text;
        Pieces expected;
    };
    const Case cases[] = {
        { "a,b,c", { "a", "b", "c" } },
        { ",a,b", { "a", "b" } }, // no empty first piece
        { "a,,b", { "a", "", "b" } }, // an empty piece between neighbours
        { "a,b,", { "a", "b" } }, // no empty last piece
        { "", {} },
        { ",", {} },
        { "abc", { "abc" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitByPattern(c.text, ","), c.expected) << c.text;
}

TEST(Pattern, SplitWithBlanksAndGroups)
{
    EXPECT_EQ(SplitByPattern("MU5101  08:00   738", " +"), (Pieces { "MU5101", "08:00", "738" }));
    // Captured texts are output in place of the pieces.
    EXPECT_EQ(SplitByPattern("a1b2c", "([0-9])"), (Pieces { "1", "2" }));
    EXPECT_EQ(SplitByPattern("AxBXc", "x"), (Pieces { "A", "B", "c" })); // case-insensitive
}

TEST(Pattern, ReplaceOutsidePrintableAscii)
{
    // A discount, one Chinese character, a price: two spaces, one per byte.
    EXPECT_EQ(ReplaceByPattern("6.5折740", "[^!-~]"), "6.5  740");
    EXPECT_EQ(ReplaceByPattern("a b\tc", "[^!-~]"), "a b c");
}
