// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/price_rule.h"
#include "records/records.h"

#include <gtest/gtest.h>

TEST(Records, Defaults)
{
    // A price of "0" is the record's no-price value, the same text AppendOffer keeps for an offer
    // without a price.
    CTicketInfo offer;
    EXPECT_EQ(offer.m_strPrice, "0");
    EXPECT_TRUE(offer.m_strFlightNo.empty());
    CUrlInfo request;
    EXPECT_EQ(request.m_nPages, 1);
    EXPECT_EQ(request.m_nRetries, 2);
    // The arguments are departure and arrival city, their codes, the date and the site selection.
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
    EXPECT_EQ(search.m_strFullPrice, "0");
    EXPECT_EQ(search.m_strMinPrice, "0");
    EXPECT_EQ(search.m_strAgentMinPrice, "0");
}

TEST(Records, FormatSiteStatus)
{
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
    // Each site shows as "name,count;" and a site not yet answered shows -1, so a fresh status
    // ends with a -1 entry and its semicolon.
    std::string fresh = search.FormatSiteStatus();
    EXPECT_EQ(fresh.rfind("艺龙,-1;"), fresh.size() - std::string("艺龙,-1;").size());
    search.CountSiteOffers("吉祥航空", 3);
    // rfind with position 0 can only match at the start. This tests that the status begins with
    // these three entries in registry order, the counted site now at 3 and its neighbours still at
    // -1.
    EXPECT_EQ(search.FormatSiteStatus().rfind("春秋航空,-1;吉祥航空,3;上海航空,-1;", 0), 0u);
}

TEST(Records, CountSiteOffersRules)
{
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
    // A count of 0 marks an unanswered site as answered with no offers.
    search.CountSiteOffers("春秋航空", 0);
    EXPECT_EQ(search.SiteCount("春秋航空"), 0);
    search.CountSiteOffers("携程", 1);
    EXPECT_EQ(search.SiteCount("携程"), 1);
    for (int i = 0; i < 4; ++i)
        search.CountSiteOffers("携程", 1);
    // Adding zero to a site that already has offers leaves its count alone. Here 1 and then four
    // more 1s make 5, the 0 keeps 5, and the next 1 makes 6.
    search.CountSiteOffers("携程", 0);
    EXPECT_EQ(search.SiteCount("携程"), 5);
    search.CountSiteOffers("携程", 1);
    EXPECT_EQ(search.SiteCount("携程"), 6);
    std::string before = search.FormatSiteStatus();
    // Names are matched exactly. A short airline name and a site name with a trailing space are no
    // site, so nothing in the status changes.
    search.CountSiteOffers("国航", 1);
    search.CountSiteOffers("携程 ", 1);
    EXPECT_EQ(search.FormatSiteStatus(), before);
}

TEST(Records, CountUnreadableOfferPerSite)
{
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
    // The per-site counter array starts all zero, with one slot for each site.
    EXPECT_EQ(search.m_nSiteUnreadable, (std::array<int, kSiteCount> {}));
    search.CountUnreadableOffer("艺龙");
    search.CountUnreadableOffer("艺龙");
    // An unknown name is ignored rather than counted anywhere.
    search.CountUnreadableOffer("国航");
    EXPECT_EQ(search.SiteUnreadable("艺龙"), 2);
    EXPECT_EQ(search.m_nSiteUnreadable[kSiteCount - 1], 2);
    EXPECT_EQ(search.SiteUnreadable("国航"), 0);
    // Counting a dropped offer does not make the site count as answered.
    EXPECT_EQ(search.SiteCount("艺龙"), -1);
}

TEST(Records, AppendOfferCountsUnderCompanyOrAgent)
{
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
    CTicketInfo airline;
    airline.m_strFlightNo = "MU5101";
    airline.m_strDepTime = "07:00";
    airline.m_strArrTime = "09:10";
    airline.m_strCompany = "东方航空";
    airline.m_strPrice = "650";
    // With no agent, the offer counts under the site its company names. With an agent it counts
    // under the agent, so the second offer adds nothing to the airline's count even though its
    // company text names that airline.
    AppendOffer(search, airline);
    CTicketInfo agent = airline;
    agent.m_strCompany = "东航";
    agent.m_strAgent = "艺龙";
    agent.m_strPrice = "640";
    AppendOffer(search, agent);
    EXPECT_EQ(search.SiteCount("东方航空"), 1);
    EXPECT_EQ(search.SiteCount("艺龙"), 1);
    EXPECT_EQ(search.m_listTickets.GetCount(), 2);
}

TEST(Records, SoundPrices)
{
    struct Case {
        const char* text;
        const char* price; // "" when not a price
    };
    // Accepted are whole numbers from 1 to 99999, written plain or with commas between groups of
    // exactly three digits. Leading zeros are dropped, so 20 zeros before 650 still give "650". A
    // sign, decimal point, space, full-width digit, zero, or a value past the range of long gives
    // "".
    const Case cases[] = {
        { "650", "650" },
        { "1", "1" },
        { "99999", "99999" },
        { "1,130", "1130" },
        { "99,999", "99999" },
        { "0650", "650" },
        { "0", "" },
        { "", "" },
        { "100000", "" },
        { "100,000", "" },
        { "10:05", "" },
        { ",\"tax\":50", "" },
        { "-5", "" },
        { "+5", "" },
        { "650.0", "" },
        { " 650", "" },
        { "11,30", "" },
        { "1,1300", "" },
        { ",130", "" },
        { "1130,", "" },
        { "1,,130", "" },
        { "1234,567", "" },
        { "９８０", "" },
        { "00000000000000000000650", "650" },
        { "99999999999999999999", "" },
        { "9223372036854775808", "" },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SoundPrice(c.text), c.price) << c.text;
        // PriceValue must agree with SoundPrice. The expected number is read from the expected
        // text, and an empty text means no value.
        const std::optional<long> value = *c.price ? std::optional<long>(std::stol(c.price)) : std::nullopt;
        EXPECT_EQ(PriceValue(c.text), value) << c.text;
    }
}

TEST(Records, AppendOfferKeepsSoundPricesAndNoPrice)
{
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
    // The site starts answered with no offers, and the two kept offers below bring it to 2.
    search.CountSiteOffers("中国国航", 0);
    CTicketInfo offer;
    offer.m_strCompany = "中国国航";
    // The line breaks are stripped and the tab inside turns into one space, giving "CA 1501".
    offer.m_strFlightNo = "\r\nCA\t1501\r\n";
    offer.m_strDepTime = "08:30";
    offer.m_strArrTime = "10:45";
    // The literal is split so each \x escape ends where intended: written as one string, "\x01b"
    // would be read as the single byte 0x1b. The control bytes 0x01 and 0x7f are removed from the
    // remark.
    offer.m_strRemark = "a\x01"
                        "b\x7f"
                        "经济舱";
    // Of these six, "1,130" is kept as "1130" and "0" is kept as no price. "10:05", the empty
    // text, "00" and the number past long are dropped and counted as unreadable, which gives the 2
    // and 4 below, so only the exact text "0" means no price.
    for (const char* price : { "1,130", "10:05", "0", "", "00", "9223372036854775808" }) {
        offer.m_strPrice = price;
        AppendOffer(search, offer);
    }
    ASSERT_EQ(search.m_listTickets.GetCount(), 2);
    const CTicketInfo& kept = *search.m_listTickets.GetAt(0);
    EXPECT_EQ(kept.m_strPrice, "1130");
    EXPECT_EQ(kept.m_strFlightNo, "CA 1501");
    EXPECT_EQ(kept.m_strRemark, "ab经济舱");
    // "0" is no price: the offer stays and counts, as the site gave it.
    EXPECT_EQ(search.m_listTickets.GetAt(1)->m_strPrice, "0");
    EXPECT_EQ(search.SiteCount("中国国航"), 2);
    EXPECT_EQ(search.SiteUnreadable("中国国航"), 4);

    // An agent's offer is counted under the agent, kept or dropped.
    CTicketInfo agent;
    agent.m_strCompany = "国航";
    agent.m_strAgent = "携程";
    agent.m_strPrice = "abc";
    // An unreadable price drops the offer and counts it under the agent, while the agent stays
    // unanswered at -1.
    AppendOffer(search, agent);
    EXPECT_EQ(search.SiteUnreadable("携程"), 1);
    EXPECT_EQ(search.SiteCount("携程"), -1);
}

// A priced offer must look like one: what a page with moved columns puts in
// the flight number or time fields never reaches the pages. Only what cannot
// be the field is refused; loose times and fields the site left out stay.
TEST(Records, AppendOfferDropsWhatIsNoOffer)
{
    struct Case {
        const char* flightNo;
        const char* depTime;
        const char* arrTime;
        const char* price;
        bool kept;
    };
    // A flight number must begin with a two-character designator (letters, or a digit and a
    // letter, in either case) after at most one star, then an optional space and digits. Text may
    // follow after a space or line break but may not come before. Times may be loose, like "8:",
    // "830" or "123", or empty. A fifth digit, a leading or doubled colon, three-digit minutes,
    // spaces, "+1" or letters refuse the offer.
    const Case cases[] = {
        { "MU5101", "07:00", "09:10", "850", true },
        { "3U8881", "00:00", "23:59", "850", true },
        { "9C8802", "07:00", "09:10", "850", true },
        { "HU760", "07:00", "09:10", "850", true },
        { "*MU5101", "07:00", "09:10", "850", true },
        { "MU5101 代码共享", "07:00", "09:10", "850", true },
        { "MU5101\r\n代码共享", "07:00", "09:10", "850", true },
        { "CA 1501", "07:00", "09:10", "850", true },
        { "mu5101", "07:00", "09:10", "850", true },
        { "MU51", "07:00", "09:10", "850", true },
        { "", "07:00", "09:10", "850", true },
        { "MU5101", "", "", "850", true },
        { "MU5101", "7:00", "09:10", "850", true },
        { "MU5101", "8:", "830", "850", true },
        { "MU5101", "8", "0700", "850", true },
        { "虹桥国际机场", "07:00", "09:10", "850", false },
        { "12345", "07:00", "09:10", "850", false },
        { "M", "07:00", "09:10", "850", false },
        { "**MU5101", "07:00", "09:10", "850", false },
        { "代码共享 MU5101", "07:00", "09:10", "850", false },
        { "MU5101", "07:00", "09:10+1", "850", false },
        { "MU5101", "首都国际机场", "09:10", "850", false },
        { "MU5101", "7h00", "09:10", "850", false },
        { "MU5101", "07:00", "123", "850", true },
        { "MU5101", "07:00", "12345", "850", false },
        { "MU5101", "07:00", ":30", "850", false },
        { "MU5101", "07::00", "09:10", "850", false },
        { "MU5101", "07:000", "09:10", "850", false },
        { "MU5101", "07 : 00", "09:10", "850", false },
        // An offer without a price is shown nowhere, so its shape is not asked.
        { "", "", "", "0", true },
    };
    for (const Case& c : cases) {
        // A fresh search for each case keeps counts from adding up across cases.
        CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
        CTicketInfo offer;
        offer.m_strCompany = "东航";
        offer.m_strAgent = "携程";
        offer.m_strFlightNo = c.flightNo;
        offer.m_strDepTime = c.depTime;
        offer.m_strArrTime = c.arrTime;
        offer.m_strPrice = c.price;
        AppendOffer(search, offer);
        SCOPED_TRACE(std::string(c.flightNo) + " " + c.depTime + "-" + c.arrTime);
        // A kept offer counts the agent as answered with one offer. A refused one leaves the agent
        // unanswered at -1 and counts one unreadable offer.
        EXPECT_EQ(search.m_listTickets.GetCount(), c.kept ? 1 : 0);
        EXPECT_EQ(search.SiteCount("携程"), c.kept ? 1 : -1);
        EXPECT_EQ(search.SiteUnreadable("携程"), c.kept ? 0 : 1);
    }
}

TEST(Records, ListIndexOutsideYieldsNothing)
{
    CRecordList<CTicketInfo> list;
    // Out-of-range reads give nullptr, including a negative index, and RemoveHead on an empty list
    // gives an empty optional instead of failing.
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_FALSE(list.RemoveHead().has_value());
    CTicketInfo a;
    a.m_strFlightNo = "MU5101";
    list.AddTail(a);
    EXPECT_EQ(list.GetAt(-1), nullptr);
    EXPECT_EQ(list.GetAt(1), nullptr);
    ASSERT_NE(list.GetAt(0), nullptr);
    EXPECT_EQ(list.GetAt(0)->m_strFlightNo, "MU5101");
    EXPECT_EQ(list.RemoveHead()->m_strFlightNo, "MU5101");
    EXPECT_TRUE(list.IsEmpty());
}

TEST(Records, RouteLegsAndTheRecordsThatCarryThem)
{
    // The Route fields are departure city, arrival city, their codes, the outbound date and the
    // return date.
    const Route trip { "北京", "上海", "PEK", "SHA", "2026-12-20", "2026-12-25" };
    // OneWayOn keeps the ends, takes the given date and clears the return date. Return swaps
    // cities and codes and flies on the return date, also with no return date.
    EXPECT_EQ(trip.OneWayOn("2026-12-21"), (Route { "北京", "上海", "PEK", "SHA", "2026-12-21", "" }));
    EXPECT_EQ(trip.Return(), (Route { "上海", "北京", "SHA", "PEK", "2026-12-25", "" }));

    // A record and its requests are one leg: the return date stays behind.
    const CFarewiseInfo record(trip, "ALL");
    // Built from a round trip, the record keeps only the outbound leg.
    EXPECT_EQ(record.GetRoute(), trip.OneWayOn(trip.m_strDate));
    EXPECT_EQ(record.m_strSites, "ALL");
    CUrlInfo request;
    request.SetRoute(record.GetRoute());
    EXPECT_EQ(request.GetRoute(), record.GetRoute());

    // An offer names its airports by the leg's cities.
    CTicketInfo offer;
    // SetRoute copies the leg's cities into the place fields, along with the codes and the date.
    offer.SetRoute(trip.Return());
    EXPECT_EQ(offer.m_strDepPlace, "上海");
    EXPECT_EQ(offer.m_strArrPlace, "北京");
    EXPECT_EQ(offer.m_strDepCode, "SHA");
    EXPECT_EQ(offer.m_strArrCode, "PEK");
    EXPECT_EQ(offer.m_strDate, "2026-12-25");
}
