// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/search_settings.h"

#include "platform/settings.h"

#include <gtest/gtest.h>

// Each value is stored as a raw string in search.workers. The test then checks two things: whether
// the check accepts it, and which worker count results. Every refused value yields 7, not the last
// accepted value.
TEST(SearchSettings, WorkerCountFromOneToSixteen)
{
    struct Case {
        const char* value;
        bool usable;
        int workers;
    };
    // The bounds 1 and 16 are accepted and 0 and 17 are refused. Empty, signed, trailing-letter,
    // leading-space and very large strings are refused whole, never partly read.
    const Case cases[]
        = { { "1", true, 1 }, { "7", true, 7 }, { "16", true, 16 }, { "0", false, 7 }, { "17", false, 7 },
              { "", false, 7 }, { "-1", false, 7 }, { "7x", false, 7 }, { " 7", false, 7 }, { "99999", false, 7 } };
    for (const Case& c : cases) {
        EXPECT_TRUE(Settings::Instance().Set("search.workers", c.value));
        const auto problem = CheckSearchSettings();
        // An empty problem means the value was accepted, so its negation must match usable.
        EXPECT_EQ(!problem, c.usable) << c.value;
        EXPECT_EQ(SearchWorkerCount(), c.workers) << c.value;
        if (problem) {
            EXPECT_EQ(DescribeProblem(*problem),
                std::string("the setting search.workers=") + c.value
                    + " is refused: it must be a whole number from 1 to 16");
            // The second description is only searched for its fallback phrase, not compared in
            // full.
            EXPECT_NE(DescribeProblemGbk(*problem).find("默认值 7"), std::string::npos);
        }
    }
    // Settings is one process-wide instance, so later tests would otherwise inherit this value.
    Settings::Instance().ResetToDefaults();
}

TEST(SearchSettings, MonthSitesAndCap)
{
    Settings::Instance().ResetToDefaults();
    EXPECT_FALSE(CheckSearchSettings());
    EXPECT_EQ(MonthSites(), "携程&艺龙&");
    EXPECT_EQ(MonthPerSite(), 3);
    // Settings files are UTF-8: the sites are read as such.
    EXPECT_TRUE(Settings::Instance().Set("month.sites", u8"艺龙&春秋航空"));
    // The stored list comes back with a trailing "&" separator added.
    EXPECT_EQ(MonthSites(), "艺龙&春秋航空&");
    // A list naming a site that is not accepted, an empty list and a list of separators alone are
    // each reported under month.sites. The default list is then used.
    for (const char* bad : { u8"携程&国航", "", "&&" }) {
        EXPECT_TRUE(Settings::Instance().Set("month.sites", bad));
        ASSERT_TRUE(CheckSearchSettings()) << bad;
        EXPECT_EQ(CheckSearchSettings()->strKey, "month.sites");
        EXPECT_EQ(MonthSites(), "携程&艺龙&");
    }
    Settings::Instance().ResetToDefaults();
    // A per-site cap of zero is refused, and 3 is used instead.
    EXPECT_TRUE(Settings::Instance().Set("month.per_site", "0"));
    ASSERT_TRUE(CheckSearchSettings());
    EXPECT_EQ(CheckSearchSettings()->strKey, "month.per_site");
    EXPECT_EQ(MonthPerSite(), 3);
    Settings::Instance().ResetToDefaults();
}
