// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gbk.h"
#include "platform/variant.h"

#include <gtest/gtest.h>

TEST(Gbk, RoundTripAndUnmappable)
{
    EXPECT_EQ(GbkFromUtf8(u8"北京"), "北京");
    EXPECT_EQ(Utf8FromGbk("北京"), u8"北京");
    EXPECT_EQ(GbkFromUtf8(u8"￥"), "￥");
    // A character GBK cannot hold becomes one "?", as does malformed input.
    EXPECT_EQ(GbkFromUtf8(u8"a\U0001F600b"), "a?b");
    EXPECT_EQ(GbkFromUtf8("a\xFF" "b"), "a?b");
    EXPECT_EQ(Utf8FromGbk("a\x81"), "a?");
    EXPECT_EQ(GbkFromUtf8(""), "");
}

TEST(Variant, ToTextTable)
{
    struct Case { Variant value; std::string expected; };
    const Case cases[] = {
        {Variant(), ""},
        {Variant::Null(), ""},
        {Variant::Bool(true), "-1"},
        {Variant::Bool(false), "0"},
        {Variant::I4(12), "12"},
        {Variant::I2(-5), "-5"},
        {Variant::UI1(200), "200"},
        {Variant::R8(1.5), "1.500000"},
        {Variant::Cy(12345000), "1234.5"},
        {Variant::Date(40000), "Monday,July06,2009"},
        {Variant::Bstr(u8"北京"), "北京"},
        {Variant::Dispatch(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VariantToText(c.value), c.expected) << static_cast<int>(c.value.kind());
}

TEST(Variant, ChangeToTextRaisesWhereNoTextExists)
{
    EXPECT_EQ(VariantChangeToText(Variant::I4(680)), "680");
    EXPECT_EQ(VariantChangeToText(Variant::R8(1.5)), "1.5");
    EXPECT_EQ(VariantChangeToText(Variant::Bstr(u8"￥680")), "￥680");
    EXPECT_EQ(VariantChangeToText(Variant()), "");
    EXPECT_THROW(VariantChangeToText(Variant::Null()), VariantConversionError);
    EXPECT_THROW(VariantChangeToText(Variant::Dispatch()), VariantConversionError);
}
