// SPDX-License-Identifier: GPL-3.0-or-later
// Writes data/js/words.js for the window page from the program's outcome
// words (records/outcome_words.def), so the chips, their tooltips and the
// month grid say what the command line says, in the same words.
//   make_words OUTPUT
#include "js_string.h"
#include "platform/gbk.h"
#include "records/site_outcome.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The trailing return maps any value outside the four enumerators to "none".
const char* ArgumentName(ReasonArgument argument)
{
    switch (argument) {
    case ReasonArgument::None:
        return "none";
    case ReasonArgument::Number:
        return "number";
    case ReasonArgument::Text:
        return "text";
    case ReasonArgument::Detail:
        return "detail";
    }
    return "none";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_words OUTPUT\n");
        return 2;
    }
    std::string states;
    // This list fixes the key order of the generated states object.
    for (SiteState state : { SiteState::NotAsked, SiteState::Pending, SiteState::Offers, SiteState::None,
             SiteState::TimedOut, SiteState::Failed, SiteState::Stopped, SiteState::Blocked }) {
        // The offers stand as "%s", as in the table.
        std::string words = SiteStateWords(state, -1);
        // With -1 as the count, the words show "-1" where the offers go. Only the first "-1"
        // becomes "%s", and words without one are written unchanged.
        const size_t count = words.find("-1");
        if (count != std::string::npos)
            words.replace(count, 2, "%s");
        states += std::string(states.empty() ? "" : ",\n    ") + JsString(SiteStateName(state)) + ": "
            + JsString(Utf8FromGbk(words));
    }
    std::string reasons;
    for (const ReasonInfo& row : OutcomeReasons()) {
        // The None row is skipped. Codes and details are written as they stand and only the words
        // are converted from GBK, keeping OutcomeReasons order, which is the order a detail is
        // matched.
        if (row.m_nReason == OutcomeReason::None)
            continue;
        reasons += std::string(reasons.empty() ? "" : ",\n    ") + "{ code: " + JsString(row.m_szCode)
            + ", argument: " + JsString(ArgumentName(row.m_nArgument)) + ", detail: " + JsString(row.m_szDetail)
            + ", words: " + JsString(Utf8FromGbk(row.m_szWords)) + " }";
    }
    // The file is opened only after every string is built; a failed write after closing returns 1.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Generated from the program's outcome words at build time.\n"
           "// Each state's words (\"%s\": the offers) and each reason of a failed or blocked\n"
           "// site, in the order a detail is matched: its code, what \"%s\" stands for, the\n"
           "// English detail and the words.\n"
           "window.FAREWISE_WORDS = {\n  states: {\n    "
        << states << "\n  },\n  reasons: [\n    " << reasons
        << "\n  ],\n  blockedAdvice: " << JsString(Utf8FromGbk(kBlockedAdvice)) << "\n};\n";
    out.close();
    return out ? 0 : 1;
}
