// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gbk.h"
#include "platform/settings.h"
#include "requests/search_plan.h"
#include "requests/url_encode.h"
#include "sites/home_site.h"
#include "sites/price_shift.h"
#include "sites/simulator.h"
#include "sites/site_table.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <set>

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds on the steady clock since start, so wall-clock changes cannot affect the
// timing checks.
long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// One simulator for the suite, each fault on a site of its own; 中国国航 and
// the home site stay healthy.
class SimulatorTest : public ::testing::Test {
protected:
    // Each fault goes on its own site, keyed by the site name, so each test picks the behaviour it
    // checks by which site it asks. Start must succeed, or the suite stops here.
    static void SetUpTestSuite()
    {
        CSimulatorOptions options;
        options.m_mapFaults["春秋航空"].m_nLatencyMs = 400;
        options.m_mapFaults["上海航空"].m_bHang = true;
        options.m_mapFaults["吉祥航空"].m_bReset = true;
        options.m_mapFaults["南方航空"].m_nStatus = 503;
        options.m_mapFaults["东方航空"].m_bGarbage = true;
        options.m_mapFaults["山东航空"].m_bHuge = true;
        s_simulator = new CSiteSimulator(options);
        std::string error;
        // On failure, Start fills error with the text shown in the message.
        ASSERT_TRUE(s_simulator->Start(&error)) << error;
    }
    static void TearDownTestSuite()
    {
        delete s_simulator;
        s_simulator = nullptr;
    }

    // kHomeSiteKey picks the home port and any other name picks that site's own. The read timeout
    // is a parameter so the hanging-site test can give up after one second instead of thirty.
    static httplib::Client ClientOf(const std::string& site, int readTimeoutSeconds = 30)
    {
        const int port = site == kHomeSiteKey ? s_simulator->HomePort() : s_simulator->SitePort(site);
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(10);
        client.set_read_timeout(readTimeoutSeconds);
        return client;
    }

    static CSiteSimulator* s_simulator;
};
CSiteSimulator* SimulatorTest::s_simulator = nullptr;

// SiteTable must list the sites in SitePlanOrder's order, each with its own known host setting
// key. A name that is no site gets an empty key.
TEST(SiteTable, HasOneRowPerSiteInPlanOrderAndEachSiteAHostSetting)
{
    const auto& table = SiteTable();
    ASSERT_EQ(table.size(), SitePlanOrder().size());
    std::set<std::string> hostKeys;
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].m_szSite, SitePlanOrder()[i]);
        const std::string key = SiteHostSettingKey(table[i].m_szSite);
        EXPECT_TRUE(Settings::IsKnownKey(key)) << key;
        hostKeys.insert(key);
    }
    // A key set as large as the table means no two sites share a host setting.
    EXPECT_EQ(hostKeys.size(), table.size());
    EXPECT_EQ(SiteHostSettingKey("no site"), "");
}

TEST_F(SimulatorTest, ManifestNamesEverySiteAndEveryHostSetting)
{
    const auto manifest = nlohmann::json::parse(s_simulator->ManifestJson());
    const auto& settings = manifest.at("settings");
    const auto& sites = manifest.at("sites");
    const int home = manifest.at("home").get<int>();
    EXPECT_EQ(home, s_simulator->HomePort());

    std::set<int> ports { home };
    ASSERT_EQ(sites.size(), SitePlanOrder().size());
    for (const std::string& site : SitePlanOrder()) {
        const int port = sites.at(Utf8FromGbk(site)).get<int>();
        EXPECT_EQ(port, s_simulator->SitePort(site));
        ports.insert(port);
        EXPECT_EQ(settings.at(SiteHostSettingKey(site)), "127.0.0.1:" + std::to_string(port));
    }
    // There is one home port plus one per site, all distinct and none zero; with N sites the set
    // holds N + 1 ports.
    EXPECT_EQ(ports.size(), SitePlanOrder().size() + 1) << "ports are distinct";
    EXPECT_EQ(ports.count(0), 0u);

    const std::string host = "127.0.0.1:" + std::to_string(home);
    // Checks the shared settings. Both xiamen hosts must be the same, and the home site is named
    // by URL, host and domain. The companion site must lie under the home site's URL, and the two
    // neutral pages must differ.
    EXPECT_EQ(settings.at("xiamen.home_host"), settings.at("xiamen.search_host"));
    EXPECT_EQ(settings.at("home_site"), "http://" + host);
    EXPECT_EQ(settings.at("home_site_name"), host);
    EXPECT_EQ(settings.at("home_site_domain"), "127.0.0.1");
    EXPECT_EQ(settings.at("companion_site").get<std::string>().rfind("http://" + host + "/", 0), 0u);
    EXPECT_NE(settings.at("neutral_site"), settings.at("neutral_site_retry"));
    // Every setting but the updater's, the price history's, the watches'
    // and the search's own sizes is a host setting, and each is a known key.
    auto hostSetting = [](const std::string& key) {
        for (const char* prefix : { "update.", "history.", "watch.", "search.", "month." })
            if (key.rfind(prefix, 0) == 0)
                return false;
        return true;
    };
    for (const std::string& key : Settings::Keys())
        EXPECT_EQ(settings.contains(key), hostSetting(key)) << key;
    for (const auto& item : settings.items())
        EXPECT_TRUE(Settings::IsKnownKey(item.key())) << item.key();
}

// The two neutral pages, the landing page and the companion page must each be a complete HTML page
// with a charset, and all four bodies must differ.
TEST_F(SimulatorTest, HomeSiteServesTwoDistinctNeutralPagesAndTheLandingPage)
{
    auto client = ClientOf(kHomeSiteKey);
    std::set<std::string> bodies;
    for (const char* path : { kNeutralPath, kNeutralRetryPath, "/", kCompanionPath }) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        EXPECT_NE(res->body.find("</html>"), std::string::npos) << path;
        EXPECT_NE(res->get_header_value("Content-Type").find("charset="), std::string::npos);
        bodies.insert(res->body);
    }
    EXPECT_EQ(bodies.size(), 4u);
}

// The home site, an airline and an agent each answer an unknown path with 404 and kNoSuchPageText,
// both for a GET with a query string and for a form POST.
TEST_F(SimulatorTest, UnknownPathIsAPlain404Page)
{
    for (const std::string& site : { std::string(kHomeSiteKey), std::string("中国国航"), std::string("艺龙") }) {
        auto client = ClientOf(site);
        auto get = client.Get("/no/such/path?x=1");
        ASSERT_TRUE(get);
        EXPECT_EQ(get->status, 404);
        EXPECT_NE(get->body.find(kNoSuchPageText), std::string::npos);
        auto post = client.Post("/other", "a=1", "application/x-www-form-urlencoded");
        ASSERT_TRUE(post);
        EXPECT_EQ(post->status, 404);
    }
}

// The delay comes before the answer whatever the path, so even a 404 takes at least the configured
// 400 ms.
TEST_F(SimulatorTest, LatencyDelaysEveryAnswer)
{
    auto client = ClientOf("春秋航空");
    const auto start = Clock::now();
    auto res = client.Get("/anything");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    EXPECT_GE(MillisecondsSince(start), 400);
}

// With a one-second read timeout the request fails with a read error, not a connection error, so
// the site accepts and then stays silent. The 900 ms floor leaves room for timer slack.
TEST_F(SimulatorTest, HangingSiteNeverAnswers)
{
    auto client = ClientOf("上海航空", 1);
    const auto start = Clock::now();
    auto res = client.Get("/PublicInfo/CSingleQueryNolog.aspx");
    EXPECT_FALSE(res);
    EXPECT_EQ(res.error(), httplib::Error::Read);
    EXPECT_GE(MillisecondsSince(start), 900);
}

// The connection is accepted and then dropped without any answer, so the failure is anything but
// Connection.
TEST_F(SimulatorTest, ResettingSiteClosesWithoutAnswer)
{
    auto client = ClientOf("吉祥航空");
    auto res = client.Get("/hoair/queryAv.screen");
    EXPECT_FALSE(res);
    EXPECT_NE(res.error(), httplib::Error::Connection) << "the connection is accepted first";
}

// Both the root and a search path of the site get the configured status, with a short body that
// names it.
TEST_F(SimulatorTest, StatusSiteAnswersWithThatStatus)
{
    auto client = ClientOf("南方航空");
    for (const char* path : { "/", "/B2C/detail-1-S-0-1-PEK-SHA-20090627.dat" }) {
        auto res = client.Get(path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 503);
        EXPECT_NE(res->body.find("503"), std::string::npos);
        EXPECT_LT(res->body.size(), 1024u);
    }
}

// A 200 answer of at least 1 KiB with no '<' at all, so no parser can take it for markup.
TEST_F(SimulatorTest, GarbageSiteAnswersWithBytesThatAreNoHtml)
{
    auto client = ClientOf("东方航空");
    auto res = client.Get("/ceair/search.do");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_GE(res->body.size(), 1024u);
    EXPECT_EQ(res->body.find('<'), std::string::npos);
}

// The site answers this GET with its 404 page wrapped in filler. The whole body must be at least 3
// MiB, with more than 1 MiB of filler before the page and after it. The body must end in exactly
// "</body></html>", which is 14 characters.
TEST_F(SimulatorTest, HugeSiteWrapsTheRealPageInMegabytesOfFiller)
{
    auto client = ClientOf("山东航空");
    // Asked the way a browser asks; compressing megabytes at the server
    // library's settings would take many seconds before the first byte.
    auto res = client.Get("/scet/queryAv.do", { { "Accept-Encoding", "gzip, deflate, br" } });
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    // The answer must stay uncompressed, even though the request offers compression.
    EXPECT_FALSE(res->has_header("Content-Encoding")) << res->get_header_value("Content-Encoding");
    EXPECT_GE(res->body.size(), 3u * 1024 * 1024);
    const size_t content = res->body.find(std::string("<h1>") + kNoSuchPageText);
    ASSERT_NE(content, std::string::npos);
    EXPECT_GT(content, 1024u * 1024) << "filler before the content";
    EXPECT_LT(content, res->body.size() - 1024 * 1024) << "and after it";
    EXPECT_EQ(res->body.rfind("</body></html>"), res->body.size() - 14);
}

// Filler must not break the format. XML keeps its declaration first and hides the filler in
// comments around the root element, and JSON still parses.
TEST(HugeFiller, KeepsXmlAndJsonReadable)
{
    const std::string xml = WithHugeFiller("<?xml version=\"1.0\"?><r/>", "text/xml");
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\"?><!--", 0), 0u);
    EXPECT_NE(xml.find("--><r/><!--"), std::string::npos);
    EXPECT_NO_THROW(nlohmann::json::parse(WithHugeFiller("{\"a\": [1, 2]}", "application/json")));
}

TEST_F(SimulatorTest, BookingRedirectSendsTheTravellerToTheSimulatedSite)
{
    auto client = ClientOf(kHomeSiteKey);
    // The city names go as percent-encoded GBK bytes, the way the home site receives them.
    const std::string query = "&from=PEK&to=SHA&fromcity=%B1%B1%BE%A9&tocity=%C9%CF%BA%A3&startdate=2009-06-27";
    // 中国国航 searches with a GET: a plain redirect.
    auto get = client.Get(std::string(kBookingRedirectPath) + "?company=%D6%D0%B9%FA%B9%FA%BA%BD" + query);
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 302);
    // The Location must start with the 中国国航 site's own origin followed by its search path.
    const std::string airchina = "http://127.0.0.1:" + std::to_string(s_simulator->SitePort("中国国航"));
    EXPECT_EQ(get->get_header_value("Location").rfind(airchina + "/cab2c/FlightSearch_n.do?", 0), 0u);
    // 山东航空 searches with a form: a page that posts it, names as GBK bytes.
    auto post = client.Get(std::string(kBookingRedirectPath) + "?company=%C9%BD%B6%AB%BA%BD%BF%D5" + query);
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 200);
    const std::string shandong = "http://127.0.0.1:" + std::to_string(s_simulator->SitePort("山东航空"));
    EXPECT_NE(post->body.find("action=\"" + shandong + "/scet/queryAv.do\""), std::string::npos);
    EXPECT_NE(post->body.find("name=\"cityNameOrg\" value=\"北京\""), std::string::npos);
    // A value that holds markup must appear HTML-escaped in the form, with '<' as &lt; and quotes
    // as &quot;.
    EXPECT_NE(post->body.find("value=\"&lt;IMG style=&quot;"), std::string::npos) << "values are escaped";
    // 南方航空's search answers with data: the traveller gets its flight list for the route.
    auto data = client.Get(std::string(kBookingRedirectPath) + "?company=%C4%CF%B7%BD%BA%BD%BF%D5" + query);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->status, 302);
    // The flight list address carries the route codes and the date as the site's own query
    // parameters.
    EXPECT_NE(data->get_header_value("Location")
                  .find("/B2C/modules/order/simple/showflights.jsp?depCity=PEK&arrCity=SHA&flightDate=2009-06-27"),
        std::string::npos);
    // A company without a site.
    auto unknown = client.Get(std::string(kBookingRedirectPath) + "?company=%CF%E9%C5%F4%BA%BD%BF%D5" + query);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

// A booking link of each kind of site, for a flight into 浦东 where the site
// has one: the page the redirect leads to lists the flight on that date.
TEST(BookingRedirect, LandsOnTheSitesListOfTheFlight)
{
    // A simulator of its own with default options, apart from the suite's faulty one, so that
    // every site answers normally.
    CSiteSimulator simulator { CSimulatorOptions() };
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    httplib::Client home("127.0.0.1", simulator.HomePort());
    const std::string date = "2009-06-27";
    struct Case {
        const char* site;
        const char* arrCode;
        bool mergeShanghai; // as the site's own search reads SHA and PVG
        bool flightInView; // the landing page has the flight's own address
    };
    // For each kind of site, the test takes the last flight the simulator's own offers give on the
    // route. mergeShanghai makes the query read SHA and PVG as that site's search does, so the
    // chosen flight is one the site lists.
    for (const Case& c : {
             Case { "东方航空", "PVG", false, false }, // a search by GET: its result page
             Case { "中国国航", "PVG", false, false },
             Case { "南方航空", "PVG", true, true }, // answers with data: its flight list
             Case { "金鹿航空", "SHA", false, true },
         }) {
        SCOPED_TRACE(Utf8FromGbk(c.site));
        COfferQuery route { "PEK", c.arrCode, date, c.site, c.mergeShanghai };
        const std::vector<CGeneratedFlight> flights = simulator.Offers().FindFlights(route);
        ASSERT_FALSE(flights.empty());
        const CGeneratedFlight& flight = flights.back();
        auto redirect = home.Get(std::string(kBookingRedirectPath) + "?company=" + UrlEncode(c.site)
            + "&from=PEK&to=" + c.arrCode + "&fromcity=%B1%B1%BE%A9&tocity=" + UrlEncode(flight.m_strArrAirport)
            + "&startdate=" + date + "&flight=" + flight.m_strFlightNo);
        ASSERT_TRUE(redirect);
        ASSERT_EQ(redirect->status, 302);
        std::string location = redirect->get_header_value("Location");
        // The address must end in "#flight-" plus the number exactly when the landing page can
        // show that flight's own row.
        const std::string anchor = "#flight-" + flight.m_strFlightNo;
        EXPECT_EQ(location.size() > anchor.size() && location.substr(location.size() - anchor.size()) == anchor,
            c.flightInView)
            << location;
        // A fragment is never sent to a server, so it is cut off before the page is asked for.
        location = location.substr(0, location.find('#'));
        const std::string site = "http://127.0.0.1:" + std::to_string(simulator.SitePort(c.site));
        ASSERT_EQ(location.rfind(site, 0), 0u) << location;
        httplib::Client client("127.0.0.1", simulator.SitePort(c.site));
        // Following redirects lets a site whose search redirects again still end on the page that
        // lists the flight.
        client.set_follow_location(true);
        auto page = client.Get(location.substr(site.size()));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 200);
        EXPECT_NE(page->body.find(flight.m_strFlightNo), std::string::npos) << page->body.substr(0, 2000);
        EXPECT_NE(page->body.find(date), std::string::npos);
        // When the flight is in view, its row carries the id that the anchor names and is marked
        // chosen.
        if (c.flightInView) {
            EXPECT_NE(
                page->body.find("<tr id=\"flight-" + flight.m_strFlightNo + "\" class=\"chosen\">"), std::string::npos);
        }
    }

    // Only codes, a date and a flight number reach a site's address.
    const std::string southern = std::string(kBookingRedirectPath) + "?company=%C4%CF%B7%BD%BA%BD%BF%D5";
    // A CR LF inside a code, an impossible date and a lower-case code are each refused with 404,
    // so none reaches a site's address.
    for (const char* bad : { "&from=PE%0D%0AX&to=SHA&startdate=2009-06-27", "&from=PEK&to=SHA&startdate=2009-13-45",
             "&from=PEK&to=sha&startdate=2009-06-27" }) {
        auto res = home.Get(southern + bad);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << bad;
    }
    // A flight number holding a quote and angle brackets does not stop the redirect; only the
    // flightNo parameter is left out.
    auto odd = home.Get(southern + "&from=PEK&to=SHA&startdate=2009-06-27&flight=CZ1%22%3E%3Cb%3E");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->status, 302);
    EXPECT_EQ(odd->get_header_value("Location").find("flightNo"), std::string::npos) << "an odd flight is left out";
}

// The control takes the site name as percent-encoded UTF-8 plus an integer delta, answers with
// both as JSON, and shifts only that site.
TEST_F(SimulatorTest, PriceShiftControlSetsOneSiteWhileRunning)
{
    auto client = ClientOf(kHomeSiteKey);
    const std::string path = kPriceShiftControlPath;
    // 中国国航 in UTF-8, percent-encoded as a test client sends it.
    const std::string airchina = "%E4%B8%AD%E5%9B%BD%E5%9B%BD%E8%88%AA";
    auto res = client.Post(path + "?site=" + airchina + "&delta=-150", "", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(nlohmann::json::parse(res->body), (nlohmann::json { { "site", u8"中国国航" }, { "delta", -150 } }));
    EXPECT_EQ(s_simulator->PriceShift("中国国航"), -150);
    EXPECT_EQ(s_simulator->PriceShift("四川航空"), 0) << "the other sites keep their prices";

    struct BadCase {
        const char* query;
        const char* why;
    };
    // Each refusal must be a 400 whose JSON holds an error: an unknown site, the home site, no
    // site, a delta that is no number or too large, or no delta at all.
    for (const BadCase& c : { BadCase { "?site=nowhere&delta=5", "unknown site" },
             BadCase { "?site=home&delta=5", "the home site sells nothing" }, BadCase { "?delta=5", "no site" },
             BadCase { "?site=all&delta=5yuan", "delta no number" },
             BadCase { "?site=all&delta=1000000", "delta too large" }, BadCase { "?site=all", "no delta" } }) {
        auto bad = client.Post(path + c.query, "", "text/plain");
        ASSERT_TRUE(bad);
        EXPECT_EQ(bad->status, 400) << c.why;
        EXPECT_TRUE(nlohmann::json::parse(bad->body).contains("error")) << c.why;
    }
    // Refused requests leave the earlier -150 in place.
    EXPECT_EQ(s_simulator->PriceShift("中国国航"), -150) << "a refused request changes nothing";
    auto get = client.Get(path + "?site=all&delta=5");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 404) << "only a POST changes prices";

    // Setting 0 returns the suite's shared simulator to its starting prices.
    ASSERT_TRUE(client.Post(path + "?site=" + airchina + "&delta=0", "", "text/plain"));
    EXPECT_EQ(s_simulator->PriceShift("中国国航"), 0);
}

// CSiteOffers wraps a generator with a fixed delta. +30 raises every fare of every flight by
// exactly 30 while the full fare stays. -kMaxPriceShift brings every fare down to
// kLowestShiftedFare rather than below it.
TEST(SiteOffers, ShiftEveryFareOfEveryFlightAndNeverBelowTheFloor)
{
    COfferGenerator generator;
    COfferQuery query;
    query.m_strDepCode = "PEK";
    query.m_strArrCode = "SHA";
    query.m_strDate = "2009-06-27";
    const auto plain = generator.FindFlights(query);
    ASSERT_FALSE(plain.empty());
    const auto dearer = CSiteOffers(generator, 30).FindFlights(query);
    const auto free = CSiteOffers(generator, -kMaxPriceShift).FindFlights(query);
    ASSERT_EQ(dearer.size(), plain.size());
    for (size_t f = 0; f < plain.size(); ++f) {
        ASSERT_EQ(dearer[f].m_listFares.size(), plain[f].m_listFares.size());
        EXPECT_EQ(dearer[f].m_nFullPrice, plain[f].m_nFullPrice) << "the fare table stays";
        for (size_t n = 0; n < plain[f].m_listFares.size(); ++n) {
            EXPECT_EQ(dearer[f].m_listFares[n].m_nPrice, plain[f].m_listFares[n].m_nPrice + 30);
            EXPECT_EQ(free[f].m_listFares[n].m_nPrice, kLowestShiftedFare);
        }
    }
    // The shift applies to agent offers too: -20 takes 20 off the agent's own cheapest fare.
    const auto agent = CSiteOffers(generator, -20).FindAgentFlights(query, "携程");
    const auto agentPlain = generator.FindAgentFlights(query, "携程");
    ASSERT_FALSE(agent.empty());
    EXPECT_EQ(agent.front().Cheapest().m_nPrice, agentPlain.front().Cheapest().m_nPrice - 20);
}

// The home site takes the base port and site n takes base + 1 + n; with base 21140, the first site
// of SitePlanOrder gets 21141.
TEST(SimulatorPorts, BasePortGivesHomeThePortAndEachSiteItsPlace)
{
    // A base in a range the system does not hand out for outgoing connections;
    // a few tries in case another program holds one of the ports.
    for (int attempt = 0; attempt < 5; ++attempt) {
        CSimulatorOptions options;
        // The base varies with the attempt and the process id, so runs in parallel tend to pick
        // different ports. Values run from 21000 up to 21000 + 400 + 49 * 20 = 22380.
        options.m_nBasePort = 21000 + 100 * attempt + (static_cast<int>(getpid()) % 50) * 20;
        CSiteSimulator simulator(options);
        std::string error;
        if (!simulator.Start(&error))
            continue;
        EXPECT_EQ(simulator.HomePort(), options.m_nBasePort);
        for (size_t n = 0; n < SitePlanOrder().size(); ++n)
            EXPECT_EQ(simulator.SitePort(SitePlanOrder()[n]), options.m_nBasePort + 1 + static_cast<int>(n));
        // A second simulator on the same ports must not share them.
        CSiteSimulator second(options);
        // A second simulator asking for the same ports while the first runs must fail to start.
        EXPECT_FALSE(second.Start(&error));
        return;
    }
    GTEST_SKIP() << "no free run of ports";
}

// A listening socket on a loopback port, or -1 when the port is taken.
int Occupy(int port)
{
    // The socket holds the port while it stays open. SOCK_CLOEXEC keeps it out of any program
    // started by exec.
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Holds one port of an otherwise free run, base + 5. Start must fail and name that port, then give
// back every port it bound before failing.
TEST(SimulatorPorts, TakenPortFailsTheStartAndFreesThePortsItBound)
{
    // One port for the home site and one for each site.
    const int count = static_cast<int>(SitePlanOrder().size()) + 1;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int base = 23000 + 100 * attempt + (static_cast<int>(getpid()) % 40) * 20;
        // Only a base whose whole run is free tells anything.
        std::vector<int> probe;
        for (int p = base; p < base + count; ++p)
            probe.push_back(Occupy(p));
        const bool free = std::find(probe.begin(), probe.end(), -1) == probe.end();
        // Every probe socket is closed except index 5, which stays bound so the simulator finds
        // that port taken.
        for (int i = 0; i < count; ++i)
            if (probe[static_cast<size_t>(i)] >= 0 && i != 5)
                close(probe[static_cast<size_t>(i)]);
        // A run with any busy port tells nothing. The held port is released too, and the next base
        // is tried.
        if (!free) {
            if (probe[5] >= 0)
                close(probe[5]);
            continue;
        }
        CSimulatorOptions options;
        options.m_nBasePort = base;
        options.m_mapFaults["携程"].m_bReset = true; // a port of the other kind of listener
        CSiteSimulator simulator(options);
        std::string error;
        EXPECT_FALSE(simulator.Start(&error));
        // The error must name the taken port; for base 23000, that is 23005.
        EXPECT_NE(error.find(std::to_string(base + 5)), std::string::npos) << error;
        close(probe[5]);
        // Once the held port is released, every port of the run must be bindable again, so nothing
        // the failed start opened is left listening.
        for (int p = base; p < base + count; ++p) {
            const int fd = Occupy(p);
            EXPECT_GE(fd, 0) << "port " << p << " still taken";
            if (fd >= 0)
                close(fd);
        }
        return;
    }
    GTEST_SKIP() << "no free run of ports";
}

// The home site hangs and 艺龙 waits 600000 ms, ten minutes, before answering. Stop must end both
// requests without waiting them out.
TEST(SimulatorStop, StopReleasesHangingAndDelayedAnswers)
{
    CSimulatorOptions options;
    options.m_mapFaults[kHomeSiteKey].m_bHang = true;
    options.m_mapFaults["艺龙"].m_nLatencyMs = 600000;
    CSiteSimulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    auto ask = [](int port) {
        return std::thread([port] {
            httplib::Client client("127.0.0.1", port);
            // The clients' 120 s read timeout is longer than the 60 s bound below, so the joins
            // return in time only if Stop closes the connections.
            client.set_read_timeout(120);
            client.Get("/");
        });
    };
    std::thread hanging = ask(simulator.HomePort());
    std::thread delayed = ask(simulator.SitePort("艺龙"));
    // Gives both requests time to reach the servers before Stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    simulator.Stop();
    hanging.join();
    delayed.join();
    EXPECT_LT(MillisecondsSince(start), 60000) << "Stop waits for no time-out";
}

// Parses a full command line. The fault map then holds the home site plus every site of
// SitePlanOrder. "all" for --huge reaches 艺龙, while "all" for --layout leaves the home site out.
// --price-shift keeps the sign and reads "+35" as 35.
TEST(SimulatorArguments, ReadsFaultsAndRejectsUsageErrors)
{
    CSimulatorOptions options;
    bool help = false;
    std::string error;
    ASSERT_TRUE(ParseSimulatorArguments(
        { "--base-port", "18900", "--latency", u8"携程=250", "--status", "home=502", "--huge", "all", "--manifest",
            "/tmp/m.json", "--price-shift", u8"艺龙=-200", "--price-shift", u8"携程=+35", "--challenge", u8"南方航空",
            "--layout", "all", "--today", "2026-12-15" },
        &options, &help, &error))
        << error;
    EXPECT_EQ(options.m_nBasePort, 18900);
    EXPECT_EQ(options.m_strManifest, "/tmp/m.json");
    EXPECT_EQ(options.m_mapFaults["携程"].m_nLatencyMs, 250);
    EXPECT_EQ(options.m_mapFaults[kHomeSiteKey].m_nStatus, 502);
    EXPECT_EQ(options.m_mapFaults.size(), SitePlanOrder().size() + 1);
    EXPECT_TRUE(options.m_mapFaults["艺龙"].m_bHuge);
    EXPECT_FALSE(options.m_mapFaults["艺龙"].m_bHang);
    EXPECT_TRUE(options.m_mapFaults["南方航空"].m_bChallenge);
    EXPECT_FALSE(options.m_mapFaults["艺龙"].m_bChallenge);
    EXPECT_TRUE(options.m_mapFaults["艺龙"].m_bLayout);
    EXPECT_FALSE(options.m_mapFaults[kHomeSiteKey].m_bLayout) << "the home site has no result pages";
    EXPECT_EQ(options.m_mapPriceShifts, (std::map<std::string, int> { { "艺龙", -200 }, { "携程", 35 } }));
    EXPECT_EQ(options.m_strToday, "2026-12-15");

    // Each of these is a usage error: unknown options or stray words, a missing value, and an
    // unknown site. The rest are statuses 99 and 600, ports 80, 65530 and -1, an empty manifest
    // path, a shift on the home site, a shift with no number or too large a number, and impossible
    // dates.
    const std::vector<std::vector<std::string>> bad = {
        { "--nonsense" },
        { "--hang" },
        { "--hang", "nowhere" },
        { "--hang", "携程" } /* not UTF-8 */,
        { "--latency", "home" },
        { "--latency", "home=x" },
        { "--status", "home=99" },
        { "--status", "home=600" },
        { "--base-port", "80" },
        { "--base-port", "65530" },
        { "--base-port", "-1" },
        { "--manifest", "" },
        { "extra" },
        { "--price-shift", "home=5" },
        { "--price-shift", u8"艺龙" },
        { "--price-shift", u8"艺龙=cheap" },
        { "--price-shift", u8"艺龙=-9999999" },
        { "--price-shift", "=5" },
        { "--layout", "home" },
        { "--challenge", "nowhere" },
        { "--today" },
        { "--today", "2026-02-30" },
        { "--today", "tomorrow" },
    };
    // Each rejection must leave an error that is non-empty and fits on one line.
    for (const auto& args : bad) {
        CSimulatorOptions o;
        error.clear();
        EXPECT_FALSE(ParseSimulatorArguments(args, &o, &help, &error)) << args[0];
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

} // namespace
