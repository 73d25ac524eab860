// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/program_paths.h"
#include "platform/settings.h"
#include "requests/search_plan.h"
#include "requests/url_encode.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The plan is collected into a map keyed by site name, so a second request for the same site would
// replace the first; the optional order vector keeps every request in plan order.
std::map<std::string, CUrlInfo> Plan(const char* depCity, const char* arrCity, const char* dep, const char* arr,
    const char* sites, std::vector<std::string>* order = nullptr)
{
    // The date is fixed, so the expected URLs, bodies and file names below can spell out
    // "2009-06-27" and "20090627".
    CFarewiseInfo search(depCity, arrCity, dep, arr, "2009-06-27", sites);
    BuildSearchPlan(search);
    std::map<std::string, CUrlInfo> bySite;
    for (const CUrlInfo& r : search.m_listUrls) {
        bySite[r.m_strSite] = r;
        if (order)
            order->push_back(r.m_strSite);
    }
    return bySite;
}

bool Contains(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

} // namespace

TEST(UrlEncode, Bytes)
{
    // Letters, digits and "-._" pass through unchanged, and every other byte, including each byte
    // of a GBK city name, becomes '%' followed by two upper-case hex digits.
    EXPECT_EQ(UrlEncode("北京"), "%B1%B1%BE%A9");
    EXPECT_EQ(UrlEncode(" ;~"), "%20%3B%7E");
    EXPECT_EQ(UrlEncode("aZ09-._"), "aZ09-._");
    // Even characters that are often left bare in URLs, such as '/', ':', '?', '=' and '&', are
    // escaped.
    EXPECT_EQ(UrlEncode("\"<>%\\^[]`+$,@:;/!#?=&"), "%22%3C%3E%25%5C%5E%5B%5D%60%2B%24%2C%40%3A%3B%2F%21%23%3F%3D%26");
    // Bytes at both ends of the printable range are escaped: '{', '|', '}' and DEL (0x7F).
    EXPECT_EQ(UrlEncode("{|}\x7F"), "%7B%7C%7D%7F");
}

TEST(SearchPlan, SiteSelectionAndOrder)
{
    std::vector<std::string> order;
    Plan("北京", "上海", "PEK", "SHA", "ALL", &order);
    // With "ALL", the plan follows SitePlanOrder exactly, which has 16 entries.
    EXPECT_EQ(order, std::vector<std::string>(SitePlanOrder().begin(), SitePlanOrder().end()));
    EXPECT_EQ(order.size(), 16u);

    order.clear();
    Plan("北京", "上海", "PEK", "SHA", "携程&艺龙&", &order);
    EXPECT_EQ(order, (std::vector<std::string> { "携程", "艺龙" }));

    order.clear();
    Plan("北京", "上海", "PEK", "SHA", "东方航空&上海航空&携程&艺龙&", &order);
    // The plan uses its own order, not the order of the user's list: 上海航空 comes before 东方航空 even
    // though the list gives 东方航空 first.
    EXPECT_EQ(order, (std::vector<std::string> { "上海航空", "东方航空", "携程", "艺龙" }));

    CFarewiseInfo none("北京", "上海", "PEK", "SHA", "2009-06-27", "");
    // An empty site list plans nothing: the call returns 0 and the request count stays 0.
    EXPECT_EQ(BuildSearchPlan(none), 0);
    EXPECT_EQ(none.m_nRequests, 0);
}

TEST(SearchPlan, ResultFilesBelowAppDir)
{
    SetAppDir("/opt/farewise");
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
    // Both the return value and m_nRequests count the planned requests, and the result files are
    // named departure_arrival_date below the app directory.
    EXPECT_EQ(BuildSearchPlan(search), 16);
    EXPECT_EQ(search.m_nRequests, 16);
    EXPECT_EQ(search.m_strResultFile, "/opt/farewise/data/ticketinfo/PEK_SHA_2009-06-27.html");
    EXPECT_EQ(search.m_strAgentFile, "/opt/farewise/data/ticketinfo/PEK_SHA_2009-06-27_AGENTS.html");
    // Building again replaces the plan.
    EXPECT_EQ(BuildSearchPlan(search), 16);
    // Calling the build again clears the previous list, so the count stays at 16 instead of
    // growing to 32.
    EXPECT_EQ(search.m_listUrls.GetCount(), 16);
    // The folder's name stays as the file system spells it (UTF-8); this
    // file's plain literals are GBK, as the codes and dates are.
    SetAppDir(u8"/opt/云翼宝 测试");
    BuildSearchPlan(search);
    EXPECT_EQ(search.m_strResultFile, u8"/opt/云翼宝 测试/data/ticketinfo/PEK_SHA_2009-06-27.html");
    // The app directory is reset to empty so later tests do not write below these paths.
    SetAppDir("");
}

TEST(SearchPlan, PerSiteAdjustments)
{
    auto fromShanghai = Plan("上海", "北京", "SHA", "PEK", "ALL");
    // From SHA, 四川航空 is asked for Pudong directly, and its record names that airport.
    EXPECT_EQ(fromShanghai["四川航空"].m_strDepCode, "PVG");
    EXPECT_EQ(fromShanghai["四川航空"].m_strDepCity, "上海浦东");
    EXPECT_TRUE(Contains(fromShanghai["四川航空"].m_strPostData, "&orgCity2=PVG&desCity2=PEK&type1=0&orgCity1=PVG"));
    // 携程 is asked for Beijing by its city code BJS, while the departure city keeps the plain name
    // 上海.
    EXPECT_EQ(fromShanghai["携程"].m_strArrCode, "BJS");
    EXPECT_EQ(fromShanghai["携程"].m_strDepCity, "上海");
    // 春秋航空 keeps SHA in its URL, while 东方航空 names the SHA airport 上海虹桥 and 上海航空 keeps the plain
    // city name.
    EXPECT_TRUE(Contains(fromShanghai["春秋航空"].m_strUrl, "FLY_CITY=SHA&ARRIVE_CITY=PEK"));
    EXPECT_EQ(fromShanghai["东方航空"].m_strDepCity, "上海虹桥");
    EXPECT_EQ(fromShanghai["上海航空"].m_strDepCity, "上海");

    auto fromPudong = Plan("上海", "北京", "PVG", "PEK", "ALL");
    // When PVG is typed, 春秋航空 and 上海航空 still ask for SHA in the URL, but their records keep PVG as
    // the departure code.
    EXPECT_TRUE(Contains(fromPudong["春秋航空"].m_strUrl, "FLY_CITY=SHA&"));
    EXPECT_EQ(fromPudong["春秋航空"].m_strDepCode, "PVG");
    EXPECT_TRUE(Contains(fromPudong["上海航空"].m_strUrl, "DepCode=SHA&"));
    EXPECT_EQ(fromPudong["上海航空"].m_strDepCode, "PVG");

    auto toGuangzhou = Plan("上海", "广州", "SHA", "CAN", "ALL");
    // For 南方航空, the route and the date as yyyymmdd go into the URL path, and its body is a single
    // space rather than being empty.
    EXPECT_TRUE(Contains(toGuangzhou["南方航空"].m_strUrl, "/B2C/detail-1-S-0-1-SHA-CAN-20090627.dat"));
    EXPECT_EQ(toGuangzhou["南方航空"].m_strDepCity, "上海虹桥");
    EXPECT_EQ(toGuangzhou["南方航空"].m_strPostData, " ");
}

TEST(SearchPlan, RequestTexts)
{
    EXPECT_TRUE(Settings::Instance().Set("tianjin.search_host", "127.0.0.1:8912"));
    auto plan = Plan("北京", "上海", "PEK", "SHA", "ALL");
    Settings::Instance().ResetToDefaults();

    EXPECT_TRUE(Contains(plan["携程"].m_strUrl, "homecity_name=%B1%B1%BE%A9&homecity=BJS&"));
    EXPECT_TRUE(Contains(plan["艺龙"].m_strUrl, "DEPART_CITY=BJS&"));
    // These sites are plain GET requests, with no body and no extra headers.
    for (const char* site :
        { "携程", "艺龙", "春秋航空", "上海航空", "吉祥航空", "东方航空", "中国国航", "海南航空" }) {
        EXPECT_TRUE(plan[site].m_strPostData.empty()) << site;
        EXPECT_TRUE(plan[site].m_strHeaders.empty()) << site;
    }
    // 深圳航空's body puts the code, a ';' escaped as %3B, "S-" and the escaped city name into one
    // field.
    EXPECT_TRUE(Contains(plan["深圳航空"].m_strPostData, "orgCity1=PEK%3BS-%B1%B1%BE%A9&"));
    EXPECT_EQ(plan["深圳航空"].m_nPages, 2);
    EXPECT_EQ(plan["海南航空"].m_nPages, 2);
    EXPECT_EQ(plan["东方航空"].m_nPages, 1);

    const CUrlInfo& tianjin = plan["天津航空"];
    // 天津航空's URL, Referer and Host header are all built from the one host setting, so changing it
    // moves all three.
    EXPECT_EQ(tianjin.m_strUrl, "http://127.0.0.1:8912/flight/flightresult.action");
    EXPECT_EQ(tianjin.m_strPostData, "orgCity=PEK&dstCity=SHA&flightDate=2009-06-27&index=1");
    EXPECT_EQ(tianjin.m_strHeaders,
        "Referer: http://127.0.0.1:8912/flight/searchflight.action?tripType=ONEWAY&orgCity=PEK&dstCity=SHA"
        "&flightDate=2009-06-27&returnDate=\r\n"
        "Content-Type: application/x-www-form-urlencoded; charset=UTF-8\r\n"
        "Host: 127.0.0.1:8912\r\n"
        "x-requested-with: XMLHttpRequest");
    EXPECT_EQ(plan["山东航空"].m_strHeaders, "Content-Type: application/x-www-form-urlencoded");
    EXPECT_TRUE(Contains(plan["山东航空"].m_strPostData, "cityNameOrg=%B1%B1%BE%A9&cityCodeOrg=PEK&"));
}

TEST(SearchPlan, SichuanFormState)
{
    // The encoded view state is fixed text: 6810 characters that hold 119 three-character escapes,
    // since (6810 − 6572) / 2 = 119, which leaves 6572 characters once each escape counts as one.
    const std::string& state = SichuanViewStateEncoded();
    EXPECT_EQ(state.size(), 6810u);
    std::string decoded = state;
    size_t specials = 0;
    for (const char* escape : { "%2B", "%2F", "%3D" })
        for (size_t p = decoded.find(escape); p != std::string::npos; p = decoded.find(escape, p + 1))
            ++specials;
    EXPECT_EQ(state.size() - 2 * specials, 6572u);

    auto plan = Plan("北京", "上海", "PEK", "SHA", "四川航空&");
    const std::string& body = plan["四川航空"].m_strPostData;
    // The view state is the largest part of the body, so a change in its length or in the fields
    // before orgCity2 moves this position from 7038.
    size_t prefixEnd = body.find("&orgCity2=");
    EXPECT_EQ(prefixEnd, 7038u);
    EXPECT_EQ(body.rfind("__EVENTTARGET=&__EVENTARGUMENT=&__VIEWSTATE=", 0), 0u);
}

namespace {

// Each site's requests for the other airports of the route: "dep-arr" per
// request, with the names its record carries.
std::map<std::string, std::vector<std::string>> SecondAirports(
    const char* depCity, const char* arrCity, const char* dep, const char* arr)
{
    // Every site is planned here, so the map shows exactly which sites get repeat requests for the
    // other airports.
    CFarewiseInfo search(depCity, arrCity, dep, arr, "2009-06-27", "ALL");
    BuildSearchPlan(search);
    std::map<std::string, std::vector<std::string>> bySite;
    for (const CUrlInfo& r : search.m_listUrls) {
        for (const CUrlInfo& repeat : SecondAirportRequests(search, r)) {
            // A repeat is flagged as such, gets two retries, and produces no further repeats, so
            // asking again stops after one level.
            EXPECT_TRUE(repeat.m_bPudongRepeat);
            EXPECT_EQ(repeat.m_nRetries, 2);
            EXPECT_TRUE(SecondAirportRequests(search, repeat).empty()) << "a repeat is never repeated";
            // The address and body ask for the airports the record names.
            const std::string text = repeat.m_strUrl + repeat.m_strPostData;
            EXPECT_TRUE(Contains(text, repeat.m_strDepCode)) << r.m_strSite << " " << text;
            EXPECT_TRUE(Contains(text, repeat.m_strArrCode)) << r.m_strSite << " " << text;
            bySite[r.m_strSite].push_back(repeat.m_strDepCode + "-" + repeat.m_strArrCode + " " + repeat.m_strDepCity
                + "-" + repeat.m_strArrCity);
        }
    }
    return bySite;
}

} // namespace

TEST(SearchPlan, SecondAirportsOfEveryCity)
{
    using List = std::vector<std::string>;
    // 上海 as it always was: the six sites that serve Pudong, now naming it in
    // their record's code too.
    auto shanghai = SecondAirports("上海", "广州", "SHA", "CAN");
    // Of the sixteen sites, exactly six repeat for Pudong from Shanghai; the agents and the sites
    // listed below do not.
    EXPECT_EQ(shanghai.size(), 6u);
    EXPECT_EQ(shanghai["东方航空"], List({ "PVG-CAN 上海浦东-广州" }));
    EXPECT_EQ(shanghai["深圳航空"], List({ "PVG-CAN 上海浦东-广州" }));
    for (const char* site : { "春秋航空", "上海航空", "南方航空", "四川航空", "厦门航空", "携程", "艺龙" })
        EXPECT_FALSE(shanghai.count(site)) << site;

    // 北京 and 成都: every site that flies from the second airport, each end
    // and both ends at once.
    auto beijingChengdu = SecondAirports("北京", "成都", "PEK", "CTU");
    // The repeats come in a fixed order: second departure airport first, then second arrival
    // airport, then both second airports together.
    EXPECT_EQ(beijingChengdu["东方航空"],
        List({ "PKX-CTU 北京大兴-成都", "PEK-TFU 北京-成都天府", "PKX-TFU 北京大兴-成都天府" }));
    EXPECT_EQ(beijingChengdu["四川航空"],
        List({ "PKX-CTU 北京大兴-成都", "PEK-TFU 北京-成都天府", "PKX-TFU 北京大兴-成都天府" }));
    EXPECT_EQ(beijingChengdu["南方航空"].size(), 3u); // a direct download, asked the same way
    // 金鹿 flies from 大兴 (南苑's flights moved there), not from 天府.
    EXPECT_EQ(beijingChengdu["金鹿航空"], List({ "PKX-CTU 北京大兴-成都" }));
    EXPECT_FALSE(beijingChengdu.count("春秋航空"));
    EXPECT_FALSE(beijingChengdu.count("携程")); // the agents sell the whole city
    EXPECT_FALSE(beijingChengdu.count("艺龙"));

    // A Shanghai name a site gives its request becomes the second airport's.
    auto beijingShanghai = SecondAirports("北京", "上海", "PEK", "SHA");
    // The SHA name the site gives its first request stays 上海虹桥 in the departure-side repeat, while
    // the arrival-side repeats switch to 上海浦东.
    EXPECT_EQ(beijingShanghai["中国国航"],
        List({ "PKX-SHA 北京大兴-上海虹桥", "PEK-PVG 北京-上海浦东", "PKX-PVG 北京大兴-上海浦东" }));
    // 川航 asks Pudong from the start; it is asked for 大兴 only.
    EXPECT_EQ(beijingShanghai["四川航空"], List({ "PKX-PVG 北京大兴-上海浦东" }));

    // A second airport typed, or any other airport: that airport alone.
    EXPECT_TRUE(SecondAirports("北京", "成都", "PKX", "TFU").empty());
    EXPECT_TRUE(SecondAirports("上海", "广州", "PVG", "CAN").empty());
    EXPECT_TRUE(SecondAirports("广州", "深圳", "CAN", "SZX").empty());
}

TEST(SearchPlan, SecondAirportRequestWaitsAsTheSitesFirst)
{
    CFarewiseInfo search("北京", "成都", "PEK", "CTU", "2009-06-27", "深圳航空&");
    BuildSearchPlan(search);
    CUrlInfo first = *search.m_listUrls.GetAt(0);
    // The first request is changed the way a worker leaves it after the intermediate page, to
    // check that the repeats do not copy these counts.
    first.m_nPages = 1; // as a worker leaves it after the intermediate page
    first.m_nRetries = 0;
    const auto repeats = SecondAirportRequests(search, first);
    ASSERT_EQ(repeats.size(), 3u);
    for (const CUrlInfo& r : repeats) {
        // Each repeat again waits for two pages and has two retries, whatever the state of the
        // request it came from.
        EXPECT_EQ(r.m_nPages, 2);
        EXPECT_EQ(r.m_nRetries, 2);
        // The new code replaces the original one; it is never added next to it.
        EXPECT_FALSE(Contains(r.m_strPostData, "PEK") && Contains(r.m_strPostData, "PKX"));
    }
    // The first repeat changes the departure code to PKX, and the second changes the arrival code
    // to TFU.
    EXPECT_TRUE(Contains(repeats[0].m_strPostData, "orgCity1=PKX"));
    EXPECT_TRUE(Contains(repeats[1].m_strPostData, "dstCity0=TFU"));
}
