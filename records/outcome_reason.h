// SPDX-License-Identifier: GPL-3.0-or-later
// Why a site failed or was blocked, as a code with its argument (an HTTP
// status, a count, a size, the reason behind it), beside the English detail
// that scripts read. The rows are in outcome_words.def.
#pragma once
#include <string>
#include <vector>

enum class OutcomeReason {
#define REASON(name, code, argument, detail, words) name,
#define STATE(name, words)
#include "outcome_words.def"
#undef REASON
#undef STATE
};

// What "%s" of a reason's detail and words stands for.
enum class ReasonArgument {
    None,
    Number,
    Text,
    // The detail of the reason behind this one; it may be left out.
    Detail,
};

struct ReasonInfo {
    OutcomeReason m_nReason;
    const char* m_szCode; // "http_status"
    ReasonArgument m_nArgument;
    const char* m_szDetail; // "HTTP %s"
    const char* m_szWords; // GBK
};

// Every row of the table, in its order (OutcomeReason::None first).
const std::vector<ReasonInfo>& OutcomeReasons();
const ReasonInfo& ReasonInfoOf(OutcomeReason reason);

struct COutcomeReason {
    OutcomeReason m_nCode = OutcomeReason::None;
    // The HTTP status, the count, the size, the reason behind it; "" for none.
    std::string m_strArg;

    COutcomeReason() = default;
    COutcomeReason(OutcomeReason code, std::string arg = {})
        : m_nCode(code)
        , m_strArg(std::move(arg))
    {
    }
    bool Empty() const { return m_nCode == OutcomeReason::None; }
    // The English detail: "HTTP 500", "neutral page unavailable: connection reset".
    std::string Detail() const;
    // The stable code: "http_status"; "" for none.
    const char* Code() const { return ReasonInfoOf(m_nCode).m_szCode; }
    // What a person reads (GBK): "网站出错（HTTP 500）".
    std::string Words() const;
    // The reason a detail was made from, for outcomes stored with their
    // detail alone; a text no row makes is Other, "" is None.
    static COutcomeReason FromDetail(const std::string& detail);

    bool operator==(const COutcomeReason& other) const
    {
        return m_nCode == other.m_nCode && m_strArg == other.m_strArg;
    }
    bool operator!=(const COutcomeReason& other) const { return !(*this == other); }
};
