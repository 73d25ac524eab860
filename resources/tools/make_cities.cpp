// SPDX-License-Identifier: GPL-3.0-or-later
// Writes data/js/cities.js for the window page: the program's own city table,
// so that the page offers exactly the cities and airport codes the search knows.
//   make_cities OUTPUT
#include "js_string.h"
#include "platform/gbk.h"
#include "records/city_table.h"

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cities OUTPUT\n");
        return 2;
    }
    CityList cities;
    BuildCityTable(cities);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Generated from the program's city table at build time: the airports\n"
           "// open today. Each row: [city, airport, code, pinyin, own name], the own\n"
           "// name (\"大兴\") given for a second airport of its city, else \"\".\n"
           "window.FAREWISE_CITIES = [\n";
    for (const CCityInfo& c : cities) {
        if (!c.IsOpen())
            continue;
        std::string ownName;
        for (const CCityAirports& city : CitiesWithTwoAirports())
            if (c.m_strCode == city.m_szSecondCode)
                ownName = city.m_szShortName;
        out << "  [" << JsString(Utf8FromGbk(c.m_strCity)) << ", " << JsString(Utf8FromGbk(c.m_strAirport)) << ", "
            << JsString(Utf8FromGbk(c.m_strCode)) << ", " << JsString(Utf8FromGbk(c.m_strPinyin)) << ", "
            << JsString(Utf8FromGbk(ownName)) << "],\n";
    }
    out << "];\n";
    out.close();
    return out ? 0 : 1;
}
