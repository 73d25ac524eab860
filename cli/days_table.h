// SPDX-License-Identifier: GPL-3.0-or-later
// `search --days N --format table`: one line per date, for picking a day.
#pragma once
#include "records/records.h"

#include <iosfwd>
#include <vector>

namespace cli {

// A header line, then per record: date, weekday, lowest airline and agent
// prices, where the cheapest was found, "最低" on the cheapest date(s), and
// every site that did not answer with its outcome.
void PrintDaysTable(std::ostream& out, const std::vector<CFarewiseInfo>& records);

} // namespace cli
