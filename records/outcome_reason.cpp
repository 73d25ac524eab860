// SPDX-License-Identifier: GPL-3.0-or-later
#include "outcome_reason.h"

#include <algorithm>

namespace {

// Marks where the single argument goes. Fill and FromDetail look only at its first occurrence.
const std::string kSlot = "%s";

bool AllDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The format with its argument; a reason behind it that is not known leaves
// the format's own words, without the separator before the slot.
std::string Fill(const std::string& format, const std::string& arg, const std::string& separator)
{
    // A format without "%s" comes back unchanged. "neutral page unavailable: %s" with the argument
    // "connection reset" gives the full text; with "" it drops ": " and the slot, giving "neutral
    // page unavailable".
    const size_t slot = format.find(kSlot);
    if (slot == std::string::npos)
        return format;
    if (arg.empty() && slot >= separator.size()
        && format.compare(slot - separator.size(), separator.size(), separator) == 0)
        return format.substr(0, slot - separator.size()) + format.substr(slot + kSlot.size());
    return format.substr(0, slot) + arg + format.substr(slot + kSlot.size());
}

} // namespace

// Expands each REASON line of outcome_words.def into a row, while STATE lines expand to nothing.
// The enum is made from the same lines in the same order, so an enum's value is its row's index.
const std::vector<ReasonInfo>& OutcomeReasons()
{
    static const std::vector<ReasonInfo> rows = {
#define REASON(name, code, argument, detail, words)                                                                    \
    { OutcomeReason::name, code, ReasonArgument::argument, detail, words },
#define STATE(name, words)
#include "outcome_words.def"
#undef REASON
#undef STATE
    };
    return rows;
}

const ReasonInfo& ReasonInfoOf(OutcomeReason reason)
{
    const auto& rows = OutcomeReasons();
    const size_t index = static_cast<size_t>(reason);
    // A value past the table falls back to the first row.
    return index < rows.size() ? rows[index] : rows.front();
}

std::string COutcomeReason::Detail() const
{
    const ReasonInfo& row = ReasonInfoOf(m_nCode);
    return Fill(row.m_szDetail, m_strArg, ": ");
}

std::string COutcomeReason::Words() const
{
    const ReasonInfo& row = ReasonInfoOf(m_nCode);
    // Here m_strArg holds the English detail of the reason behind this one. FromDetail turns it
    // back into a reason so the person-facing text nests that reason's own words; when it is empty
    // the slot and its "：" go.
    if (row.m_nArgument == ReasonArgument::Detail)
        return Fill(row.m_szWords, m_strArg.empty() ? std::string() : FromDetail(m_strArg).Words(), "：");
    return Fill(row.m_szWords, m_strArg, "：");
}

// Rows are tried in table order and the first that fits wins. None and Other are never made from
// text here.
COutcomeReason COutcomeReason::FromDetail(const std::string& detail)
{
    if (detail.empty())
        return {};
    for (const ReasonInfo& row : OutcomeReasons()) {
        if (row.m_nReason == OutcomeReason::None || row.m_nReason == OutcomeReason::Other)
            continue;
        const std::string format = row.m_szDetail;
        const size_t slot = format.find(kSlot);
        if (row.m_nArgument == ReasonArgument::None || slot == std::string::npos) {
            if (detail == format)
                return { row.m_nReason };
            continue;
        }
        const std::string prefix = format.substr(0, slot);
        const std::string suffix = format.substr(slot + kSlot.size());
        // A Detail-argument reason stored without the reason behind it matches its format with the
        // separator and slot removed.
        if (row.m_nArgument == ReasonArgument::Detail && detail == Fill(format, "", ": "))
            return { row.m_nReason };
        // Needs the prefix, the suffix and at least one byte between them, so an empty argument
        // never matches here.
        if (detail.size() <= prefix.size() + suffix.size() || detail.compare(0, prefix.size(), prefix) != 0
            || detail.compare(detail.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        std::string arg = detail.substr(prefix.size(), detail.size() - prefix.size() - suffix.size());
        // "HTTP abc" fails a Number row and goes on to later rows, ending as Other if nothing
        // fits.
        if (row.m_nArgument == ReasonArgument::Number && !AllDigits(arg))
            continue;
        return { row.m_nReason, std::move(arg) };
    }
    // The unmatched text is kept as Other's argument, so its detail still reads the same.
    return { OutcomeReason::Other, detail };
}
