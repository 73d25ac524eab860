// SPDX-License-Identifier: GPL-3.0-or-later
// A watch as scripts and the window page read it (UTF-8 JSON).
#pragma once
#include "shell_interfaces.h"
#include "watch_run.h"

#include <nlohmann/json.hpp>

// {"id", "depCity", "arrCity", "depCode", "arrCode", "date", "returnDate",
// "sites", "below", "createdAt", "lastRun", "expired", "nextRun", "lowest"
// (with the "date" of the low), "dateFrom", "dateTo", "flight", "departAfter",
// "departBefore"}.
nlohmann::json WatchJson(const CWatchInfo& watch, const CWatchRunner& runner, const IClock& clock);
