// SPDX-License-Identifier: GPL-3.0-or-later
// Offers printed as CSV rows by `search` and `history`.
#pragma once
#include "records/records.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// The header and one row per offer of every record (no byte-order mark).
void PrintRecordsCsv(std::ostream& out, const std::vector<CFarewiseInfo>& records);

} // namespace cli
