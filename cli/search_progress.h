// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a search on stderr. On a terminal: one status line
// rewritten in place (answered/total, percent, lowest so far, a site still
// asked). Into a pipe or a file: one line per answer, for logs.
#pragma once
#include "shell/qt/engine_noise_filter.h"
#include "shell/qt/headless_search.h"

#include <chrono>
#include <string>

namespace cli {

struct ProgressState {
    int nAnswered = 0;
    int nTotal = 0;
    long nLowest = 0; // 0: no price yet
    std::string strWaiting; // a site still asked (UTF-8), empty when none
    int nWaiting = 0; // how many are still asked
    long nSeconds = 0; // since the requests were handed out
};

// The status line's text (UTF-8), cut to `columns` so it never wraps.
std::string StatusLineText(const ProgressState& state, size_t columns);

class CSearchProgress {
public:
    // `terminal`: stderr was a terminal before the filter took it over.
    CSearchProgress(bool terminal, CEngineNoiseFilter* filter, std::string indent = "");
    // Sets the options' progress callbacks.
    void Attach(HeadlessSearchOptions& options);
    // Leaves the last status line standing.
    void Finish();

private:
    void SiteFinished(const CFarewiseInfo& record);
    void Draw();

    bool m_bTerminal;
    CEngineNoiseFilter* m_pFilter;
    std::string m_strIndent;
    ProgressState m_state;
    std::chrono::steady_clock::time_point m_start;
};

// True when fd 2 is a terminal (to ask before a filter takes it over).
bool StderrIsTerminal();

} // namespace cli
