// SPDX-License-Identifier: GPL-3.0-or-later
// The built-in table of airports the result pages name.
#pragma once
#include "record_list.h"

#include <string>
#include <string_view>
#include <vector>

struct CCityInfo {
    std::string m_strCity;
    std::string m_strAirport;
    std::string m_strCode;
    std::string m_strPinyin;
    // The day the airport closed ("2019-09-25"), "" while it is open. A closed
    // airport is offered nowhere, but the searches stored while it was open
    // still show its name.
    std::string m_strClosed;

    bool IsOpen() const { return m_strClosed.empty(); }
};

using CityList = CRecordList<CCityInfo>;

// Appends the rows, in table order, to the list.
void BuildCityTable(CityList& list);
// The airport name of the first row whose airport name contains the place name
// (whole GBK characters); "" when none does, or when the place name is empty.
std::string FindAirportName(const CityList& list, std::string_view place);
// The row a typed city stands for, as the window's city field finds it: an
// exact city name, airport code or pinyin among the best matches (city name,
// then its beginning, pinyin beginning, code, part of an airport name), else
// the only match. A city of several airports gives its first row (上海: 虹桥,
// whose search also asks the sites that serve 浦东); a second airport's own
// name (浦东, 北京大兴, 大兴) gives that airport. Closed airports are never
// found. Nothing when unclear.
const CCityInfo* ResolveCity(const CityList& list, std::string_view text);

// A city whose searches ask for two airports: a search from or to its main
// airport also asks the sites in m_szSites for the second one, each as a
// request of its own. A search for the second airport's code asks only that.
struct CCityAirports {
    const char* m_szCity; // "北京"
    const char* m_szMainCode; // "PEK"
    const char* m_szSecondCode; // "PKX"
    // The name a request for the second airport carries (its offers show it):
    // "北京大兴". A request naming the city, or its main airport as some sites
    // do ("上海虹桥"), is renamed to it.
    const char* m_szSecondPlace;
    const char* m_szMainPlace; // "上海虹桥"; the city's name where sites use no other
    const char* m_szShortName; // "大兴": what a traveller types for the second airport
    // The sites that sell flights from the second airport, each followed by
    // "&" (上海: the registry's pudong column).
    std::string m_strSites;

    bool AsksSite(std::string_view site) const;
};

// 上海 (SHA, PVG), 北京 (PEK, PKX), 成都 (CTU, TFU).
const std::vector<CCityAirports>& CitiesWithTwoAirports();
// The city whose main airport has this code, or null.
const CCityAirports* FindCityAirports(std::string_view mainCode);
