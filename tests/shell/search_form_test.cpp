// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/search_form.h"

#include <gtest/gtest.h>

namespace {
const char kToday[] = "2026-12-14";
const char kNoDeparture[] = "请输入出发城市!";
const char kNoArrival[] = "请输入到达城市!";
const char kNoCode[] = "无法找到出发机场代码!";
const char kSame[] = "出发城市和到达城市不能相同!";
const char kBadDate[] = "出发日期错误：请选择今天或今天之后的日期!";
const char kBadReturn[] = "回程日期错误：请选择出发日期之后的日期!";
} // namespace

TEST(SearchForm, ChecksInOrder)
{
    struct Case { const char* form; const char* message; };
    const Case cases[] = {
        {"北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", ""},
        {"北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,", kNoDeparture},        // nine pieces
        {",上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", kNoDeparture},          // leading comma: nine pieces
        {"北京,,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", kNoArrival},
        {"北京,上海,,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", kNoCode},
        {"北京,北京,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", kSame},
        {"北京,上海,PEK,PEK,2026-12-20,FALSE,FALSE,FALSE,,,", kSame},
        {"北京,上海,PEK,SHA,2026-12-13,FALSE,FALSE,FALSE,,,", kBadDate},
        {"北京,上海,PEK,SHA,2026-12-14,FALSE,FALSE,FALSE,,,", ""},                 // today passes
        {"北京,上海,PEK,SHA,2026-12-20,true,FALSE,FALSE,2026-12-19,,", kBadReturn},
        {"北京,上海,PEK,SHA,2026-12-20,TrUe,FALSE,FALSE,2026-12-20,,", ""},        // same day passes
        {"北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,2000-01-01,,", ""},       // no return asked
        {"北京,上海,PEK,,2026-12-20,FALSE,FALSE,FALSE,,,", ""},                    // arrival code may be empty
        // Values that would change a file path or a request are refused.
        {"北京,上海,../x,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", kNoCode},
        {"北京,上海,PEK,S&A,2026-12-20,FALSE,FALSE,FALSE,,,", kSame},
        {"北京,上海,PEK,SHA,2026-12-20/..,FALSE,FALSE,FALSE,,,", kBadDate},
        {"北京,上海,PEK,SHA,2026-02-30,FALSE,TRUE,FALSE,,,", kBadDate},             // no calendar date
        {"北京,上海,PEK,SHA,2026-12-20,TRUE,FALSE,FALSE,2026-12-2x,,", kBadReturn},
    };
    for (const Case& c : cases) {
        SearchForm form;
        EXPECT_EQ(CheckSearchForm(c.form, kToday, form), c.message) << c.form;
    }
}

TEST(SearchForm, FieldsAndRoundTrip)
{
    SearchForm form;
    ASSERT_EQ(CheckSearchForm("北京,上海,PEK,SHA,2026-12-20,true,True,false,2026-12-25,东方航空&携程&,extra", kToday, form), "");
    EXPECT_TRUE(form.bReturn);
    EXPECT_TRUE(form.bThreeDay);
    EXPECT_FALSE(form.bFiveDay);
    EXPECT_EQ(form.strSites, "东方航空&携程&");
    SearchForm again;
    ASSERT_EQ(CheckSearchForm(FormatSearchForm(form), kToday, again), "");
    EXPECT_EQ(again.strSites, form.strSites);
    form.strSites.clear();
    ASSERT_EQ(CheckSearchForm(FormatSearchForm(form), kToday, again), "");
    EXPECT_EQ(again.strSites, "");
}

TEST(SearchForm, ShiftDate)
{
    EXPECT_EQ(ShiftDate("2026-12-30", 2), "2027-01-01");
    EXPECT_EQ(ShiftDate("2028-02-28", 1), "2028-02-29");
    EXPECT_EQ(ShiftDate("2026-03-28", 4), "2026-04-01");
}
