// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in table of airports the result pages name.
#pragma once
#include "record_list.h"

#include <string>
#include <string_view>

struct CCityInfo {
    std::string m_strCity;
    std::string m_strAirport;
    std::string m_strCode;
    std::string m_strPinyin;
};

using CityList = CRecordList<CCityInfo>;

// Appends the 151 rows, in table order, to the list.
void BuildCityTable(CityList& list);
// The airport name of the first row whose airport name contains the place name
// (whole GBK characters); "" when none does, or when the place name is empty.
std::string FindAirportName(const CityList& list, std::string_view place);
// The row a typed city stands for, as the window's city field finds it: an
// exact city name, airport code or pinyin among the best matches (city name,
// then its beginning, pinyin beginning, code, part of an airport name), else
// the only match. A city of several airports gives its first row (上海: 虹桥,
// whose search also asks the sites that serve 浦东). Nothing when unclear.
const CCityInfo* ResolveCity(const CityList& list, std::string_view text);
