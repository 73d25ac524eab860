// SPDX-License-Identifier: GPL-3.0-or-later
// The verification page of `--challenge`, on a site searched with a GET (an
// agent), one searched with a form post, and one whose page script asks
// (a directly fetched site, here with --status 429 as such pages sometimes come).
#include "../parsers/simulated/simulated_sites.h"
#include "platform/gbk.h"
#include "platform/site_registry.h"
#include "sites/price_shift.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Suite fixture: one simulator serves every test. Three sites answer searches with the
// verification page until a pass cookie is sent, and the sites' hosts in the global Settings point
// at the simulator's local ports.
class ChallengeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Only 西部航空 also gets status 429; the other two challenged sites keep status 200, as the
        // first test's table expects.
        CSimulatorOptions options;
        for (const char* site : { "携程", "山东航空", "西部航空" })
            options.m_mapFaults[site].m_bChallenge = true;
        options.m_mapFaults["西部航空"].m_nStatus = 429;
        s_pSimulator = std::make_unique<CSiteSimulator>(options);
        std::string error;
        // Settings are changed only after Start succeeds, because HostSettings carries the ports
        // the running simulator was given.
        ASSERT_TRUE(s_pSimulator->Start(&error)) << error;
        for (const auto& [key, value] : s_pSimulator->HostSettings())
            ASSERT_TRUE(Settings::Instance().Set(key, value)) << key;
    }
    static void TearDownTestSuite()
    {
        // The simulator is dropped first, then Settings go back to defaults so later suites do not
        // search the closed ports.
        s_pSimulator.reset();
        Settings::Instance().ResetToDefaults();
    }

    static CUrlInfo PlanRequest(const std::string& site)
    {
        // The tests only use the first URL of the plan, so that plan must hold at least one
        // request.
        CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", site + "&");
        BuildSearchPlan(search);
        return *search.m_listUrls.GetAt(0);
    }
    static std::string Host(const std::string& site)
    {
        // Base URL of the site's own simulated server. The Location and the verify form are
        // matched against it.
        return "http://127.0.0.1:" + std::to_string(s_pSimulator->SitePort(site));
    }
    // Posts the verification form as a browser would: the page's hidden
    // fields with the typed code.
    static httplib::Result Verify(const std::string& site, const std::string& page, const std::string& code)
    {
        // The client library leaves "&" in a value as it is; a browser does not.
        auto encoded = [](const std::string& value) {
            // Every byte that is not a letter or digit becomes %XX, including '-', '.' and each
            // byte of a UTF-8 character; for example "a&b" becomes "a%26b".
            std::string out;
            for (unsigned char ch : value) {
                // Four bytes hold "%XX" plus the terminating NUL written by snprintf.
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", ch);
                out += std::isalnum(ch) ? std::string(1, static_cast<char>(ch)) : std::string(hex);
            }
            return out;
        };
        // The code goes in unencoded: it is always four digits.
        std::string body = "code=" + code;
        // Matches only inputs written with exactly this attribute order: type, then name, then
        // value.
        const std::regex hidden("type=\"hidden\" name=\"(\\w+)\" value=\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(page.begin(), page.end(), hidden); it != std::sregex_iterator(); ++it) {
            std::string value = (*it)[2];
            // The page escapes "&" as "&amp;". Unescaping first means the field is sent as %26, as
            // a browser would send it.
            txt::Replace(value, "&amp;", "&");
            body += "&" + (*it)[1].str() + "=" + encoded(value);
        }
        std::string path;
        // ClientForUrl splits the full URL; path receives its path part for the Post.
        httplib::Client client = ClientForUrl(Host(site) + kChallengeVerifyPath, &path);
        return client.Post(path, body, "application/x-www-form-urlencoded");
    }
    static std::string Code(const std::string& page)
    {
        std::smatch m;
        // An empty result when no four-digit code is shown; the caller's size check then fails.
        return std::regex_search(page, m, std::regex("id=\"captcha\" class=\"captcha\">(\\d{4})<")) ? m[1].str() : "";
    }
    static std::string Title(const std::string& page)
    {
        std::smatch m;
        return std::regex_search(page, m, std::regex("<title>([^<]*)</title>")) ? m[1].str() : "";
    }

    static inline std::unique_ptr<CSiteSimulator> s_pSimulator;
};

TEST_F(ChallengeTest, SearchGetsTheCheckUntilTheRightCodeSetsThePassCookie)
{
    struct Case {
        const char* site;
        int status;
        const char* back; // where the passed check sends the browser
        const char* normalTitle; // a piece of the normal answer's title or text
    };
    const Case cases[] = {
        { "携程", 200, "/Domestic/ShowFareFirst.aspx?", u8"携程旅行网" },
        { "山东航空", 200, kChallengeResumePath, u8"山东航空" },
        { "西部航空", 429, "/flight/searchflight.action", "\"success\":true" },
    };
    // Each site runs the same steps: get the challenge, try a wrong code, then the right code,
    // then search again with the pass.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        const CUrlInfo request = PlanRequest(c.site);
        const CLoadedPage challenged = LoadLikeAWorker(request);
        EXPECT_EQ(challenged.m_nStatus, c.status);
        EXPECT_EQ(Title(challenged.m_strFirst), u8"安全验证");
        const std::string code = Code(challenged.m_strFirst);
        ASSERT_EQ(code.size(), 4u);
        EXPECT_NE(challenged.m_strFirst.find("<form"), std::string::npos);

        // A wrong code is any four digits other than the shown one: "0000", or "0001" when the
        // code itself is "0000".
        auto wrong = Verify(c.site, challenged.m_strFirst, code == "0000" ? "0001" : "0000");
        ASSERT_TRUE(wrong);
        EXPECT_NE(wrong->body.find(u8"验证码错误"), std::string::npos);
        EXPECT_EQ(Title(wrong->body), u8"安全验证");
        EXPECT_FALSE(wrong->has_header("Set-Cookie"));

        auto right = Verify(c.site, challenged.m_strFirst, code);
        ASSERT_TRUE(right);
        // 303 makes the browser follow the Location with a GET.
        EXPECT_EQ(right->status, 303);
        const std::string location = right->get_header_value("Location");
        // rfind(..., 0) == 0 is a prefix test: the Location must start with the site's host and
        // the expected path.
        EXPECT_EQ(location.rfind(Host(c.site) + c.back, 0), 0u) << location;
        const std::string cookie = right->get_header_value("Set-Cookie");
        // Keeps only name=value and drops attributes after the first ';'.
        const std::string pass = cookie.substr(0, cookie.find(';'));
        EXPECT_EQ(pass.rfind(std::string("verified_") + FindSite(c.site)->m_szSlug + "=", 0), 0u) << cookie;

        // The pass follows another cookie, so it must be found anywhere in the Cookie header, not
        // only first.
        const CLoadedPage passed = LoadLikeAWorker(request, "other=1; " + pass);
        EXPECT_EQ(passed.m_nStatus, 200);
        EXPECT_EQ(passed.m_strLast.find(u8"安全验证"), std::string::npos);
        EXPECT_NE(passed.m_strLast.find(c.normalTitle), std::string::npos) << passed.m_strLast.substr(0, 400);
    }
}

TEST_F(ChallengeTest, APassIsForItsOwnSiteAndAPostedFormIsPostedAgain)
{
    const CLoadedPage shandong = LoadLikeAWorker(PlanRequest("山东航空"));
    auto right = Verify("山东航空", shandong.m_strFirst, Code(shandong.m_strFirst));
    ASSERT_TRUE(right);
    const std::string cookie = right->get_header_value("Set-Cookie");
    const std::string pass = cookie.substr(0, cookie.find(';'));
    // Cookies ignore ports: every simulated site sees this one.
    const CLoadedPage ctrip = LoadLikeAWorker(PlanRequest("携程"), pass);
    // The pass names its own site's slug, so 携程 still serves its challenge.
    EXPECT_EQ(Title(ctrip.m_strFirst), u8"安全验证");

    // The landing posts the interrupted form's fields again, as GBK bytes.
    std::string path;
    // For 山东航空 the Location is the resume path (see the first test's table). Following it returns
    // a page that re-posts the original search.
    httplib::Client client = ClientForUrl(right->get_header_value("Location"), &path);
    auto landing = client.Get(path);
    ASSERT_TRUE(landing);
    // The landing is GBK; it is converted before matching the UTF-8 literals below.
    const std::string page = Utf8FromGbk(landing->body);
    EXPECT_NE(page.find("action=\"/scet/queryAv.do"), std::string::npos) << page;
    EXPECT_NE(page.find(u8"name=\"cityNameOrg\" value=\"北京\""), std::string::npos);
    EXPECT_NE(page.find(".submit()"), std::string::npos);
}

TEST_F(ChallengeTest, ControlPostWithoutABodyIsAnswered)
{
    // `curl -X POST` sends no Content-Length; the server library alone would
    // refuse that with an empty 400.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(s_pSimulator->HomePort()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string request = std::string("POST ") + kPriceShiftControlPath
        + "?site=all&delta=7 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    std::string answer;
    char buffer[4096];
    // Reads until the server closes the connection, as "Connection: close" asks. recv then returns
    // 0.
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, static_cast<size_t>(n));
    close(fd);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    EXPECT_NE(answer.find("\"delta\":7"), std::string::npos) << answer;
    // site=all applies the delta to every site; 艺龙, which is not used elsewhere in this suite,
    // shows it.
    EXPECT_EQ(s_pSimulator->PriceShift("艺龙"), 7);
}

} // namespace
