// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed parts of the three result pages, compiled into the program. Like all
// program text they are GBK; the page writer converts them to UTF-8.
#pragma once
#include <string>
#include <string_view>

namespace pages {

// Head of the airline page; the timetable page uses it with its own style
// sheet and script (TimetablePageHead).
extern const std::string_view kAirlineHead; // 105
extern const std::string_view kPageTail; // 106, airline and timetable pages
extern const std::string_view kAirlineEmpty; // 107, fourteen blank rows
extern const std::string_view kDataTableStart; // 108, the hidden "datainfo" table
extern const std::string_view kAgentHead; // 112
extern const std::string_view kAgentEmpty; // 115, twenty-four blank rows

// The per-flight comparison page: its head up to the body, and its end.
extern const std::string_view kCompareHead;
extern const std::string_view kCompareTail;

extern const std::string_view kAirlineHeader;
extern const std::string_view kAgentHeader;
extern const std::string_view kTimetableHeader;

// 105 with the timetable's style sheet and script in place of the airline's.
std::string TimetablePageHead();
// 114 with the two agents' booking links in its slots (either may be empty).
std::string AgentPageTail(std::string_view ctripLink, std::string_view elongLink);

} // namespace pages
