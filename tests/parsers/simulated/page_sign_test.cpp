// SPDX-License-Identifier: GPL-3.0-or-later
// What each site's parser recognises on the simulator's answers besides
// offers, one row per site: the changed layout of --layout (flights a person
// sees, no offer and no sign for the parser), the site's own answer for a
// route without flights (its no-flights sign), and the verification page of
// --challenge (the challenge sign), for page sites and direct downloads alike.
#include "simulated_sites.h"

#include "parsers/parser_framework.h"
#include "platform/gbk.h"
#include "platform/site_registry.h"

namespace {

enum Simulated { kClean, kLayout, kChallenge };

class PageSign_ : public ::testing::TestWithParam<SiteInfo> {
protected:
    static void SetUpTestSuite()
    {
        for (int n = 0; n < 3; ++n)
            s_simulators[n] = StartSimulatorWith([n](CSiteFaults& faults) {
                faults.m_bLayout = n == kLayout;
                faults.m_bChallenge = n == kChallenge;
            });
    }
    static void TearDownTestSuite()
    {
        for (auto& simulator : s_simulators)
            simulator.reset();
        Settings::Instance().ResetToDefaults();
    }

    struct Parsed {
        int nOffers = -1;
        PageSign sign = PageSign::Unknown;
    };
    // The site asked as a worker asks it, on one of the simulators.
    static Parsed Parse(const SiteInfo& site, Simulated which, const char* arrCity, const char* arrCode)
    {
        for (const auto& [key, value] : s_simulators[which]->HostSettings())
            EXPECT_TRUE(Settings::Instance().Set(key, value)) << key;
        CFarewiseInfo search("北京", arrCity, "PEK", arrCode, "2009-06-27", std::string(site.m_szKey) + "&");
        if (BuildSearchPlan(search) < 1)
            return {};
        Parsed parsed;
        if (site.IsDirect()) {
            CParserWorker worker; // its FetchReply is the real download
            worker.m_request = *search.m_listUrls.GetAt(0);
            worker.m_pSearch = &search;
            ParseSiteResult(worker);
            parsed.sign = worker.m_pageSign;
        } else {
            CSavedPageWorker worker;
            worker.m_request = *search.m_listUrls.GetAt(0);
            worker.m_pSearch = &search;
            // The browser decodes a page by its charset; 艺龙 sends gb2312.
            const std::string page = LoadLikeAWorker(worker.m_request).m_strLast;
            const bool gbk = page.find("charset=gb2312") != std::string::npos;
            worker.m_pDocument = HtmlDocument::Parse(gbk ? Utf8FromGbk(page) : page);
            ParseSiteResult(worker);
            parsed.sign = worker.m_pageSign;
        }
        parsed.nOffers = static_cast<int>(search.m_listTickets.GetCount());
        return parsed;
    }

    static inline std::unique_ptr<CSiteSimulator> s_simulators[3];
};

TEST_P(PageSign_, ChangedLayoutIsUnknownBesideNoFlightsAndChallenge)
{
    const SiteInfo& site = GetParam();
    // A route no site flies: the site's own no-flights answer.
    const Parsed none = Parse(site, kClean, "阿勒泰", "AAT");
    EXPECT_EQ(none.nOffers, 0);
    EXPECT_EQ(none.sign, PageSign::NoFlights);

    // Beijing to Shanghai: flights on most sites, in a layout no parser knows.
    const Parsed clean = Parse(site, kClean, "上海", "SHA");
    const Parsed changed = Parse(site, kLayout, "上海", "SHA");
    EXPECT_EQ(changed.nOffers, 0) << "a clean run gives " << clean.nOffers;
    EXPECT_EQ(changed.sign, PageSign::Unknown);

    const Parsed challenged = Parse(site, kChallenge, "上海", "SHA");
    EXPECT_EQ(challenged.nOffers, 0);
    EXPECT_EQ(challenged.sign, PageSign::Challenge);
}

INSTANTIATE_TEST_SUITE_P(Sites, PageSign_, ::testing::ValuesIn(SiteRegistry().begin(), SiteRegistry().end()),
    [](const ::testing::TestParamInfo<SiteInfo>& info) { return std::string(info.param.m_szSlug); });

} // namespace
