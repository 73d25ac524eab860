// SPDX-License-Identifier: GPL-3.0-or-later
// The timetable query's checks and the timetable page.
#include "presentation/timetable_page.h"

#include "platform/gbk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Fields are flight, airline, departure airport, departure time, arrival airport, arrival time,
// days flown and aircraft. The HU7<1> row checks escaping.
const char kTimetable[] = "FM9101,上海航空,上海虹桥机场,07:50,北京首都机场,10:05,1234567,757\r\n"
                          "MU5101,东方航空,上海浦东机场,08:00,北京南苑机场,10:15,12...67,A320\r\n"
                          "MU5431,东方航空,上海虹桥机场,15:20,贵阳龙洞堡机场,17:50,12...67,M90\r\n"
                          "CA1501,中国国航,北京首都机场,09:00,上海虹桥机场,11:10,隔3日班,333\r\n"
                          "HU7<1>,海南航空,海口美兰机场,09:00,北京首都机场,12:10,1234567,738\r\n";

struct QueryCase {
    const char* text;
    const char* message;
};

// Counts rows that start with a data cell, so header rows of <th> cells are not counted.
int Rows(const std::string& page)
{
    int n = 0;
    for (size_t at = page.find("<tr><td>"); at != std::string::npos; at = page.find("<tr><td>", at + 1))
        ++n;
    return n;
}

} // namespace

TEST(TimetableQuery, Checks)
{
    // An empty message means the query is accepted. Extra fields after the mode are ignored.
    const QueryCase cases[] = {
        { "上海,北京,0", "" },
        { "上海,北京,7,extra", "" },
        { ",上海,北京,0,", "" }, // an empty first and last field are dropped
        { "上海,上海,0", "出发地和目的地不能相同，请检查!" },
        { ",,,0", "出发地和目的地不能相同，请检查!" }, // two empty names are equal
        { "上海,,0", "请输到达城市!" },
        { ",北京,0", "请输入出发城市!" }, // two fields left
        { "上海,北京", "请输入出发城市!" },
        { "", "请输入出发城市!" },
    };
    for (const QueryCase& c : cases) {
        TimetableQuery q;
        // Messages are compared as GBK but printed as UTF-8 so a failure reads clearly.
        EXPECT_EQ(CheckTimetableQuery(c.text, q), c.message) << Utf8FromGbk(c.text);
    }
    TimetableQuery q;
    // Leading and trailing empty fields are dropped, leaving departure, arrival and mode.
    ASSERT_EQ(CheckTimetableQuery(",上海,北京,1,", q), "");
    EXPECT_EQ(q.m_strDepCity, "上海");
    EXPECT_EQ(q.m_strArrCity, "北京");
    EXPECT_EQ(q.m_strMode, "1");
}

TEST(TimetablePage, ModesAndRows)
{
    TimetableList timetable;
    LoadTimetableFrom(kTimetable, timetable);
    fs::path path = fs::path(::testing::TempDir()) / "ticketstatic.html";
    // Rows start at -1 so a render that never sets them fails. The reported count and the rows
    // found in the written file must agree.
    auto render = [&](const char* dep, const char* arr, const char* mode, int expectedRows) {
        int rows = -1;
        EXPECT_TRUE(RenderTimetablePage(timetable, { dep, arr, mode }, path.string(), &rows));
        EXPECT_EQ(rows, expectedRows) << Utf8FromGbk(std::string(dep) + "," + arr + "," + mode);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(Rows(bytes.str()), expectedRows);
        return bytes.str();
    };

    // Mode 0 keeps Shanghai-to-Beijing flights: FM9101 and MU5101. CA1501 flies the other way.
    std::string page = render("上海", "北京", "0", 2);
    EXPECT_EQ(page.rfind("<!DOCTYPE html PUBLIC", 0), 0u);
    EXPECT_NE(page.find("href=\"../css/ticketstatic.css\""), std::string::npos);
    EXPECT_NE(page.find("src=\"../js/ui/ui-ticketstatic.js\""), std::string::npos);
    // The tbody's value stays 5 whether two rows or none are shown.
    EXPECT_NE(page.find(u8"<th>到达城市</th></tr></thead>\n<TBODY id=\"static\" value=\"5\"><tr>"), std::string::npos);
    // Aircraft code 757 is shown as 波音757 and the airline's logo is named after the airline.
    EXPECT_NE(page.find(u8"<tr><td>FM9101</td><td><img src=\"../css/images/上海航空.gif\"/>上海航空</td>"
                        u8"<td>波音757</td><td>07:50</td><td>10:05</td><td>1234567</td><td>上海虹桥机场</td>"
                        u8"<td>北京首都机场</td></tr>"),
        std::string::npos);
    EXPECT_NE(page.find(u8"<td>空客320</td>"), std::string::npos);
    EXPECT_NE(page.find("</TBODY></table><table id=\"datainfo\" style=\"display:none\"></table></body></html>"),
        std::string::npos);

    render("上海", "北京", "1", 3); // every flight leaving Shanghai
    render("上海", "北京", "2", 3); // every flight reaching Beijing
    // An unknown mode lists all five rows, and the flight number's markup is escaped.
    EXPECT_NE(render("上海", "北京", "x", 5).find("<td>HU7&lt;1&gt;</td>"), std::string::npos);
    page = render("上海", "拉萨", "0", 0);
    EXPECT_NE(page.find("<TBODY id=\"static\" value=\"5\"></TBODY>"), std::string::npos);

    // A directory that cannot be written makes rendering fail. The row count argument may be left
    // out.
    EXPECT_FALSE(RenderTimetablePage(timetable, { "上海", "北京", "0" }, "/nonexistent/dir/ticketstatic.html"));
}

// A next-day arrival shows "+1" and sorts after the day's arrivals (the page's
// script sorts by data-text first).
TEST(TimetablePage, NextDayArrival)
{
    TimetableList timetable;
    LoadTimetableFrom("CA1108,中国国航,上海浦东机场,22:15,北京首都机场,00:10,1234567,321\r\n"
                      "CA1502,中国国航,上海虹桥机场,21:00,北京首都机场,23:15,1234567,321\r\n",
        timetable);
    const fs::path path = fs::path(::testing::TempDir()) / "ticketstatic-nextday.html";
    ASSERT_TRUE(RenderTimetablePage(timetable, { "上海", "北京", "0" }, path.string()));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string page = bytes.str();
    // Arrival 00:10 after a 22:15 departure sorts as 24:10, after the 23:15 arrival.
    EXPECT_NE(
        page.find(u8"<td>22:15</td><td data-text=\"24:10\">00:10<sup class=\"nextday\" title=\"次日到达\">+1</sup>"
                  u8"</td>"),
        std::string::npos)
        << page;
    // A same-day arrival carries no data-text.
    EXPECT_NE(page.find("<td>21:00</td><td>23:15</td>"), std::string::npos) << page;
}
