// SPDX-License-Identifier: GPL-3.0-or-later
// The element depth cap exists for hostile pages only: on every saved fixture
// page and every simulated result page (as served, in the changed layout, and
// grown by megabytes of site furniture) a parser must find the same offers,
// counts and page sign with the cap as without it. A depth model that counts
// an ordinary page too deep would cut its rows and show up here.
#include "../fixture_cases.h"
#include "simulated_sites.h"

#include <cstdint>
#include <memory>

namespace {

using namespace fixtures;

constexpr size_t kUncapped = SIZE_MAX;

enum Served { kAsServed, kLayout, kHuge, kServedCount };
const char* const kServedNames[] = { "served", "layout", "huge" };

struct DepthCase {
    std::string name;
    FixtureCase fixture; // a saved page when `site` is null
    const SiteInfo* site = nullptr;
    Served served = kAsServed;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

std::vector<DepthCase> Cases()
{
    std::vector<DepthCase> cases;
    for (const FixtureCase& c : FindCases())
        if (c.IsPage())
            cases.push_back({ "fixture_" + c.name(), c });
    for (const SiteInfo& site : SiteRegistry()) {
        if (site.IsDirect())
            continue;
        for (int served = 0; served < kServedCount; ++served)
            cases.push_back({ std::string("simulated_") + kServedNames[served] + "_" + site.m_szSlug, {}, &site,
                static_cast<Served>(served) });
    }
    return cases;
}

class DepthCapKeepsOffers : public ::testing::TestWithParam<DepthCase> {
protected:
    static void SetUpTestSuite()
    {
        for (int n = 0; n < kServedCount; ++n)
            s_simulators[n] = StartSimulatorWith([n](CSiteFaults& faults) {
                faults.m_bLayout = n == kLayout;
                faults.m_bHuge = n == kHuge;
            });
    }
    static void TearDownTestSuite()
    {
        for (auto& simulator : s_simulators)
            simulator.reset();
        Settings::Instance().ResetToDefaults();
    }

    static CFarewiseInfo Search(const SiteInfo& site)
    {
        CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", std::string(site.m_szKey) + "&");
        BuildSearchPlan(search);
        return search;
    }

    // The page a worker ends on for Beijing to Shanghai, as the browser holds it (UTF-8).
    static std::string LoadPage(const SiteInfo& site, Served served)
    {
        for (const auto& [key, value] : s_simulators[served]->HostSettings()) {
            const Status set = Settings::Instance().Set(key, value);
            EXPECT_TRUE(set.IsOk()) << set.Message();
        }
        CFarewiseInfo search = Search(site);
        if (search.m_listUrls.GetCount() < 1)
            return "";
        const std::string page = LoadLikeAWorker(*search.m_listUrls.GetAt(0)).m_strLast;
        // The browser decodes a page by its charset; 艺龙 sends gb2312.
        return page.find("charset=gb2312") != std::string::npos ? Utf8FromGbk(page) : page;
    }

    static json ParseSimulated(const SiteInfo& site, const std::string& page, size_t maxDepth)
    {
        CFarewiseInfo search = Search(site);
        if (search.m_listUrls.GetCount() < 1)
            return json();
        CSavedPageWorker worker;
        worker.m_request = *search.m_listUrls.GetAt(0);
        worker.m_pSearch = &search;
        worker.m_pDocument = HtmlDocument::Parse(page, maxDepth);
        ParseSiteResult(worker);
        json found = FoundOffers(search, site.m_szKey);
        found["sign"] = static_cast<int>(worker.m_pageSign);
        return found;
    }

    static inline std::unique_ptr<CSiteSimulator> s_simulators[kServedCount];
};

TEST_P(DepthCapKeepsOffers, WithAndWithoutTheCap)
{
    const DepthCase& c = GetParam();
    json capped;
    json uncapped;
    bool cut = false;
    if (!c.site) {
        capped = ParseFixture(c.fixture);
        uncapped = ParseFixture(c.fixture, kUncapped);
        cut = CapElementDepth(ReadAll(c.fixture.input)).has_value();
    } else {
        const std::string page = LoadPage(*c.site, c.served);
        ASSERT_FALSE(page.empty());
        capped = ParseSimulated(*c.site, page, kMaxElementDepth);
        uncapped = ParseSimulated(*c.site, page, kUncapped);
        cut = CapElementDepth(page).has_value();
    }
    ASSERT_FALSE(uncapped.is_null());
    EXPECT_EQ(capped, uncapped) << (cut ? "the cap left tags out of this page" : "the cap left the page as it was");
}

INSTANTIATE_TEST_SUITE_P(Pages, DepthCapKeepsOffers, ::testing::ValuesIn(Cases()),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return TestName(info.param.name); });

// Without this the comparison above would hold two capped trees.
TEST(DepthCapSwitch, UncappedDocumentKeepsEveryLevel)
{
    std::string page = "<html><body>";
    for (size_t i = 0; i < 2 * kMaxElementDepth; ++i)
        page += "<div>";
    page += "deep</body></html>";
    EXPECT_LT(HtmlDocument::Parse(page)->Body().GetElementsByTagName("div").Length(),
        static_cast<long>(2 * kMaxElementDepth));
    EXPECT_EQ(HtmlDocument::Parse(page, kUncapped)->Body().GetElementsByTagName("div").Length(),
        static_cast<long>(2 * kMaxElementDepth));
}

} // namespace
