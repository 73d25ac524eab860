// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/search_form.h"

#include <gtest/gtest.h>

namespace {
// The fixed today that every date check compares with: 2026-12-13 is refused as past, while
// 2026-12-14 passes.
const char kToday[] = "2026-12-14";
// The expected messages are the exact texts CheckSearchForm returns, compared byte for byte, so a
// wording change there must be repeated here.
const char kNoDeparture[] = "请输入出发城市!";
const char kNoArrival[] = "请输入到达城市!";
const char kNoCode[] = "无法找到出发机场代码!";
const char kSame[] = "出发城市和到达城市不能相同!";
const char kBadDate[] = "出发日期错误：请选择今天或今天之后的日期!";
const char kBadReturn[] = "回程日期错误：请选择出发日期之后的日期!";
// Fewer than ten comma pieces give this message. More pieces pass, as the eleventh day-count field
// and the twelfth extra field in the next test show.
const char kFieldCount[] = "查询条件格式错误：应有10项，以逗号分隔!";
const char kBadDepCode[] = "出发机场代码错误：最多8位字母或数字!";
const char kBadArrCode[] = "到达机场代码错误：最多8位字母或数字!";
const char kNoSuchDate[] = "出发日期错误：没有这一天!";
const char kNoSuchReturn[] = "回程日期错误：没有这一天!";
const char kBadDays[] = "查询天数错误：应为 2 到 31 天!";
const char kDaysAndOthers[] = "连续多天查询不能同时选择返程、+2 天或 +4 天!";
} // namespace

// Each form is one comma line: departure city, arrival city, their codes, date, three flags,
// return date, sites and an optional day count. Only the first failing check's message comes back,
// empty when all pass. An empty departure is reported before the field count, and a past date
// before a nonexistent one, as 2026-02-30 shows. Flags ignore case, the return date is checked
// only when its flag is set, and ALL must be upper case. A day count of 2 to 31 cannot be combined
// with the return flag or either extra-day flag.
TEST(SearchForm, ChecksInOrder)
{
    struct Case {
        const char* form;
        const char* message;
    };
    const Case cases[] = {
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", "" },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,", kFieldCount }, // nine pieces
        { "北京", kFieldCount },
        { "", kNoDeparture },
        { ",上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", kNoDeparture }, // the page's empty departure
        { "北京,,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", kNoArrival },
        { "北京,上海,,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", kNoCode },
        { "北京,北京,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", kSame },
        { "北京,上海,PEK,PEK,2026-12-20,FALSE,FALSE,FALSE,,,", kSame },
        { "北京,上海,PEK,SHA,2026-12-13,FALSE,FALSE,FALSE,,,", kBadDate },
        { "北京,上海,PEK,SHA,2026-12-14,FALSE,FALSE,FALSE,,,", "" }, // today passes
        { "北京,上海,PEK,SHA,2026-12-20,true,FALSE,FALSE,2026-12-19,,", kBadReturn },
        { "北京,上海,PEK,SHA,2026-12-20,TrUe,FALSE,FALSE,2026-12-20,,", "" }, // same day passes
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,2000-01-01,,", "" }, // no return asked
        { "北京,上海,PEK,,2026-12-20,FALSE,FALSE,FALSE,,,", "" }, // arrival code may be empty
        // Values that would change a file path or a request are refused.
        { "北京,上海,../x,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", kBadDepCode },
        { "北京,上海,PEK,S&A,2026-12-20,FALSE,FALSE,FALSE,,,", kBadArrCode },
        { "北京,上海,ABCD1234,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", "" }, // eight is the longest
        { "北京,上海,ABCD12345,SHA,2026-12-20,FALSE,FALSE,FALSE,,,", kBadDepCode },
        { "北京,上海,PEK,SHA1SHA2S,2026-12-20,FALSE,FALSE,FALSE,,,", kBadArrCode },
        { "北京,上海,PEK,SHA,2026-12-20/..,FALSE,FALSE,FALSE,,,", kNoSuchDate },
        { "北京,上海,PEK,SHA,2027-02-30,FALSE,TRUE,FALSE,,,", kNoSuchDate },
        { "北京,上海,PEK,SHA,2026-02-30,FALSE,TRUE,FALSE,,,", kBadDate }, // past comes first
        { "北京,上海,PEK,SHA,2026-12-20,TRUE,FALSE,FALSE,2026-12-2x,,", kNoSuchReturn },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,东方航空&携程&,", "" },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,ALL,", "" },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,东方航空&国航&,", "未知的查询网站：国航!" },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,all,", "未知的查询网站：all!" },
        // An eleventh field asks for that many consecutive dates.
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,30,", "" },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,2", "" },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,31,", "" },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,1,", kBadDays },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,32,", kBadDays },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,-3,", kBadDays },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,,,1e1,", kBadDays },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,TRUE,FALSE,,,30,", kDaysAndOthers },
        { "北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,TRUE,,,30,", kDaysAndOthers },
        { "北京,上海,PEK,SHA,2026-12-20,TRUE,FALSE,FALSE,2026-12-22,,30,", kDaysAndOthers },
    };
    // A fresh form per case, so no case sees fields parsed by another.
    for (const Case& c : cases) {
        SearchForm form;
        EXPECT_EQ(CheckSearchForm(c.form, kToday, form), c.message) << c.form;
    }
}

TEST(SearchForm, FieldsAndRoundTrip)
{
    SearchForm form;
    // The twelfth piece is ignored and flags are read in any case: the sixth and seventh pieces
    // set bReturn and bThreeDay.
    ASSERT_EQ(
        CheckSearchForm("北京,上海,PEK,SHA,2026-12-20,true,True,false,2026-12-25,东方航空&携程&,,extra", kToday, form),
        "");
    EXPECT_TRUE(form.bReturn);
    EXPECT_TRUE(form.bThreeDay);
    EXPECT_FALSE(form.bFiveDay);
    EXPECT_EQ(form.strSites, "东方航空&携程&");
    SearchForm again;
    // Formatting and then parsing again must give back the same sites, so FormatSearchForm has to
    // write a line CheckSearchForm accepts.
    ASSERT_EQ(CheckSearchForm(FormatSearchForm(form), kToday, again), "");
    EXPECT_EQ(again.strSites, form.strSites);
    form.strSites.clear();
    // With the sites emptied and no day count, the reparsed form keeps the sites empty and nDays
    // at 0.
    ASSERT_EQ(CheckSearchForm(FormatSearchForm(form), kToday, again), "");
    EXPECT_EQ(again.strSites, "");
    EXPECT_EQ(again.nDays, 0);
    // Aggregate order: cities, codes, date, the three flags, return date, sites, days. A day count
    // of 30 must survive formatting.
    form = SearchForm { "北京", "上海", "PEK", "SHA", "2026-12-20", false, false, false, "", "", 30 };
    ASSERT_EQ(CheckSearchForm(FormatSearchForm(form), kToday, again), "") << FormatSearchForm(form);
    EXPECT_EQ(again.nDays, 30);
}

TEST(SearchForm, RouteHasAReturnDateOnlyWhenTheWayBackIsAsked)
{
    SearchForm form;
    ASSERT_EQ(CheckSearchForm("北京,上海,PEK,SHA,2026-12-20,FALSE,FALSE,FALSE,2026-12-25,,", kToday, form), "");
    // strReturnDate holds 2026-12-25, but bReturn is false, so the route's return date is empty.
    EXPECT_EQ(form.GetRoute(), (Route { "北京", "上海", "PEK", "SHA", "2026-12-20", "" }));
    form.bReturn = true;
    const Route trip = form.GetRoute();
    EXPECT_EQ(trip.m_strReturnDate, "2026-12-25");

    SearchForm filled;
    // SetRoute derives bReturn from the route having a return date, so the route read back matches
    // the one set.
    filled.SetRoute(trip);
    EXPECT_TRUE(filled.bReturn);
    EXPECT_EQ(filled.GetRoute(), trip);
    // OneWayOn gives the same route on a new date with no way back, which clears both bReturn and
    // the stored return date.
    filled.SetRoute(trip.OneWayOn("2026-12-21"));
    EXPECT_FALSE(filled.bReturn);
    EXPECT_EQ(filled.strReturnDate, "");
    EXPECT_EQ(filled.strDate, "2026-12-21");
}

TEST(SearchForm, ShiftDate)
{
    // Day arithmetic across a year end, onto the 2028 leap day, and past the end of March.
    EXPECT_EQ(ShiftDate("2026-12-30", 2), "2027-01-01");
    EXPECT_EQ(ShiftDate("2028-02-28", 1), "2028-02-29");
    EXPECT_EQ(ShiftDate("2026-03-28", 4), "2026-04-01");
}
