// SPDX-License-Identifier: GPL-3.0-or-later
#include "result_pages.h"

void RenderResultPages(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search)
{
    // Only the airline page's result matters here; failures of the other two pages are not
    // returned.
    if (RenderAirlinePage(cities, timetable, search)) {
        RenderAgentPage(cities, timetable, search);
        RenderComparePage(cities, search);
    }
}
