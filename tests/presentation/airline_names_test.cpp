// SPDX-License-Identifier: GPL-3.0-or-later
// Each flight under its own airline on every result page: the airline, agent
// and per-flight pages name a flight by its designator, whatever company text
// the site gave (上海航空 holds 海航, 海南航空 holds 南航).
#include "presentation/result_pages.h"

#include "platform/gbk.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

CTicketInfo Offer(const char* flightNo, const char* company, const char* agent = "")
{
    CTicketInfo t;
    t.m_strFlightNo = flightNo;
    t.m_strCompany = company;
    t.m_strAgent = agent;
    t.m_strPrice = "700";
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

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The flight cell of `flight` as every page writes it: badge, number, airline.
std::string FlightCell(const char* airline, const char* flight)
{
    return std::string("<img src=\"../css/images/") + airline + ".gif\" alt=\"\"/><span class=\"tdhbh\">" + flight
        + "</span><br><span class=\"tdhkgs\">" + airline + "</span></td>";
}

} // namespace

TEST(AirlineNames, EveryPageNamesTheFlightsOwnAirline)
{
    const fs::path dir = fs::path(::testing::TempDir()) / "airline_names";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Pages build their booking links from the home_site setting, so it is set before rendering
    // and put back to the defaults at the end, leaving later tests to see the defaults.
    ASSERT_TRUE(Settings::Instance().Set("home_site", "http://fw.test"));
    CityList cities;
    BuildCityTable(cities);
    TimetableList timetable;
    // The offers' company texts are chosen so that matching by substring would pick the wrong
    // airline: 上海航空 contains 海航, 海南航空 contains 南航, and 上航 is only a short name; offers with no
    // agent are the airlines' own.
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
    search.m_strFullPrice = "1130";
    search.m_strResultFile = (dir / "PEK_SHA_2009-06-27.html").string();
    search.m_strAgentFile = (dir / "PEK_SHA_2009-06-27_AGENTS.html").string();
    search.m_listTickets.AddTail(Offer("FM9102", "上海航空"));
    search.m_listTickets.AddTail(Offer("HU7601", "海南航空"));
    search.m_listTickets.AddTail(Offer("FM9104", "上航", "携程"));
    search.m_listTickets.AddTail(Offer("HU7603", "海南航空", "艺龙"));
    // RenderResultPages writes the airline and agent pages; the comparison page is rendered again
    // here, and its result checked, so that it is sure to be on disk before it is read.
    RenderResultPages(&cities, &timetable, search);
    ASSERT_TRUE(RenderComparePage(&cities, search));

    const std::string airline = ReadFile(search.m_strResultFile);
    const std::string agent = ReadFile(search.m_strAgentFile);
    // The comparison page's path is derived from the airline page's file name rather than given in
    // the search.
    const std::string compare = ReadFile(ComparePagePath(search.m_strResultFile));
    // Each case names the page to search, a label for the failure message, the flight, and the
    // full airline name the page must show; the names are u8 literals because the pages are UTF-8
    // on disk.
    const struct {
        const std::string& page;
        const char* name;
        const char* flight;
        const char* airline;
    } cases[] = {
        { airline, "airline", "FM9102", u8"上海航空" },
        { airline, "airline", "HU7601", u8"海南航空" },
        { agent, "agent", "FM9104", u8"上海航空" },
        { agent, "agent", "HU7603", u8"海南航空" },
        { compare, "compare", "FM9102", u8"上海航空" },
        { compare, "compare", "HU7601", u8"海南航空" },
        { compare, "compare", "FM9104", u8"上海航空" },
        { compare, "compare", "HU7603", u8"海南航空" },
    };
    // Airline offers can only appear on the airline page and agent offers only on the agent page,
    // but the comparison page holds all four flights.
    for (const auto& c : cases)
        EXPECT_NE(c.page.find(FlightCell(c.airline, c.flight)), std::string::npos) << c.name << " page, " << c.flight;
    // 海南航空 holds 南航, yet no flight here is 南方航空's.
    for (const std::string* page : { &airline, &agent, &compare })
        EXPECT_EQ(page->find(u8"南方航空"), std::string::npos) << *page;
    Settings::Instance().ResetToDefaults();
    // The directory is removed only after the pages have been read; a failed ASSERT above returns
    // early and leaves it for the next run's remove_all.
    fs::remove_all(dir);
}
