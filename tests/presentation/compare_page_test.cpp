// SPDX-License-Identifier: GPL-3.0-or-later
// The per-flight comparison: how offers fold into flights, which source is
// marked cheapest, and the page written from them.
#include "presentation/compare_page.h"
#include "presentation/result_pages.h"

#include "platform/gbk.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// An offer as the sites give it, all as text; an empty agent means the airline's own site, and the
// date and departure defaults let most cases give only four fields.
struct Offer {
    const char* flightNo;
    const char* company;
    const char* price;
    const char* agent;
    const char* date = "2009-06-27";
    const char* depTime = "08:00";
};

// Every search has a full fare of 1130, which the discount is taken against: 1110 gives 1110 /
// 1130 × 10 ≈ 9.8.
CFarewiseInfo SearchOf(std::initializer_list<Offer> offers)
{
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
    search.m_strFullPrice = "1130";
    for (const Offer& o : offers) {
        CTicketInfo t;
        t.m_strFlightNo = o.flightNo;
        t.m_strCompany = o.company;
        t.m_strPrice = o.price;
        t.m_strAgent = o.agent;
        t.m_strDate = o.date;
        t.m_strDepTime = o.depTime;
        t.m_strArrTime = "10:10";
        t.m_strDepCode = "PEK";
        t.m_strArrCode = "SHA";
        // Agent offers get airport-style place names and airline offers city-style ones, tested by
        // the agent's first byte being non-zero.
        t.m_strDepPlace = *o.agent ? "北京首都国际机场" : "北京";
        t.m_strArrPlace = *o.agent ? "上海虹桥国际机场" : "上海虹桥";
        search.m_listTickets.AddTail(t);
    }
    return search;
}

// One line per row: "flight airline prices(official/携程/艺龙, - none) cheapest-marks offers".
std::string Summary(const CComparison& c)
{
    // Row order is the comparison's own; the day is taken with substr(8), so "2009-06-27" shows as
    // "27"; prices follow the order of the comparison's source columns.
    std::string out;
    for (const CFlightRow& row : c.m_rows) {
        out += row.m_strFlightNo + " " + row.m_strDate.substr(8) + " " + row.m_strAirline + " ";
        for (size_t i = 0; i < row.m_sources.size(); ++i)
            out += (i ? "/" : "") + (row.m_sources[i] ? row.m_sources[i]->m_strPrice : std::string("-"));
        out += " ";
        for (bool cheapest : row.m_cheapest)
            out += cheapest ? '*' : '.';
        // m_nOffers counts every offer folded into the row, including a source's more expensive
        // repeats: the code-share case folds four offers into three columns.
        out += " " + std::to_string(row.m_nOffers) + ";";
    }
    return out;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

TEST(CompareFlights, FoldsOffersAndMarksTheCheapest)
{
    struct Case {
        const char* name;
        CFarewiseInfo search;
        const char* expected;
    };
    // Rows come out cheapest first, so in the agent-only case 600 precedes 640, and 吉祥 is widened
    // to 吉祥航空.
    const Case cases[] = {
        { "one flight at three sources",
            SearchOf({ { "CA1123", "中国国航", "1130", "" }, { "CA1123", "国航", "1140", "携程" },
                { "CA1123", "国航", "1110", "艺龙" } }),
            "CA1123 27 中国国航 1130/1140/1110 ..* 3;" },
        { "code-share spellings fold by number",
            SearchOf({ { "MU5101", "东方航空", "900", "" }, { "MU5101\r\n代码共享", "东航", "850", "携程" },
                { "mu 5101", "东航", "870", "艺龙" }, { "*MU5101", "东航", "990", "携程" } }),
            "MU5101 27 东方航空 900/850/870 .*. 4;" },
        { "a flight only an agent sells",
            SearchOf({ { "HO1252", "吉祥", "640", "艺龙" }, { "MU5101", "东方航空", "600", "" } }),
            "MU5101 27 东方航空 600/-/- *.. 1;HO1252 27 吉祥航空 -/-/640 ..* 1;" },
        { "equal prices are all marked",
            SearchOf({ { "CZ3907", "南方航空", "680", "" }, { "CZ3907", "南航", "680", "携程" },
                { "CZ3907", "南航", "720", "艺龙" } }),
            "CZ3907 27 南方航空 680/680/720 **. 3;" },
        { "a source's cheaper repeat wins, a priceless offer is left out",
            SearchOf({ { "FM9101", "上海航空", "980", "" }, { "FM9101", "上海航空", "650", "" },
                { "FM9101", "上航", "0", "携程" } }),
            "FM9101 27 上海航空 650/-/- *.. 2;" },
        { "the same number on two dates stays two flights, cheapest first",
            SearchOf({ { "CA1501", "中国国航", "900", "", "2009-06-27" },
                { "CA1501", "中国国航", "700", "", "2009-06-28" } }),
            "CA1501 28 中国国航 700/-/- *.. 1;CA1501 27 中国国航 900/-/- *.. 1;" },
        { "equal cheapest prices keep departure order",
            SearchOf({ { "MU5103", "东方航空", "700", "", "2009-06-27", "12:00" },
                { "MU5105", "东方航空", "700", "", "2009-06-27", "07:30" } }),
            "MU5105 27 东方航空 700/-/- *.. 1;MU5103 27 东方航空 700/-/- *.. 1;" },
        // A record given to `render` may hold any text as a price: prices are
        // read as the airline and agent pages read them.
        { "separators are read, not cut at the comma",
            SearchOf({ { "CA1123", "中国国航", "1,130", "" }, { "CA1123", "国航", "980", "携程" } }),
            "CA1123 27 中国国航 1,130/980/- .*. 2;" },
        { "a price that is no price is shown, never the cheapest, and its row goes last",
            SearchOf({ { "CA1501", "中国国航", "1-2", "" }, { "MU5101", "东方航空", "abc", "" },
                { "MU5101", "东航", "900", "携程" } }),
            "MU5101 27 东方航空 abc/900/- .*. 2;CA1501 27 中国国航 1-2/-/- ... 1;" },
    };
    // Both sides go through Utf8FromGbk, so the summary built from the search's literals and the
    // expected text are compared in one encoding.
    for (const Case& c : cases)
        EXPECT_EQ(Utf8FromGbk(Summary(CompareFlights(c.search))), Utf8FromGbk(c.expected)) << c.name;
}

TEST(CompareFlights, FlightKeys)
{
    // A key is upper-cased, trimmed of spaces, and stripped of a leading * or non-ASCII prefix and
    // of anything after a line break; a leading letter such as the X in XCA1123 is kept, and empty
    // text gives an empty key.
    const std::pair<const char*, const char*> cases[] = {
        { "CA1123", "CA1123" },
        { "ca 1123", "CA1123" },
        { "*CA1123", "CA1123" },
        { "CA1123\r\n代码共享", "CA1123" },
        { "共享CA1123", "CA1123" },
        { "3U8881", "3U8881" },
        { " 1123 ", "1123" },
        { "", "" },
        { "XCA1123", "XCA1123" },
    };
    for (const auto& [text, key] : cases)
        EXPECT_EQ(FlightKey(text), key) << text;
}

TEST(CompareFlights, AnAgentBeyondTheTwoGetsItsOwnColumn)
{
    // An agent other than 携程 and 艺龙 gets a fourth column after the official site, 携程 and 艺龙, so
    // its 900 sits last and is the one marked cheapest.
    CComparison c
        = CompareFlights(SearchOf({ { "CA1123", "国航", "900", "去哪" }, { "CA1123", "国航", "950", "携程" } }));
    ASSERT_EQ(c.m_sources.size(), 4u);
    EXPECT_EQ(c.m_sources[3], "去哪");
    EXPECT_EQ(Utf8FromGbk(Summary(c)), Utf8FromGbk("CA1123 27 中国国航 -/950/-/900 ...* 2;"));
}

TEST(ComparePage, WritesOneRowPerFlightBesideTheAirlinePage)
{
    fs::path dir = fs::path(::testing::TempDir()) / "compare_page";
    fs::remove_all(dir);
    fs::create_directories(dir);
    Settings::Instance().Set("home_site", "http://fw.test");
    CityList cities;
    BuildCityTable(cities);

    // The fourth offer carries markup in its flight number and company to test escaping; at 500 it
    // is also the cheapest, so its row must precede CA1123's.
    CFarewiseInfo search = SearchOf({ { "CA1123", "中国国航", "1130", "" }, { "CA1123", "国航", "1140", "携程" },
        { "CA1123", "国航", "1110", "艺龙" }, { "<b>X1</b>", "<i>", "500", "艺龙" } });
    search.m_strResultFile = (dir / "PEK_SHA_2009-06-27.html").string();
    // The comparison page sits beside the airline page, named by its stem with _COMPARE added.
    EXPECT_EQ(ComparePagePath(search.m_strResultFile), (dir / "PEK_SHA_2009-06-27_COMPARE.html").string());
    ASSERT_TRUE(RenderComparePage(&cities, search));
    const std::string page = ReadFile(dir / "PEK_SHA_2009-06-27_COMPARE.html");

    // Sorted by the cheapest price column, the fifth after three sources and the flight's cells.
    EXPECT_NE(page.find(u8"class=\"tablesorter compare {sortlist: [[6,0]]}\""), std::string::npos);
    // The header runs from the flight, departure and arrival cells through the three sources to
    // the cheapest price, which is index 6 in the sortlist above when counting from zero.
    EXPECT_NE(page.find(u8"<th>航班</th><th>起飞</th><th>到达</th><th class=\"srchead\">航空公司官网</th>"
                        u8"<th class=\"srchead\">携程</th><th class=\"srchead\">艺龙</th><th>最低价</th>"),
        std::string::npos);
    // The value attribute counts offers, four here, not the two rows they fold into.
    EXPECT_NE(page.find(u8"<TBODY id=\"tickets\" value=\"4\">"), std::string::npos);
    // Site text is escaped everywhere it lands, and the cheaper flight comes first.
    const size_t hostile = page.find("&lt;b&gt;X1&lt;/b&gt;");
    ASSERT_NE(hostile, std::string::npos);
    EXPECT_LT(hostile, page.find("CA1123"));
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_EQ(page.find("<i>"), std::string::npos);
    // Each source links to its booking; the cheapest is marked and named.
    EXPECT_NE(page.find(u8"<td class=\"src official\" data-src=\"中国国航官网\" data-text=\"1130\" data-zk=\"10.0\">"
                        u8"<a class=\"tdjg\" href=\"http://fw.test/goair/goair.php?company=%D6%D0%B9%FA%B9%FA%BA%BD"),
        std::string::npos);
    // The official 1130 is 10.0 of the full fare, and 艺龙's 1110 is 9.8; the company query value is
    // the site name percent-encoded byte by byte from GBK.
    EXPECT_NE(page.find(u8"<td class=\"src cheapest\" data-src=\"艺龙\" data-text=\"1110\" data-zk=\"9.8\">"
                        u8"<a class=\"tdjg\" href=\"http://fw.test/goair/goair.php?company=%D2%D5%C1%FA"),
        std::string::npos);
    EXPECT_NE(
        page.find(u8"<span class=\"bestsrc\">艺龙</span></td><td><span class=\"tdzk\">9.8</span>"), std::string::npos);
    EXPECT_NE(page.find(u8"<img src=\"../css/images/中国国航.gif\" alt=\"\"/>"), std::string::npos);

    // Before any offer: the page is still written, with a line that says so.
    CFarewiseInfo empty = SearchOf({ { "CA1123", "中国国航", "0", "" } });
    empty.m_strResultFile = (dir / "empty.html").string();
    ASSERT_TRUE(RenderComparePage(&cities, empty));
    EXPECT_NE(ReadFile(dir / "empty_COMPARE.html").find(u8"colspan=\"8\">还没有报价</td>"), std::string::npos);

    // A directory that does not exist, or no city list, makes the render return false.
    empty.m_strResultFile = (dir / "missing" / "x.html").string();
    EXPECT_FALSE(RenderComparePage(&cities, empty));
    EXPECT_FALSE(RenderComparePage(nullptr, search));
    Settings::Instance().ResetToDefaults();
}
