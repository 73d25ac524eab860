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
