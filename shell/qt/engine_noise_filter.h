// SPDX-License-Identifier: GPL-3.0-or-later
// While a search runs, the browser engine and its helper processes write their
// start-up report to the same stderr as our progress lines and warnings. This
// takes stderr over for its lifetime and lets through every line but that
// report. A headless engine starts one unless its caller has one already (the
// command line keeps its own, to draw its status line through it).
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// A line of the engine's start-up report (its GL and init parameters, the
// sandbox notice, the runtime-folder warnings).
bool IsEngineNoise(std::string_view line);

class CEngineNoiseFilter {
public:
    CEngineNoiseFilter();
    ~CEngineNoiseFilter();
    CEngineNoiseFilter(const CEngineNoiseFilter&) = delete;
    CEngineNoiseFilter& operator=(const CEngineNoiseFilter&) = delete;
    // The filter that holds stderr now, if any: only one may.
    static CEngineNoiseFilter* Active();

    // A status line on a terminal, rewritten in place: the lines that pass
    // meanwhile are written above it, and it is drawn again below them.
    void ShowStatus(const std::string& text);
    // Leaves the last status on its own line and draws no more.
    void EndStatus();

private:
    void Write(std::string_view bytes);
    void Pump();
    void Pass(std::string_view line);

    int m_nSavedStderr = -1;
    int m_nReadEnd = -1;
    std::atomic<bool> m_bStop { false };
    std::thread m_pump;
    // Inside one of the engine's multi-line blocks (its "GL Type" block and its
    // "Init Parameters" block, each ending with a blank line).
    bool m_bInReport = false;
    std::mutex m_writeLock; // the pump and the status line share the terminal
    std::string m_strStatus;
    static std::atomic<CEngineNoiseFilter*> s_pActive;
};
