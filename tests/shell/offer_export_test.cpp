// SPDX-License-Identifier: GPL-3.0-or-later
// The window's export of a result tab: every kept offer, an offer without a
// price with the price "0" and no discount.
#include "records/records.h"
#include "shell/offer_export.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

CFarewiseInfo SearchWithAnOfferWithoutPrice()
{
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2026-12-20", "ALL");
    search.m_strFullPrice = "1130";
    CTicketInfo offer;
    offer.m_strFlightNo = "MU5101";
    offer.m_strCompany = "东方航空";
    offer.m_strDepTime = "07:00";
    offer.m_strArrTime = "09:10";
    offer.m_strPrice = "510";
    AppendOffer(search, offer);
    offer.m_strFlightNo = "MU5103";
    offer.m_strPrice = "0";
    AppendOffer(search, offer);
    return search;
}

} // namespace

TEST(OfferExport, WritesOffersWithoutAPriceAsPriceZero)
{
    const CFarewiseInfo search = SearchWithAnOfferWithoutPrice();
    const std::string csv = OffersCsvFile(search);
    EXPECT_NE(csv.find(u8",MU5101,东方航空,07:00,09:10,,,,510,4.5\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find(u8",MU5103,东方航空,07:00,09:10,,,,0,-\r\n"), std::string::npos) << csv;

    const nlohmann::json json = nlohmann::json::parse(OffersJsonFile(search));
    ASSERT_EQ(json["offers"].size(), 2u);
    EXPECT_EQ(json["offers"][1]["flightNo"], "MU5103");
    EXPECT_EQ(json["offers"][1]["price"], "0");
    EXPECT_EQ(json["offers"][1]["discount"], "-");
}

// What a page's filters leave: the offers it printed, found again whatever
// spelling of the flight the page used; an offer it hid, or one without a
// price (never a row), stays out.
TEST(OfferExport, OffersShownByAFilteredPage)
{
    CFarewiseInfo search = SearchWithAnOfferWithoutPrice();
    CTicketInfo agent;
    agent.m_strFlightNo = "MU5101";
    agent.m_strCompany = "东航";
    agent.m_strAgent = "携程";
    agent.m_strDepTime = "07:00";
    agent.m_strArrTime = "09:10";
    agent.m_strPrice = "1,130";
    AppendOffer(search, agent);
    agent.m_strFlightNo = "CA1501";
    agent.m_strPrice = "900";
    AppendOffer(search, agent);

    const CFarewiseInfo shown = WithOffersShown(search,
        { { "MU5101 代码共享", "携程", "1130" }, { "MU5101", "", "510" }, { "MU5103", "", "0" },
            { "CA1501", "艺龙", "900" } });
    std::vector<std::string> kept;
    for (const CTicketInfo& o : shown.m_listTickets)
        kept.push_back(o.m_strFlightNo + "/" + o.m_strAgent);
    EXPECT_EQ(kept, (std::vector<std::string> { "MU5101/", "MU5101/携程" }));
    EXPECT_EQ(shown.m_strDepCode, "PEK");
    ASSERT_EQ(search.m_listTickets.GetCount(), 4);
    EXPECT_EQ(WithOffersShown(search, {}).m_listTickets.GetCount(), 0);
}
