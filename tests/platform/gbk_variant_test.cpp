// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gbk.h"
#include "platform/variant.h"

#include <gtest/gtest.h>

TEST(Gbk, RoundTripAndUnmappable)
{
    // The u8 literal is UTF-8 while the plain one is in the narrow execution set, so these checks
    // hold only when narrow literals are compiled as GBK.
    EXPECT_EQ(GbkFromUtf8(u8"北京"), "北京");
    EXPECT_EQ(Utf8FromGbk("北京"), u8"北京");
    EXPECT_EQ(GbkFromUtf8(u8"￥"), "￥");
    // A character GBK cannot hold becomes one "?", as does malformed input.
    EXPECT_EQ(GbkFromUtf8(u8"a\U0001F600b"), "a?b");
    // The literal is split because a hex escape would otherwise swallow the following 'b' as
    // another hex digit.
    EXPECT_EQ(GbkFromUtf8("a\xFF"
                          "b"),
        "a?b");
    // A GBK lead byte at the end, with no trail, becomes one "?".
    EXPECT_EQ(Utf8FromGbk("a\x81"), "a?");
    EXPECT_EQ(GbkFromUtf8(""), "");
}

TEST(Variant, ToTextTable)
{
    struct Case {
        Variant value;
        std::string expected;
    };
    const Case cases[] = {
        { Variant(), "" },
        { Variant::Null(), "" },
        { Variant::Bstr(u8"北京"), "北京" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariantToText(c.value), c.expected) << static_cast<int>(c.value.kind());
}

TEST(Variant, ChangeToTextRaisesWhereNoTextExists)
{
    EXPECT_EQ(VariantChangeToText(Variant::Bstr(u8"￥680")), "￥680");
    EXPECT_EQ(VariantChangeToText(Variant()), "");
    EXPECT_THROW(VariantChangeToText(Variant::Null()), VariantConversionError);
}
