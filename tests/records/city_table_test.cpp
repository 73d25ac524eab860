// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/city_table.h"

#include <gtest/gtest.h>

TEST(CityTable, RowsInOrder)
{
    CityList cities;
    BuildCityTable(cities);
    ASSERT_EQ(cities.GetCount(), 151);
    EXPECT_EQ(cities.GetAt(0)->m_strCode, "PEK");
    EXPECT_EQ(cities.GetAt(0)->m_strCity, "北京");
    EXPECT_EQ(cities.GetAt(0)->m_strPinyin, "beijing");
    EXPECT_EQ(cities.GetAt(13)->m_strCity, "北京南苑");
    EXPECT_EQ(cities.GetAt(90)->m_strPinyin, "nanyun");
    EXPECT_EQ(cities.GetAt(150)->m_strAirport, "珠海三灶机场");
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
        { "北京南苑", "NAY" },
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
