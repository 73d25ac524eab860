// SPDX-License-Identifier: GPL-3.0-or-later
// The agent page of a search: the travel agents' offers, one row each, with
// the agents' tabs and booking links.
#pragma once
#include "records/city_table.h"
#include "records/records.h"
#include "records/timetable.h"

// Rebuilds the agent page (m_strAgentFile) and updates m_strAgentMinPrice.
// False when a table is missing (null) or the page could not be written
// (page_writer.h reports why).
bool RenderAgentPage(const CityList* cities, const TimetableList* timetable, CFarewiseInfo& search);
