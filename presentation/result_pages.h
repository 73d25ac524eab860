// SPDX-License-Identifier: GPL-3.0-or-later
// The three result pages of a search, rewritten together after every site's
// answer: the airline page, the agent page and the per-flight comparison page.
// Callers that write the pages of a search include this header alone.
#pragma once
#include "agent_page.h"
#include "airline_page.h"
#include "compare_page.h"
#include "offer_cells.h"
#include "page_writer.h"

// The airline page; when it was written, the agent page and the comparison
// page. A page that cannot be written is reported (page_writer.h): the
// airline page's failure stops the other two, whose disk is the same.
void RenderResultPages(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search);
