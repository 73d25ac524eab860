// SPDX-License-Identifier: GPL-3.0-or-later
// The airline page of a search: the airlines' own offers, one row each.
#pragma once
#include "records/city_table.h"
#include "records/records.h"
#include "records/timetable.h"

// Rebuilds the airline page (m_strResultFile) from every offer of the search and
// updates m_strMinPrice. False when a table is missing (null) or the page could
// not be written (page_writer.h reports why).
bool RenderAirlinePage(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search);
