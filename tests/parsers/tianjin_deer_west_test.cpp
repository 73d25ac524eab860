// SPDX-License-Identifier: GPL-3.0-or-later
// The shared booking platform's reply is cut by substring searches; these
// cases build one flight at a time and change one piece of it.
#include "parsers/parser_framework.h"
#include "platform/settings.h"
#include "requests/search_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Offer(const std::string& fare, bool withEnd = true)
{
    return "{\"finalProductOffer\":{\"adultFare\":{\"farePrice\":" + fare + ",\"tax\":50.0,\"fuel\":0.0}"
        + (withEnd ? ",\"total\":0.0}" : "}") + ",\"seats\":9}";
}

std::string Section(const char* code, bool recommended, const std::string& offers)
{
    return std::string("{\"code\":\"") + code + "\",\"recommended\":" + (recommended ? "true" : "false")
        + ",\"offers\":[" + offers + "]}";
}

struct FlightParts {
    std::string flightNo = "\"flightNo\":\"4951\",";
    std::string aircraft = "\"aircraftStyle\":\"320\",";
    std::string departure = "\"departureTime\":\"2009-06-27 07:30:00\",";
    std::string arrival = "\"arriveTime\":\"2009-06-27 09:00:00\",";
    std::string sections = Section("Y", true, Offer("980.0")) + "," + Section("V", false, Offer("650.0"));
    std::string end = "\"tripType\":\"ONEWAY\"}";
};

std::string Flight(const FlightParts& f)
{
    return "{\"adultCount\":1,\"childCount\":0,\"segments\":[{" + f.flightNo + f.aircraft + f.departure + f.arrival
        + "\"stops\":0}],\"fareSections\":[" + f.sections + "]," + f.end;
}

std::string Reply(const std::vector<std::string>& flights)
{
    std::string out = "{\"success\":true,\"flightResult\":{\"flights\":[";
    for (size_t i = 0; i < flights.size(); ++i)
        out += (i ? "," : "") + flights[i];
    return out + "]}}";
}

struct PlatformRun {
    std::vector<CTicketInfo> offers;
    int count = -1;
    CSavedPageWorker worker;
};

// The request exactly as the search plan builds it for the site.
void RunPlatform(PlatformRun& run, const std::string& reply, const std::string& site = "西部航空")
{
    CFarewiseInfo search("重庆", "南京", "CKG", "NKG", "2009-06-27", site + "&");
    BuildSearchPlan(search);
    ASSERT_EQ(search.m_listUrls.GetCount(), 1);
    run.worker.m_request = *search.m_listUrls.GetAt(0);
    run.worker.m_pSearch = &search;
    run.worker.m_strReply = reply;
    ParseSiteResult(run.worker);
    run.offers.assign(search.m_listTickets.begin(), search.m_listTickets.end());
    run.count = search.SiteCount(site);
    run.worker.m_pSearch = nullptr;
}

struct FareCase {
    const char* name;
    std::string sections;
    const char* price; // nullptr: the flight gives no offer
};

class PlatformFare : public ::testing::TestWithParam<FareCase> { };

} // namespace

TEST_P(PlatformFare, TakesTheLowestFare)
{
    FlightParts f;
    f.sections = GetParam().sections;
    PlatformRun run;
    RunPlatform(run, Reply({ Flight(f) }));
    if (!GetParam().price) {
        EXPECT_TRUE(run.offers.empty());
        EXPECT_EQ(run.count, 0);
        return;
    }
    ASSERT_EQ(run.offers.size(), 1u);
    EXPECT_EQ(run.offers[0].m_strPrice, GetParam().price);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformFare,
    ::testing::Values(
        // The earlier text is kept ("0650"), and the shared append step reads it as 650.
        FareCase { "EqualValuesKeepTheEarlierText",
            Section("Y", true, Offer("0650.0") + "," + Offer("650.0") + "," + Offer("700.0")), "650" },
        FareCase { "NoFareEndingInPointZeroGivesNoOffer",
            Section("Y", true,
                "{\"finalProductOffer\":{\"adultFare\":"
                "{\"farePrice\":880,\"tax\":50},\"total\":930}"),
            nullptr },
        // The first offer runs on to the second one's end, hiding the second
        // fare from the whole-flight search; only a not-recommended section
        // holding it brings it back.
        FareCase { "OfferWithoutEndHidesTheNextOne",
            Section("Y", true, Offer("980.0", false)) + "," + Section("V", true, Offer("650.0")), "980" },
        FareCase { "NotRecommendedSectionIsSearchedAgain",
            Section("Y", true, Offer("980.0", false)) + "," + Section("V", false, Offer("650.0")), "650" },
        FareCase { "NoOfferEndAtAllEndsTheSearch", Section("Y", true, Offer("980.0", false)), nullptr },
        // An offer without a fare key must not read a fare from a window of
        // the text around it.
        FareCase { "OfferWithoutFareKeyIsPassedOver",
            Section("Y", true,
                "{\"finalProductOffer\":{\"adultFare\":{\"price\":300.0,\"tax\":50.0},\"total\":0.0},"
                    + Offer("700.0")),
            "700" },
        FareCase { "NoFareSectionsGiveNoOffer", "", nullptr }),
    [](const ::testing::TestParamInfo<FareCase>& info) { return info.param.name; });

// A key that is missing leaves its field empty, so the acceptance test drops
// the flight; reading it from position -1 would give "GSt"-like numbers and
// times taken from whatever follows.
TEST(PlatformFlight, MissingKeyDropsTheFlightAndNothingCarriesOver)
{
    std::vector<std::string> flights;
    for (std::string FlightParts::*part :
        { &FlightParts::flightNo, &FlightParts::aircraft, &FlightParts::departure, &FlightParts::arrival }) {
        FlightParts f;
        f.*part = "";
        flights.push_back(Flight(f));
    }
    FlightParts last;
    last.flightNo = "\"flightNo\":\"6214\",";
    last.departure = "\"departureTime\":\"2009-06-27 19:00:00\",";
    flights.push_back(Flight(last));
    PlatformRun run;
    RunPlatform(run, Reply(flights));
    ASSERT_EQ(run.offers.size(), 1u);
    EXPECT_EQ(run.offers[0].m_strFlightNo, "PN6214");
    EXPECT_EQ(run.offers[0].m_strDepTime, "19:00");
    EXPECT_EQ(run.count, 1);
}

TEST(PlatformFlight, FlightWithoutItsEndIsNotRead)
{
    FlightParts cut;
    cut.end = "";
    PlatformRun run;
    RunPlatform(run, Reply({ Flight(FlightParts()), Flight(cut) }));
    ASSERT_EQ(run.offers.size(), 1u);
    EXPECT_EQ(run.offers[0].m_strFlightNo, "PN4951");
}

TEST(PlatformFlight, EachAirlinePostsTheRequestToItsHostAndPrefixesItsNumbers)
{
    const struct {
        const char* site;
        const char* hostKey;
        const char* flightNo;
    } airlines[] = { { "天津航空", "tianjin.search_host", "GS4951" }, { "金鹿航空", "deer.search_host", "JD4951" },
        { "西部航空", "west.search_host", "PN4951" } };
    for (const auto& a : airlines) {
        SCOPED_TRACE(a.site);
        PlatformRun run;
        RunPlatform(run, Reply({ Flight(FlightParts()) }), a.site);
        const CUrlInfo& request = run.worker.m_request;
        EXPECT_EQ(run.worker.m_nFetches, 1);
        EXPECT_EQ(run.worker.m_strFetchHost, Setting(a.hostKey));
        EXPECT_EQ(run.worker.m_strFetchPath, "/flight/flightresult.action");
        EXPECT_EQ(run.worker.m_strFetchHeaders, request.m_strHeaders);
        EXPECT_EQ(run.worker.m_strFetchBody, request.m_strPostData);
        EXPECT_FALSE(run.worker.m_bFetchAddIfNew);
        ASSERT_EQ(run.offers.size(), 1u);
        const CTicketInfo& o = run.offers[0];
        EXPECT_EQ(o.m_strFlightNo, a.flightNo);
        EXPECT_EQ(o.m_strCompany, a.site);
        EXPECT_EQ(o.m_strDepTime, "07:30");
        EXPECT_EQ(o.m_strArrTime, "09:00");
        EXPECT_EQ(o.m_strPlaneType, "320");
        EXPECT_EQ(o.m_strPrice, "650");
        EXPECT_EQ(run.count, 1);
    }
}

TEST(PlatformFlight, EmptyReplyAnswersWithNoOffers)
{
    PlatformRun run;
    RunPlatform(run, "");
    EXPECT_EQ(run.worker.m_nFetches, 1);
    EXPECT_TRUE(run.offers.empty());
    EXPECT_EQ(run.count, 0);
    EXPECT_EQ(run.worker.m_nDoneNotices, 1);
}
