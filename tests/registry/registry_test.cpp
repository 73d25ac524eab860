// SPDX-License-Identifier: GPL-3.0-or-later
// The site registry checked row by row: every part a site needs exists and
// fits the others. A new row that misses a part fails here, naming the site.
#include "parsers/parser_framework.h"
#include "platform/gbk.h"
#include "platform/settings.h"
#include "platform/site_registry.h"
#include "presentation/result_pages.h"
#include "records/timetable.h"
#include "requests/search_plan.h"
#include "sites/agent_pages.h"
#include "sites/simulator.h"
#include "sites/site_table.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Site keys are stored as GBK bytes, so each failure message converts the key to UTF-8 before
// printing it.
std::string Name(const SiteInfo& site) { return Utf8FromGbk(site.m_szKey); }

// A slug is accepted only if it is non-empty and made of lower-case ASCII letters, so "sz", "a"
// and "ceair" pass while "CZ", "air-china" and "9c" fail.
bool IsSlug(const std::string& slug)
{
    return !slug.empty() && std::all_of(slug.begin(), slug.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

} // namespace

TEST(SiteRegistry, KeysSlugsAndOrdersAreUnique)
{
    // Each set catches a repeated value: insert() returns false in .second when the value is
    // already present.
    std::set<std::string> keys, slugs, designators;
    std::set<int> slots, ranks;
    for (const SiteInfo& site : SiteRegistry()) {
        // The raw GBK key goes into the set, so two rows are duplicates only if their bytes match
        // exactly.
        EXPECT_TRUE(keys.insert(site.m_szKey).second) << Name(site) << " has two rows";
        EXPECT_TRUE(IsSlug(site.m_szSlug)) << Name(site) << ": slug '" << site.m_szSlug << "'";
        EXPECT_TRUE(slugs.insert(site.m_szSlug).second) << Name(site) << ": slug " << site.m_szSlug << " twice";
        EXPECT_TRUE(slots.insert(site.m_nRecordSlot).second) << Name(site) << ": record slot twice";
        // Agents have no designator and a short-name rank of -1, so only airline rows take part in
        // these two uniqueness checks.
        if (site.m_szDesignator != nullptr) {
            EXPECT_TRUE(designators.insert(site.m_szDesignator).second) << Name(site) << ": designator twice";
        }
        if (site.m_nShortNameRank >= 0) {
            EXPECT_TRUE(ranks.insert(site.m_nShortNameRank).second) << Name(site) << ": short-name rank twice";
        }
        // FindSite must return the registry row itself, not an equal copy, because the test
        // compares addresses.
        EXPECT_EQ(FindSite(site.m_szKey), &site);
    }
    // The record's site table has a slot for every site and nothing else.
    std::set<int> everySlot;
    // The registry's slots are unique and must equal {0 … kSiteCount-1}, so there is exactly one
    // row per record slot and the registry has kSiteCount rows; a gap or an out-of-range slot
    // fails.
    for (int slot = 0; slot < kSiteCount; ++slot)
        everySlot.insert(slot);
    EXPECT_EQ(slots, everySlot);
    // An unknown key must give a null pointer rather than some default row.
    EXPECT_EQ(FindSite("no site"), nullptr);
}

TEST(SiteRegistry, EachRowsColumnsFitItsKind)
{
    for (const SiteInfo& site : SiteRegistry()) {
        // A null badge becomes "" so that the size and suffix checks below fail cleanly instead of
        // dereferencing null.
        const std::string badge = site.m_szBadge ? site.m_szBadge : "";
        if (site.IsAgent()) {
            EXPECT_EQ(site.m_szPhone, nullptr) << Name(site);
            EXPECT_EQ(site.m_nShortNameRank, -1) << Name(site);
            EXPECT_EQ(site.m_szDesignator, nullptr) << Name(site);
            // An agent's badge is a colour written as '#' plus six characters (for example
            // "#1a6fb3"), not an image file.
            EXPECT_TRUE(badge.size() == 7 && badge[0] == '#') << Name(site) << ": badge colour '" << badge << "'";
        } else {
            EXPECT_TRUE(site.m_szPhone && *site.m_szPhone) << Name(site) << " has no booking telephone";
            EXPECT_TRUE(site.m_szShortName && *site.m_szShortName) << Name(site) << " has no short name";
            EXPECT_GE(site.m_nShortNameRank, 0) << Name(site);
            const std::string designator = site.m_szDesignator ? site.m_szDesignator : "";
            // The designator must have two characters and must come back unchanged from
            // FlightDesignator, so the registry spelling is the same one that flight numbers are
            // matched against.
            EXPECT_TRUE(designator.size() == 2 && FlightDesignator(designator) == designator)
                << Name(site) << ": designator '" << designator << "'";
            // An airline's badge is its GBK key followed by ".gif"; the badge-file test below
            // looks for that name under the images folder.
            EXPECT_EQ(badge, std::string(site.m_szKey) + ".gif") << Name(site);
        }
        // Only a site with an intermediate page has a title that ends the wait.
        EXPECT_EQ(site.m_nPages == 2, site.m_szFinalTitle != nullptr) << Name(site);
        // Only one or two pages are allowed, and the final-title rule above ties the two-page case
        // to a title that ends the wait.
        EXPECT_TRUE(site.m_nPages == 1 || site.m_nPages == 2) << Name(site);
    }
}

TEST(SiteRegistry, EveryHostSettingIsKnownAndPointsAtTheSimulatorsPort)
{
    // This starts from default settings, so earlier tests that changed host settings cannot move
    // the ports.
    Settings::Instance().ResetToDefaults();
    for (size_t n = 0; n < SiteRegistry().size(); ++n) {
        const SiteInfo& site = SiteRegistry()[n];
        ASSERT_TRUE(Settings::IsKnownKey(site.HostSettingKey())) << Name(site);
        EXPECT_EQ(SiteHostSettingKey(site.m_szKey), site.HostSettingKey());
        // The n-th registry row defaults to port kDefaultBasePort + 1 + n, so row 0 takes base+1,
        // row 3 takes base+4, and no row takes the base port itself.
        EXPECT_EQ(Setting(site.HostSettingKey()),
            "127.0.0.1:" + std::to_string(Settings::kDefaultBasePort + 1 + static_cast<int>(n)));
    }
}

TEST(SiteRegistry, EveryKeyHasARequestAParserAndASimulatedSite)
{
    const auto& parsers = SiteParserTable();
    const auto& simulated = SiteTable();
    // The parser and simulator tables are indexed in the same order as the registry, which the key
    // comparisons below check row by row.
    ASSERT_EQ(parsers.size(), SiteRegistry().size());
    ASSERT_EQ(simulated.size(), SiteRegistry().size());
    for (size_t n = 0; n < SiteRegistry().size(); ++n) {
        const SiteInfo& site = SiteRegistry()[n];
        // The site list "key&" uses the same "&"-terminated form as a user's selection, so exactly
        // one request is planned, for this site alone.
        CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", std::string(site.m_szKey) + "&");
        ASSERT_EQ(BuildSearchPlan(search), 1) << Name(site);
        EXPECT_EQ(search.m_listUrls.GetAt(0)->m_strUrl.rfind("http://", 0), 0u) << Name(site);
        EXPECT_EQ(search.m_listUrls.GetAt(0)->m_nPages, site.m_nPages) << Name(site);
        EXPECT_EQ(parsers[n].m_szSiteKey, std::string(site.m_szKey));
        EXPECT_NE(parsers[n].m_pParse, nullptr) << Name(site) << " has no parser";
        EXPECT_EQ(simulated[n].m_szSite, std::string(site.m_szKey));
        EXPECT_NE(simulated[n].m_pfnInstall, nullptr) << Name(site) << " has no simulated site";
    }
}

// The simulator has a page at the very address the plan makes for each site.
// A site may still refuse the bare request (a missing session, a redirect to
// its intermediate page): only "no such page" means the site is missing.
TEST(SiteRegistry, EachSimulatedSiteServesItsPlannedAddress)
{
    CSimulatorOptions options;
    CSiteSimulator simulator(options);
    std::string error;
    ASSERT_TRUE(simulator.Start(&error)) << error;
    // Each site's host setting is pointed at the simulator's own port for it, so the plan below
    // addresses the simulator instead of the defaults.
    for (const auto& [key, value] : simulator.HostSettings())
        EXPECT_TRUE(Settings::Instance().Set(key, value));
    for (const SiteInfo& site : SiteRegistry()) {
        CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2026-12-21", std::string(site.m_szKey) + "&");
        ASSERT_EQ(BuildSearchPlan(search), 1);
        const CUrlInfo& request = *search.m_listUrls.GetAt(0);
        // The prefix comparison confirms the plan took the simulator's port; the path after it is
        // sent as it stands.
        const std::string prefix = "http://127.0.0.1:" + std::to_string(simulator.SitePort(site.m_szKey));
        ASSERT_EQ(request.m_strUrl.rfind(prefix, 0), 0u) << Name(site);
        httplib::Client client("127.0.0.1", simulator.SitePort(site.m_szKey));
        client.set_read_timeout(30);
        const std::string path = request.m_strUrl.substr(prefix.size());
        // A request with a form body is posted with the form content type, and one without a body
        // is fetched with GET, the same way the plan would send it.
        const auto answer = request.m_strPostData.empty()
            ? client.Get(path)
            : client.Post(path, request.m_strPostData, "application/x-www-form-urlencoded");
        ASSERT_TRUE(answer) << Name(site);
        EXPECT_NE(answer->status, 404) << Name(site) << ": the simulated site has no page at " << path;
        // Anything below 500 passes, including redirects and 4xx refusals other than 404, as the
        // note above the test allows.
        EXPECT_LT(answer->status, 500) << Name(site) << " " << path;
    }
    simulator.Stop();
    // The defaults are restored so that later tests do not see hosts pointing at a simulator that
    // has been stopped.
    Settings::Instance().ResetToDefaults();
}

TEST(SiteRegistry, EveryAirlineHasABadgeAndEverySiteAFixtureFolder)
{
    const fs::path images = fs::path(FAREWISE_BIN_DIR) / "data" / "css" / "images";
    // The fixtures folder is reached from the test-data directory through "..", with one subfolder
    // per site slug.
    const fs::path fixtures = fs::path(FAREWISE_TEST_DATA_DIR) / ".." / "parsers" / "fixtures";
    for (const SiteInfo& site : SiteRegistry()) {
        if (!site.IsAgent()) {
            EXPECT_TRUE(fs::is_regular_file(images / Utf8FromGbk(site.m_szBadge)))
                << Name(site) << ": no badge " << Utf8FromGbk(site.m_szBadge) << " (resources/tools/make_logos.py)";
        }
        const fs::path folder = fixtures / site.m_szSlug;
        // A folder that is missing or has no matching files leaves the count at 0, and that fails
        // below for the site.
        int expected = 0;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                const std::string suffix = ".expected.json";
                // Only names longer than the suffix that end in ".expected.json" count, so a file
                // named just ".expected.json" is not a fixture.
                expected += name.size() > suffix.size()
                    && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
            }
        EXPECT_GT(expected, 0) << Name(site) << ": no saved page with its expected offers in " << folder;
    }
}

// What the simulated agents print for an airline must bring the result page
// back to that airline and its badge; an airline without a site must not be
// taken for one.
TEST(SiteRegistry, EveryShortNameAnAgentPrintsMapsBackToItsAirline)
{
    // The company names come from both the timetable and every airline row, so airlines that have
    // no site are checked as well as those that do.
    TimetableList timetable;
    LoadTimetable(timetable);
    std::set<std::string> companies;
    for (const CAirlineStaticInfo& row : timetable)
        companies.insert(row.m_strCompany);
    for (const SiteInfo& site : SiteRegistry())
        if (!site.IsAgent())
            companies.insert(site.m_szKey);
    // This guards against a timetable that failed to load or came back nearly empty, which would
    // make the loop prove nothing.
    ASSERT_GT(companies.size(), 14u);
    for (const std::string& company : companies) {
        // AgentAirlineName is the name an agent's page prints for the company, and reading that
        // name back has to lead to the same registry row.
        const std::string printed = AgentAirlineName(company);
        const SiteInfo* site = FindSite(company);
        const SiteInfo* found = FindAirlineByShortName(printed);
        if (site != nullptr) {
            EXPECT_EQ(found, site) << Utf8FromGbk(company) << " printed as " << Utf8FromGbk(printed);
        } else {
            EXPECT_EQ(found, nullptr) << Utf8FromGbk(company) << " printed as " << Utf8FromGbk(printed)
                                      << " is taken for " << (found ? Utf8FromGbk(found->m_szKey) : std::string());
        }
    }
}

// Every flight of the timetable is its own airline's by its designator: the
// flights of an airline with a site find that site, the others none.
TEST(SiteRegistry, EveryTimetableFlightFindsItsAirlineByDesignator)
{
    TimetableList timetable;
    LoadTimetable(timetable);
    // The same guard as above: a timetable with fewer than 1000 flights is taken as one that did
    // not load.
    ASSERT_GT(timetable.GetCount(), 1000);
    // Only the first wrong flight of each company is reported, so one bad designator does not
    // produce thousands of failures.
    std::set<std::string> reported;
    for (const CAirlineStaticInfo& row : timetable) {
        const SiteInfo* site = FindSite(row.m_strCompany);
        const SiteInfo* found = FindAirlineByFlightNo(row.m_strFlightNo);
        // The expected match is the company's row only when that row is an airline; an agent row
        // or no row at all means no airline should be found.
        if (found != (site && !site->IsAgent() ? site : nullptr) && reported.insert(row.m_strCompany).second)
            ADD_FAILURE() << row.m_strFlightNo << " of " << Utf8FromGbk(row.m_strCompany) << " found "
                          << (found ? Name(*found) : std::string("no airline"));
    }
}
