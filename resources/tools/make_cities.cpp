// SPDX-License-Identifier: GPL-3.0-or-later
// Writes data/js/cities.js for the window page: the program's own city table,
// so that the page offers exactly the cities and airport codes the search knows.
//   make_cities OUTPUT
#include "platform/gbk.h"
#include "records/city_table.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {
// A JSON string of UTF-8 text; the table holds no control characters, but a
// quote or backslash must never end the literal early.
std::string Quote(const std::string& utf8)
{
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cities OUTPUT\n");
        return 2;
    }
    CityList cities;
    BuildCityTable(cities);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Generated from the program's city table at build time.\n"
           "// Each row: [city, airport, code, pinyin].\n"
           "window.FAREWISE_CITIES = [\n";
    for (const CCityInfo& c : cities)
        out << "  [" << Quote(Utf8FromGbk(c.m_strCity)) << ", " << Quote(Utf8FromGbk(c.m_strAirport)) << ", "
            << Quote(Utf8FromGbk(c.m_strCode)) << ", " << Quote(Utf8FromGbk(c.m_strPinyin)) << "],\n";
    out << "];\n";
    out.close();
    return out ? 0 : 1;
}
