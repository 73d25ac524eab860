// SPDX-License-Identifier: GPL-3.0-or-later
#include "resource_filter.h"

#include "platform/text_ops.h"

bool ResourceFilter::IsBlocked(std::string_view address, std::string_view homeSiteName)
{
    // An address naming the home site is never blocked, whatever it loads.
    if (!homeSiteName.empty() && txt::Find(address, homeSiteName) >= 0)
        return false;
    static const char* const kBlocked[] = { ".swf", ".jpg", ".png", ".gif", ".css", "calendar.js", "calendar-setup.js",
        "b2c_city_select.js", "dojo.js" };
    for (const char* part : kBlocked)
        if (txt::Find(address, part) > 0)
            return true;
    return false;
}
