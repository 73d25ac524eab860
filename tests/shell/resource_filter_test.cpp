// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/resource_filter.h"

#include <gtest/gtest.h>

TEST(UrlFilter, AddressRules)
{
    const char home[] = "127.0.0.1:18900";
    struct Case {
        const char* address;
        bool blocked;
    };
    const Case cases[] = {
        { "http://a.example/img/logo.gif", true }, { "http://a.example/img/logo.GIF", false }, // case-sensitive
        { "http://a.example/page.asp?style=a.css", true }, // anywhere after the first character
        { "http://127.0.0.1:18900/images/x.jpg", false }, // the home site is never filtered
        { "http://a.example/js/dojo.js", true }, { "http://a.example/js/calendar-setup.js", true },
        { "http://a.example/js/app.js", false }, { "http://a.example/flights?d=PEK", false },
        { ".css", false }, // only after the first character
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResourceFilter::IsBlocked(c.address, home), c.blocked) << c.address;
}
