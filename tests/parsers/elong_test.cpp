// SPDX-License-Identifier: GPL-3.0-or-later
// 艺龙's flight tables, one small page per case: which tables give offers, how
// the marked cells fill them, and the cheapest-fare merge per flight.
#include "agent_page.h"

#include <gtest/gtest.h>

namespace {

// Site key that selects the 艺龙 parser; the second test expects the same text back as the offer's
// agent.
const char kSite[] = "艺龙";

// Builds one TD whose class names the field it holds; the text is joined in unescaped, so a <br>
// inside it stays markup and splits the cell into two lines.
std::string Cell(const char* cls, const std::string& utf8Text)
{
    return std::string("<td class=\"") + cls + "\">" + utf8Text + "</td>";
}

// One flight table with the five marked cells; `extra` cells follow the fare.
std::string Flight(const char* flightNo, const char* fare, const char* plane = u8"空客330",
    const char* times = "07:00<br>09:10", const std::string& extra = "")
{
    // The airline cell puts the company before the break and the flight number after it, which is
    // how 东航 and MU5101 are expected to come out separately.
    std::string cells = Cell("airlist_airline", std::string(u8"东航<br>") + flightNo) + Cell("airlist_time", times)
        + Cell("airlist_airport", u8"首都国际机场<br>虹桥国际机场");
    // A null plane leaves out the aircraft cell, and the "no aircraft cell" case expects no offer
    // at all.
    if (plane)
        cells += Cell("airlist_plane", plane);
    // Cells in `extra` come after the price cell, so a case can show that a table stops being read
    // once its marked cells are filled.
    cells += Cell("airlist_discount", u8"8折") + Cell("airlist_price", fare) + extra;
    // The table class must be this whole string; the case with only "bordertop4 taL" expects
    // nothing from the table.
    return "<table class=\"bordertop4 taL borderbottom3\"><tr>" + cells + "</tr></table>";
}

// flightNo|price|planeType|arrTime of each offer, in published order.
std::string Summary(const CAgentPageResult& r)
{
    // Each offer ends with ";", so an empty result means no offer was published, e.g.
    // "MU5101|650|空客330|09:10;" for one offer.
    std::string out;
    for (const CTicketInfo& o : r.m_offers)
        out += o.m_strFlightNo + "|" + o.m_strPrice + "|" + o.m_strPlaneType + "|" + o.m_strArrTime + ";";
    return out;
}

struct PageCase {
    const char* name;
    std::string tables;
    std::string expected; // GBK
};

} // namespace

TEST(ElongParser, ReadsFlightTablesAndKeepsTheCheapestFare)
{
    // Worked merge: MU5101 at 980, CA1501 at 700, then MU5101 at 650 gives CA1501 first, because
    // the cheaper repeat replaces MU5101 and moves it to the end. "￥1,130" against "￥990" keeps
    // 990, since fares compare as numbers once the comma is gone.
    const PageCase cases[] = {
        { "dearer first", Flight("MU5101", u8"￥980") + Flight("MU5101", u8"￥650"), "MU5101|650|空客330|09:10;" },
        { "cheaper first", Flight("MU5101", u8"￥650") + Flight("MU5101", u8"￥980"), "MU5101|650|空客330|09:10;" },
        { "equal fares keep the first", Flight("MU5101", u8"￥650", "A330") + Flight("MU5101", u8"￥650", "B737"),
            "MU5101|650|A330|09:10;" },
        { "cheaper repeat moves to the end",
            Flight("MU5101", u8"￥980") + Flight("CA1501", u8"￥700") + Flight("MU5101", u8"￥650"),
            "CA1501|700|空客330|09:10;MU5101|650|空客330|09:10;" },
        { "dearer repeat keeps the place",
            Flight("MU5101", u8"￥650") + Flight("CA1501", u8"￥700") + Flight("MU5101", u8"￥980"),
            "MU5101|650|空客330|09:10;CA1501|700|空客330|09:10;" },
        { "thousands separator removed", Flight("CA1501", u8"￥1,130"), "CA1501|1130|空客330|09:10;" },
        { "fare above a thousand compares by value", Flight("CA1501", u8"￥1,130") + Flight("CA1501", u8"￥990"),
            "CA1501|990|空客330|09:10;" },
        { "fare without a sign", Flight("MU5101", "850"), "MU5101|850|空客330|09:10;" },
        { "next-day arrival", Flight("MU5101", u8"￥650", u8"空客330", u8"23:10<br>01:20(+1天)"),
            "MU5101|650|空客330|01:20;" },
        { "no aircraft cell", Flight("MU5101", u8"￥650", nullptr), "" },
        { "time cell on one line", Flight("MU5101", u8"￥650", u8"空客330", "07:00 09:10"), "" },
        { "zero fare", Flight("MU5101", u8"￥0"), "" },
        { "cells after the completing one are not read",
            Flight("MU5101", u8"￥650", u8"空客330", "07:00<br>09:10",
                Cell("airlist_price", u8"￥1") + Cell("airlist_airline", u8"国航<br>CA1501")),
            "MU5101|650|空客330|09:10;" },
        { "other table classes ignored",
            "<table class=\"bordertop4 taL\"><tr>" + Cell("airlist_airline", u8"东航<br>MU5101")
                + Cell("airlist_time", "07:00<br>09:10") + Cell("airlist_airport", u8"首都<br>虹桥")
                + Cell("airlist_plane", "A330") + Cell("airlist_price", u8"￥650") + "</tr></table>",
            "" },
    };
    for (const PageCase& c : cases) {
        std::string page = "<html><body>" + c.tables + "</body></html>";
        CAgentPageResult r = ParseAgentPage(kSite, page.c_str());
        EXPECT_EQ(Summary(r), c.expected) << c.name;
        // The count must match the merged offers, so two tables of one flight count as 1.
        EXPECT_EQ(r.m_nCount, static_cast<int>(r.m_offers.size())) << c.name;
    }
}

TEST(ElongParser, OfferNamesTheAirlineAndTheAgent)
{
    CAgentPageResult r = ParseAgentPage(kSite, Flight("MU5101", u8"￥650").c_str());
    ASSERT_EQ(r.m_offers.size(), 1u);
    const CTicketInfo& o = r.m_offers[0];
    EXPECT_EQ(o.m_strCompany, "东航");
    EXPECT_EQ(o.m_strAgent, kSite);
    EXPECT_EQ(o.m_strDepPlace, "首都国际机场");
    EXPECT_EQ(o.m_strArrPlace, "虹桥国际机场");
    EXPECT_EQ(o.m_strDepTime, "07:00");
    // Neither 2009-06-27 nor BJS appears in the page markup, so these checks hold values that
    // ParseAgentPage supplies outside the tables.
    EXPECT_EQ(o.m_strDate, "2009-06-27");
    EXPECT_EQ(o.m_strDepCode, "BJS");
}

// A null document gives no offers and a count of 0.
TEST(ElongParser, MissingDocumentLeavesCountAtZero) { EXPECT_EQ(ParseAgentPage(kSite, nullptr).m_nCount, 0); }
