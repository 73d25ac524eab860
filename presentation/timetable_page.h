// SPDX-License-Identifier: GPL-3.0-or-later
// The offline timetable query: its checks and the timetable page.
#pragma once
#include "records/timetable.h"

#include <string>
#include <string_view>

struct TimetableQuery {
    std::string m_strDepCity;
    std::string m_strArrCity;
    // "0" both cities, "1" departure only, "2" arrival only, anything else every row.
    std::string m_strMode;
};

// Splits "DEPARTURE,ARRIVAL,MODE" (the window's "StaticInputInfo") and checks it.
// Returns "" when the query may run, else the message the window shows (GBK).
std::string CheckTimetableQuery(std::string_view text, TimetableQuery& query);

// The program's own timetable page: ResultDir()/ticketstatic.html.
std::string TimetablePagePath();

// Writes the matching rows of the timetable as the timetable page at `path`.
// False when the page cannot be opened or writing failed (reported as a
// warning). `rowsShown` receives the number of rows on the page.
bool RenderTimetablePage(
    const TimetableList& timetable, const TimetableQuery& query, const std::string& path, int* rowsShown = nullptr);
