// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/city_table.h"

#include <gtest/gtest.h>

TEST(CityTable, RowsInOrder)
{
    CityList cities;
    BuildCityTable(cities);
    ASSERT_EQ(cities.GetCount(), 153);
    EXPECT_EQ(cities.GetAt(0)->m_strCode, "PEK");
    EXPECT_EQ(cities.GetAt(0)->m_strCity, "北京");
    EXPECT_EQ(cities.GetAt(0)->m_strPinyin, "beijing");
    EXPECT_EQ(cities.GetAt(13)->m_strCity, "北京南苑");
    EXPECT_EQ(cities.GetAt(13)->m_strClosed, "2019-09-25");
    // The airports opened since follow the row they were filed after.
    EXPECT_EQ(cities.GetAt(14)->m_strCode, "PKX");
    EXPECT_EQ(cities.GetAt(14)->m_strCity, "北京");
    EXPECT_EQ(cities.GetAt(14)->m_strPinyin, "beijing");
    EXPECT_EQ(cities.GetAt(22)->m_strCode, "CTU");
    EXPECT_EQ(cities.GetAt(23)->m_strCode, "TFU");
    EXPECT_EQ(cities.GetAt(23)->m_strAirport, "成都天府机场");
    EXPECT_EQ(cities.GetAt(92)->m_strPinyin, "nanyun");
    EXPECT_EQ(cities.GetAt(152)->m_strAirport, "珠海三灶机场");
    size_t closed = 0;
    for (const CCityInfo& row : cities)
        closed += row.IsOpen() ? 0 : 1;
    EXPECT_EQ(closed, 1u);
}

TEST(CityTable, FindAirportName)
{
    CityList cities;
    BuildCityTable(cities);
    struct Case {
        const char* place;
        const char* airport;
    };
    const Case cases[] = {
        { "北京", "北京首都机场" }, { "上海", "上海虹桥机场" }, { "上海浦东", "上海浦东机场" },
        { "浦东", "上海浦东机场" }, { "北京南苑", "北京南苑机场" }, { "长沙", "长沙黃花机场" },
        { "虹桥", "上海虹桥机场" }, { "香港", "" }, { "上海虹桥国际机场", "" },
        // A closed airport still names the offers stored while it was open.
        { "南苑", "北京南苑机场" }, { "北京大兴", "北京大兴机场" }, { "大兴", "北京大兴机场" },
        { "天府", "成都天府机场" }, { "成都", "成都双流机场" }, { "铜仁", "铜仁大兴机场" },
        { "", "" }, // an offer without a place is not shown as 北京首都机场
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindAirportName(cities, c.place), c.airport) << c.place;
}

TEST(CityTable, ResolveCityAsTheWindowDoes)
{
    CityList cities;
    BuildCityTable(cities);
    const struct {
        const char* typed;
        const char* code; // nullptr: no single airport
    } cases[] = {
        { "上海", "SHA" }, // a city of two airports: its first row, Hongqiao
        { "shanghai", "SHA" },
        { "浦东", "PVG" }, // part of one airport's name
        { "上海浦东", "PVG" },
        { "pvg", "PVG" },
        { "北京", "PEK" },
        { "BeiJing", "PEK" },
        { "北京南苑", nullptr }, // closed: searched nowhere
        { "南苑", nullptr },
        { "NAY", nullptr },
        { "大兴", "PKX" }, // also part of 铜仁大兴机场: the airport's own name wins
        { "北京大兴", "PKX" },
        { "pkx", "PKX" },
        { "天府", "TFU" },
        { "成都天府", "TFU" },
        { "成都", "CTU" }, // a city of two airports: its first row
        { "chengdu", "CTU" },
        { "铜仁", "TEN" },
        { "北", nullptr }, // the start of several cities
        { "火星", nullptr },
        { "", nullptr },
    };
    for (const auto& c : cases) {
        const CCityInfo* row = ResolveCity(cities, c.typed);
        if (c.code == nullptr) {
            EXPECT_EQ(row, nullptr) << c.typed;
            continue;
        }
        ASSERT_NE(row, nullptr) << c.typed;
        EXPECT_EQ(row->m_strCode, c.code) << c.typed;
    }
    EXPECT_EQ(ResolveCity(cities, "shanghai")->m_strCity, "上海");
}

TEST(CityTable, CitiesWithTwoAirports)
{
    CityList cities;
    BuildCityTable(cities);
    ASSERT_EQ(CitiesWithTwoAirports().size(), 3u);
    for (const CCityAirports& city : CitiesWithTwoAirports()) {
        // Both airports are open rows of the city, the main one first.
        int main = -1, second = -1, n = 0;
        for (const CCityInfo& row : cities) {
            if (row.m_strCode == city.m_szMainCode)
                main = n;
            if (row.m_strCode == city.m_szSecondCode)
                second = n;
            if (row.m_strCity == city.m_szCity) {
                EXPECT_TRUE(row.IsOpen()) << row.m_strCode;
            }
            ++n;
        }
        ASSERT_GE(main, 0) << city.m_szMainCode;
        ASSERT_GT(second, main) << city.m_szSecondCode;
        EXPECT_EQ(cities.GetAt(main)->m_strCity, city.m_szCity);
        EXPECT_EQ(cities.GetAt(second)->m_strCity, city.m_szCity);
        EXPECT_EQ(FindAirportName(cities, city.m_szSecondPlace), cities.GetAt(second)->m_strAirport);
        EXPECT_EQ(FindCityAirports(city.m_szMainCode), &city);
        EXPECT_EQ(FindCityAirports(city.m_szSecondCode), nullptr);
    }
    const CCityAirports* shanghai = FindCityAirports("SHA");
    ASSERT_NE(shanghai, nullptr);
    // The sites asked for Pudong as they always were; the others sell Shanghai
    // as one city or ask Pudong from the start.
    for (const char* site : { "吉祥航空", "东方航空", "山东航空", "中国国航", "深圳航空", "海南航空" })
        EXPECT_TRUE(shanghai->AsksSite(site)) << site;
    for (const char* site : { "春秋航空", "上海航空", "南方航空", "四川航空", "厦门航空", "携程", "艺龙", "", "航空" })
        EXPECT_FALSE(shanghai->AsksSite(site)) << site;
    EXPECT_TRUE(FindCityAirports("PEK")->AsksSite("南方航空"));
    EXPECT_TRUE(FindCityAirports("CTU")->AsksSite("四川航空"));
    EXPECT_FALSE(FindCityAirports("CTU")->AsksSite("携程")); // agents sell the whole city
    EXPECT_EQ(FindCityAirports("NAY"), nullptr);
}
