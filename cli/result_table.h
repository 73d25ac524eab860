// SPDX-License-Identifier: GPL-3.0-or-later
// Tables for a person (`--format table`): a header line, aligned columns that
// count a Chinese character as two, and the window's Chinese words.
#pragma once
#include "presentation/round_trips.h"
#include "records/records.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

// Terminal columns of UTF-8 text: CJK characters take two.
size_t DisplayColumns(const std::string& utf8);
// The longest start of the text that fits in `columns` (whole characters).
std::string FitColumns(const std::string& utf8, size_t columns);

// UTF-8 cells; the columns named in `rightAligned` (numbers) are aligned right.
void PrintAlignedTable(std::ostream& out, const std::vector<std::string>& header,
    const std::vector<std::vector<std::string>>& rows, const std::vector<size_t>& rightAligned = {});

// How a site ended, in the words of the window's chips (UTF-8): "无航班",
// "超时", "失败：连接被重置", and for a blocked site what to do about it.
std::string OutcomeWordsUtf8(const CSiteOutcome& outcome);

// The pairs a table of a search with a return date shows after its return leg.
struct CRoundTripTable {
    const CFarewiseInfo* pReturn = nullptr; // the record the pairs follow
    std::vector<CRoundTrip> pairs;
};
inline constexpr size_t kTablePairs = 5;

// The search records of `search --format table`, and the round trips' pairs
// after the return leg when there are any to show.
void PrintSearchTable(
    std::ostream& out, const std::vector<CFarewiseInfo>& records, const CRoundTripTable* roundTrips = nullptr);
// The pairs section alone: a heading and two rows per pair, outbound then return.
void PrintRoundTrips(std::ostream& out, const std::vector<CRoundTrip>& pairs);

} // namespace cli
