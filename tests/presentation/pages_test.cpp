// SPDX-License-Identifier: GPL-3.0-or-later
// The airline and agent result pages and the page writer.
#include "presentation/offer_cells.h"
#include "presentation/page_templates.h"
#include "presentation/result_pages.h"

#include "platform/gbk.h"
#include "platform/settings.h"
#include "tests/support/small_tmpfs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const char kTimetable[] = "MU5431,东方航空,上海虹桥机场,15:20,贵阳龙洞堡机场,17:50,12...67,M90\r\n"
                          "MU5431,东方航空,上海虹桥机场,15:20,贵阳龙洞堡机场,17:50,..3....,320\r\n";

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

CTicketInfo Offer(const char* company, const char* flightNo, const char* price, const char* agent = "")
{
    CTicketInfo t;
    t.m_strCompany = company;
    t.m_strFlightNo = flightNo;
    t.m_strPrice = price;
    t.m_strAgent = agent;
    t.m_strPlaneType = "738";
    t.m_strDepTime = "08:00";
    t.m_strArrTime = "10:10";
    t.m_strDepCode = "PEK";
    t.m_strArrCode = "SHA";
    t.m_strDepPlace = "北京";
    t.m_strArrPlace = "上海虹桥";
    t.m_strDate = "2009-06-27";
    return t;
}

class Pages : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::path(::testing::TempDir())
            / ("pages_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        BuildCityTable(m_cities);
        LoadTimetableFrom(kTimetable, m_timetable);
        EXPECT_TRUE(Settings::Instance().Set("home_site", "http://fw.test"));
        m_search.m_strFullPrice = "1130";
        m_search.m_strResultFile = (m_dir / "PEK_SHA_2009-06-27.html").string();
        m_search.m_strAgentFile = (m_dir / "PEK_SHA_2009-06-27_AGENTS.html").string();
    }
    void TearDown() override
    {
        Settings::Instance().ResetToDefaults();
        SetPageWarningHandler(nullptr);
        ForgetPageWarnings();
    }
    void Add(const CTicketInfo& t) { m_search.m_listTickets.AddTail(t); }
    std::string Airline()
    {
        EXPECT_TRUE(RenderAirlinePage(&m_cities, &m_timetable, m_search));
        return ReadFile(m_search.m_strResultFile);
    }
    std::string Agent()
    {
        EXPECT_TRUE(RenderAgentPage(&m_cities, &m_timetable, m_search));
        return ReadFile(m_search.m_strAgentFile);
    }
    // Compares with a page kept beside the test; UPDATE_EXPECTED=1 rewrites it.
    void ExpectGolden(const std::string& page, const char* name)
    {
        fs::path golden = fs::path(FAREWISE_TEST_DATA_DIR) / "golden" / name;
        if (std::getenv("UPDATE_EXPECTED"))
            std::ofstream(golden, std::ios::binary) << page;
        EXPECT_EQ(page, ReadFile(golden)) << "differs from " << golden;
    }

    fs::path m_dir;
    CityList m_cities;
    TimetableList m_timetable;
    CFarewiseInfo m_search { "北京", "上海", "PEK", "SHA", "2009-06-27", "ALL" };
};

int Count(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(PageText, EscapeAndAircraftNames)
{
    EXPECT_EQ(EscapeHtml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e'f");
    EXPECT_EQ(EscapeHtml("东方航空"), "东方航空"); // GBK passes whole
    // The simulated sites' pages escape the apostrophe too.
    EXPECT_EQ(EscapeHtml("a&b<c>d\"e'f", HtmlApostrophe::Escaped), "a&amp;b&lt;c&gt;d&quot;e&#39;f");

    const std::pair<const char*, const char*> names[] = {
        { "738", "波音738" },
        { "320", "空客320" },
        { "AB6", "空客AB6" },
        { "A320", "空客320" },
        { "A3A0", "空客30" },
        { "JET", "JET" },
        { "M90", "M90" },
        { "", "" },
        { "7", "波音7" },
    };
    for (const auto& [code, name] : names)
        EXPECT_EQ(AircraftName(code), name) << code;
}

// The whole page of a small search, byte for byte.
// A flight that lands before the clock time it left at lands the next day;
// times the sites print oddly, or not at all, never make one.
TEST(PageText, NextDayArrivals)
{
    struct Case {
        const char* dep;
        const char* arr;
        bool nextDay;
    };
    const Case cases[] = {
        { "22:10", "00:05", true },
        { "23:10", "0:30", true },
        { "2210", "0005", true },
        { "8:05", "7:30", true },
        { "08:00", "10:10", false },
        { "23:59", "23:59", false },
        { "22:10", "", false },
        { "22:10", "8:", false },
        { "22:10", "24:05", false },
        { "22:10", "0:5", false },
        { "xx", "00:05", false },
        { "", "", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ArrivesNextDay(c.dep, c.arr), c.nextDay) << c.dep << " -> " << c.arr;
    EXPECT_EQ(NextDaySortKey("00:05"), "24:05");
    EXPECT_EQ(NextDaySortKey("0:30"), "24:30");
}

// "+1" after the time, and a sort key past 23:59, in the airline and agent
// pages alike; a same-day arrival stays as it was.
TEST_F(Pages, NextDayArrivalIsMarkedAndSortsLast)
{
    CTicketInfo late = Offer("中国国航", "CA1108", "700");
    late.m_strDepTime = "22:10";
    late.m_strArrTime = "00:05";
    Add(late);
    Add(Offer("东方航空", "MU5101", "680"));
    late.m_strAgent = "携程";
    late.m_strCompany = "国航";
    Add(late);
    const std::string cell = u8"<td data-text=\"24:05上海虹桥机场\"><span class=\"tdcfsj\">00:05</span>"
                             u8"<sup class=\"nextday\" title=\"次日到达\">+1</sup><br>"
                             u8"<span class=\"tdcfjc\">上海虹桥机场</span></td>";
    for (const std::string& page : { Airline(), Agent() }) {
        EXPECT_EQ(Count(page, cell), 1) << page;
        EXPECT_EQ(Count(page, "data-text"), 1) << page;
        EXPECT_NE(page.find(u8"<td><span class=\"tdcfsj\">22:10</span>"), std::string::npos);
    }
}

TEST_F(Pages, AirlinePageExactBytes)
{
    Add(Offer("东方航空", "MU5101", "680"));
    CTicketInfo noType = Offer("东方航空", "MU5431", "1130");
    noType.m_strPlaneType = "";
    noType.m_strDepPlace = "上海虹桥";
    noType.m_strArrPlace = "贵阳";
    Add(noType);
    Add(Offer("中国国航", "CA1501", "3000", ""));
    Add(Offer("携程", "CA1502", "500", "携程"));
    Add(Offer("奥凯航空", "BK2801", "900"));
    std::string page = Airline();
    ExpectGolden(page, "airline.html");
    EXPECT_EQ(page.compare(0, 9, "<!DOCTYPE"), 0); // no byte-order mark
    EXPECT_NE(page.find(u8"<th>价格</th>"), std::string::npos); // UTF-8 on disk, not GBK
}

TEST_F(Pages, AirlineRowRules)
{
    CTicketInfo noType = Offer("东方航空", "MU5431", "680");
    noType.m_strPlaneType = "";
    Add(noType); // aircraft from the timetable's first row: M90
    noType.m_strFlightNo = "MU9999";
    Add(noType); // not in the timetable: 733
    Add(Offer("东方航空", "MU5101", "0")); // no price: counted, not shown
    CTicketInfo odd = Offer("东方航空", "MU5101", "3000");
    odd.m_strArrPlace = "火星";
    Add(odd);
    Add(odd); // the same flight twice gives two rows
    Add(Offer("奥凯航空", "BK2801", "900"));
    std::string page = Airline();

    EXPECT_NE(page.find("<TBODY id=\"tickets\" value=\"6\">"), std::string::npos);
    EXPECT_EQ(Count(page, "<tr><td><img"), 5);
    EXPECT_NE(page.find(u8"<td><span class=\"tdjx\">M90</span></td>"), std::string::npos);
    EXPECT_NE(page.find(u8"<td><span class=\"tdjx\">波音733</span></td>"), std::string::npos);
    EXPECT_EQ(Count(page, u8"<span class=\"tdcfjc\">火星</span>"), 2); // unknown place unchanged
    EXPECT_EQ(Count(page, u8"<span class=\"tdcfjc\">上海虹桥机场</span>"), 3);
    EXPECT_EQ(Count(page, "<td><span class=\"tdzk\">6.0</span></td>"), 2);
    EXPECT_EQ(Count(page, "<td><span class=\"tdzk\">10.0</span></td>"), 2); // 3000 / 1130 is capped
    EXPECT_EQ(Count(page, u8"Tel:95530</td></tr>"), 4);
    // An airline without a telephone entry has no booking cell at all.
    EXPECT_NE(page.find("<td><span class=\"tdzk\">8.0</span></td></tr>"), std::string::npos);
    EXPECT_EQ(m_search.m_strMinPrice, "680");

    m_search.m_strFullPrice = "0";
    page = Airline();
    EXPECT_EQ(Count(page, "<td><span class=\"tdzk\">-</span></td>"), 5);
}

TEST_F(Pages, LowestPrices)
{
    Add(Offer("东方航空", "MU1", "800"));
    Add(Offer("东方航空", "MU2", "800.0")); // no whole number of yuan: not counted
    Add(Offer("携程", "MU3", "650", "携程"));
    Airline();
    EXPECT_EQ(m_search.m_strMinPrice, "800");
    // Texts that are no price never become the lowest ("95x" was read as 95).
    Add(Offer("东方航空", "MU4", "95x"));
    Add(Offer("东方航空", "MU5", "-5"));
    Add(Offer("东方航空", "MU6", ""));
    Airline();
    EXPECT_EQ(m_search.m_strMinPrice, "800");
    Add(Offer("东方航空", "MU7", "0,790")); // separators out of place
    Add(Offer("东方航空", "MU8", "0790"));
    Airline();
    EXPECT_EQ(m_search.m_strMinPrice, "790");
    Agent();
    EXPECT_EQ(m_search.m_strAgentMinPrice, "650");
}

TEST_F(Pages, PlaceholdersWhenNothingIsShown)
{
    Add(Offer("东方航空", "MU1", "0"));
    Add(Offer("国航", "CA1", "0", "携程"));
    std::string airline = Airline();
    std::string agent = Agent();
    const std::string emptyAirlineRow
        = "<tr><td>&nbsp;</td><td></td><td></td><td></td><td></td><td></td><td></td></tr>";
    EXPECT_EQ(Count(airline, emptyAirlineRow), 14);
    EXPECT_NE(airline.find(Utf8FromGbk(pages::kAirlineHeader) + "<TBODY><tr>"), std::string::npos);
    EXPECT_EQ(
        Count(agent, "<tr><td>&nbsp;</td><td></td><td></td><td></td><td></td><td></td><td></td><td></td></tr>"), 24);
    EXPECT_NE(agent.find("<td index=\"xc\"><a href=\"\""), std::string::npos);
    EXPECT_NE(agent.find("<td index=\"el\"><a href=\"\""), std::string::npos);
    EXPECT_EQ(m_search.m_strMinPrice, "0");
    EXPECT_EQ(m_search.m_strAgentMinPrice, "0");
}

TEST_F(Pages, AgentPageExactBytes)
{
    Add(Offer("东方航空", "MU5101", "680")); // airline offer: counted in value
    CTicketInfo ctrip = Offer("国航", "CA1501", "760", "携程");
    ctrip.m_strDepPlace = "北京首都国际机场";
    ctrip.m_strArrPlace = "上海虹桥国际机场";
    Add(ctrip);
    CTicketInfo elong = Offer("厦航", "MF8101", "1200", "艺龙");
    elong.m_strPlaneType = "";
    Add(elong);
    Add(Offer("海南航空", "HU7601", "700", "携程")); // contains 南航, yet HU is 海南航空
    Add(Offer("东方航空", "MU5102", "710", "艺龙")); // contains no short name
    Add(Offer("国航", "CA1503", "720", "去哪儿")); // not one of the two agents
    ExpectGolden(Agent(), "agent.html");
}

// The simulated agents print 天津航空 as 天航; saved pages may say 天津航.
TEST_F(Pages, AgentRowsOfTianjinAirlinesCarryItsBadgeByEitherShortName)
{
    Add(Offer("天航", "GS7001", "500", "携程"));
    Add(Offer("天津航", "GS7002", "510", "艺龙"));
    const std::string page = Agent();
    for (const char* flight : { "GS7001", "GS7002" })
        EXPECT_NE(
            page.find(std::string(u8"<td><img src=\"../css/images/天津航空.gif\" alt=\"\"/><span class=\"tdhbh\">")
                + flight + u8"</span><br><span class=\"tdhkgs\">天津航空</span></td>"),
            std::string::npos)
            << flight;
}

TEST_F(Pages, AgentTailLinks)
{
    Add(Offer("国航", "CA1", "700", "艺龙"));
    std::string page = Agent();
    EXPECT_NE(page.find("<td index=\"xc\"><a href=\"\" target"), std::string::npos);
    EXPECT_NE(page.find("<td index=\"el\"><a href=\"http://fw.test/goair/goair.php?company=%D2%D5%C1%FA&"),
        std::string::npos);

    CTicketInfo first = Offer("国航", "CA2", "700", "携程");
    CTicketInfo second = Offer("国航", "CA3", "700", "携程");
    second.m_strArrPlace = "上海浦东国际机场";
    Add(first);
    Add(second);
    page = Agent();
    // The second 携程 row's link, with the place cleaned of 国际 and 机场.
    EXPECT_NE(page.find("<td index=\"xc\"><a href=\"http://fw.test/goair/goair.php?company=%D0%AF%B3%CC&from=PEK&to=PVG"
                        "&fromcity=%B1%B1%BE%A9&tocity=%C9%CF%BA%A3%C6%D6%B6%AB&startdate=2009-06-27&flight=CA3\""),
        std::string::npos);
}

// A link books the offer's own flight at its own airports: the search's codes
// (SHA for both Shanghai airports, the agents' BJS) only stand in where the
// place names no airport the city table knows.
TEST(BookingLinks, AirportOfAPlace)
{
    CityList cities;
    BuildCityTable(cities);
    struct Case {
        const char* place;
        const char* code;
        const char* expected;
    };
    for (const Case& c : {
             Case { "北京", "PEK", "PEK" },
             Case { "北京", "BJS", "PEK" }, // an agent's city code: the city's main airport
             Case { "上海浦东", "SHA", "PVG" },
             Case { "上海浦东机场", "SHA", "PVG" },
             Case { "浦东国际机场", "SHA", "PVG" }, // as an agent prints it
             Case { "上海", "PVG", "PVG" }, // the city of the offer's own airport
             Case { "上海", "SHA", "SHA" },
             Case { "上海虹桥", "PVG", "SHA" },
             Case { "南苑机场", "BJS", "NAY" },
             Case { "北京南苑", "PEK", "NAY" },
             Case { "火星", "XIY", "XIY" },
             Case { "", "PEK", "PEK" },
         })
        EXPECT_EQ(AirportCodeOf(cities, c.place, c.code), c.expected) << Utf8FromGbk(c.place) << " " << c.code;
}

TEST_F(Pages, EveryLinkOfARowBooksTheOffersFlightAtItsAirports)
{
    CTicketInfo pudong = Offer("东方航空", "MU5101", "680");
    pudong.m_strArrPlace = "上海浦东";
    Add(pudong);
    CTicketInfo agent = Offer("国航", "*CA1501", "760", "携程");
    agent.m_strDepCode = "BJS";
    agent.m_strDepPlace = "首都国际机场";
    agent.m_strArrPlace = "浦东国际机场";
    Add(agent);
    Add(Offer("奥凯航空", "BK2801", "900")); // no site to book at
    Add(Offer("国航", "CA1503", "720", "去哪儿"));

    const std::string airline = Airline();
    const std::string eastern
        = "http://fw.test/goair/goair.php?company=%B6%AB%B7%BD%BA%BD%BF%D5&from=PEK&to=PVG"
          "&fromcity=%B1%B1%BE%A9&tocity=%C9%CF%BA%A3%C6%D6%B6%AB&startdate=2009-06-27&flight=MU5101";
    // The price and "去官网预订" alike.
    EXPECT_NE(airline.find(u8"<td><a class=\"tdjg\" href=\"" + eastern
                  + u8"\" target=\"_blank\" title=\"在东方航空官网预订\">680</a></td>"),
        std::string::npos);
    EXPECT_NE(airline.find(u8"<td><a href=\"" + eastern + u8"\" target=\"_blank\">去官网预订</a>"), std::string::npos);
    EXPECT_NE(airline.find("<td><span class=\"tdjg\">900</span></td>"), std::string::npos);

    const std::string agents = Agent();
    const std::string ctrip = "http://fw.test/goair/goair.php?company=%D0%AF%B3%CC&from=PEK&to=PVG"
                              "&fromcity=%CA%D7%B6%BC&tocity=%C6%D6%B6%AB&startdate=2009-06-27&flight=CA1501";
    EXPECT_NE(
        agents.find(u8"<td><a class=\"tdjg\" href=\"" + ctrip + u8"\" target=\"_blank\" title=\"在携程预订\">760</a>"),
        std::string::npos);
    EXPECT_NE(agents.find(u8"<td><a href=\"" + ctrip + u8"\"target=\"_blank\">预订</a></td>"), std::string::npos);
    EXPECT_NE(agents.find("<td><span class=\"tdjg\">720</span></td>"), std::string::npos);
}

// Values from booking sites must show as text, never as markup or script.
TEST_F(Pages, SiteTextIsEscaped)
{
    CTicketInfo hostile = Offer("东方航空", "<script>alert(1)</script>", "680");
    hostile.m_strDepPlace = "<img src=x onerror=alert(2)>";
    hostile.m_strPlaneType = "7\"><b>";
    hostile.m_strDepCode = "PEK\"><script>";
    hostile.m_strDate = "2009&x=<y>";
    Add(hostile);
    CTicketInfo agent = hostile;
    agent.m_strAgent = "<i>携程</i>";
    agent.m_strCompany = "<b>X</b>";
    Add(agent);
    agent.m_strAgent = "携程";
    Add(agent);
    for (const std::string& page : { Airline(), Agent() }) {
        EXPECT_EQ(page.find("<script>"), std::string::npos);
        EXPECT_EQ(page.find("<img src=x"), std::string::npos);
        EXPECT_EQ(page.find("<b>"), std::string::npos);
        EXPECT_EQ(page.find("<i>"), std::string::npos);
        EXPECT_NE(page.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
        // Codes go into the link encoded: nothing leaves the attribute or adds a key.
        EXPECT_NE(page.find("from=PEK%22%3E%3Cscript%3E&to="), std::string::npos);
        EXPECT_NE(page.find("&startdate=2009%26x%3D%3Cy%3E&flight="), std::string::npos);
    }
}

TEST_F(Pages, WriterReplacesWholeFileAndReportsErrors)
{
    std::vector<std::string> warnings;
    SetPageWarningHandler([&](const std::string& text) { warnings.push_back(text); });
    std::string path = (m_dir / "page.html").string();
    ASSERT_TRUE(WriteResultPage(path, { std::string(5000, 'x') }));
    ASSERT_TRUE(WriteResultPage(path, { "<p>", "航班", "</p>" }));
    EXPECT_EQ(ReadFile(path), u8"<p>航班</p>");

    // A folder that cannot take the page is said by whoever prepared it.
    EXPECT_EQ(WriteResultPage((m_dir / "missing" / "page.html").string(), { "x" }).Code(), StatusCode::NotFound);
    EXPECT_TRUE(warnings.empty());
    const Status full = WriteResultPage("/dev/full", { "x" });
    EXPECT_EQ(full.Code(), StatusCode::NoSpace);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], full.Message());
    EXPECT_EQ(warnings[0].rfind("写入文件 /dev/full 时出错: ", 0), 0u) << warnings[0];
    // Said once: failing the same way again is no news.
    EXPECT_EQ(WriteResultPage("/dev/full", { "y" }).Code(), StatusCode::NoSpace);
    EXPECT_EQ(warnings.size(), 1u);
    // Once written, the page's next failure is news again.
    const std::string flaky = (m_dir / "flaky.html").string();
    for (int round = 0; round < 2; ++round) {
        fs::create_symlink("/dev/full", flaky);
        EXPECT_FALSE(WriteResultPage(flaky, { "x" }));
        EXPECT_FALSE(WriteResultPage(flaky, { "x" }));
        fs::remove(flaky);
        EXPECT_TRUE(WriteResultPage(flaky, { "x" }));
        fs::remove(flaky);
    }
    EXPECT_EQ(warnings.size(), 3u);

    // A failed airline page stops the other two; a new search says it again.
    ForgetPageWarnings();
    warnings.clear();
    Add(Offer("东方航空", "MU1", "680"));
    Add(Offer("国航", "CA1", "700", "携程"));
    m_search.m_strResultFile = "/dev/full";
    RenderResultPages(&m_cities, &m_timetable, m_search);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("/dev/full"), std::string::npos);
    EXPECT_FALSE(fs::exists(m_search.m_strAgentFile));

    m_search.m_strResultFile = (m_dir / "ok.html").string();
    RenderResultPages(&m_cities, &m_timetable, m_search);
    EXPECT_TRUE(fs::exists(m_search.m_strAgentFile));
    EXPECT_TRUE(fs::exists(m_dir / "ok_COMPARE.html"));
    EXPECT_FALSE(RenderAirlinePage(nullptr, &m_timetable, m_search));
    EXPECT_FALSE(RenderAgentPage(&m_cities, nullptr, m_search));
}

// The three pages report a failed write the same way: one warning naming the
// page, and false from its render.
TEST_F(Pages, EveryPageReportsAFailedWrite)
{
    Add(Offer("东方航空", "MU1", "680"));
    Add(Offer("国航", "CA1", "700", "携程"));
    const std::string airline = m_search.m_strResultFile, agent = m_search.m_strAgentFile,
                      compare = ComparePagePath(airline);
    struct Case {
        const char* page;
        std::string file;
        std::function<bool()> render;
    };
    const Case cases[] = {
        { "airline", airline, [&] { return RenderAirlinePage(&m_cities, &m_timetable, m_search); } },
        { "agent", agent, [&] { return RenderAgentPage(&m_cities, &m_timetable, m_search); } },
        { "compare", compare, [&] { return RenderComparePage(&m_cities, m_search); } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        for (const std::string& file : { airline, agent, compare })
            fs::remove(file);
        // The page's own name links to a device that is always full.
        fs::create_symlink("/dev/full", c.file);
        std::vector<std::string> warnings;
        SetPageWarningHandler([&](const std::string& text) { warnings.push_back(text); });
        EXPECT_FALSE(c.render());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], "写入文件 " + c.file + " 时出错: No space left on device");

        // Together: no second warning for the same failure; only the
        // airline page stops the others.
        RenderResultPages(&m_cities, &m_timetable, m_search);
        EXPECT_EQ(warnings.size(), 1u);
        for (const std::string& file : { airline, agent, compare }) {
            if (file != c.file) {
                EXPECT_EQ(fs::is_regular_file(file), c.file != airline) << file;
            }
        }
    }
}

TEST_F(Pages, AFullDiskKeepsTheLastGoodPages)
{
    CSmallTmpfs disk("1m");
    if (!disk.Mounted())
        GTEST_SKIP() << disk.Why();
    m_search.m_strResultFile = disk.Path() + "/PEK_SHA.html";
    m_search.m_strAgentFile = disk.Path() + "/PEK_SHA_AGENTS.html";
    Add(Offer("东方航空", "MU1", "680"));
    Add(Offer("国航", "CA1", "700", "携程"));
    RenderResultPages(&m_cities, &m_timetable, m_search);
    const std::vector<std::string> files
        = { m_search.m_strResultFile, m_search.m_strAgentFile, disk.Path() + "/PEK_SHA_COMPARE.html" };
    std::vector<std::string> good;
    for (const std::string& file : files)
        good.push_back(ReadFile(file));

    // Enough offers that no page fits in what is left.
    for (int i = 0; i < 400; ++i) {
        const std::string flight = "MU" + std::to_string(100 + i), price = std::to_string(500 + i);
        Add(Offer("东方航空", flight.c_str(), price.c_str()));
    }
    disk.Fill();
    std::vector<std::string> warnings;
    SetPageWarningHandler([&](const std::string& text) { warnings.push_back(text); });
    RenderResultPages(&m_cities, &m_timetable, m_search);
    SetPageWarningHandler(nullptr);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("PEK_SHA.html"), std::string::npos) << warnings[0];
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadFile(files[i]), good[i]) << files[i];
    // Nothing half-written is left beside them.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(
        names, (std::vector<std::string> { ".filler", "PEK_SHA.html", "PEK_SHA_AGENTS.html", "PEK_SHA_COMPARE.html" }));
}
