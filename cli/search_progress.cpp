// SPDX-License-Identifier: GPL-3.0-or-later
#include "search_progress.h"

#include "cli_common.h"
#include "records/price_rule.h"
#include "result_table.h"
#include "shell/qt/engine_noise_filter.h"

#include <algorithm>
#include <iostream>
#include <sys/ioctl.h>
#include <unistd.h>

namespace cli {

namespace {

// Asked while fd 2 is still the terminal: the filter turns it into a pipe.
size_t g_nColumns = 80;

} // namespace

// Also records the terminal's width for later status lines when the ioctl reports one; otherwise
// 80 stays. It must run before the filter replaces fd 2, or isatty fails.
bool StderrIsTerminal()
{
    if (isatty(STDERR_FILENO) != 1)
        return false;
    winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        g_nColumns = size.ws_col;
    return true;
}

std::string StatusLineText(const ProgressState& s, size_t columns)
{
    // Integer division rounds down, so 7 of 9 shows 77%. A total of zero shows 0% instead of
    // dividing by zero.
    const int percent = s.nTotal > 0 ? s.nAnswered * 100 / s.nTotal : 0;
    std::string text = u8"已答 " + std::to_string(s.nAnswered) + "/" + std::to_string(s.nTotal) + "  "
        + std::to_string(percent) + "%";
    text += s.nLowest > 0 ? u8"  最低 ¥" + std::to_string(s.nLowest) : std::string(u8"  最低 —");
    if (!s.strWaiting.empty()) {
        text += u8"  等待 " + s.strWaiting;
        // The count of waiting sites is added only when more than one site is still waiting.
        if (s.nWaiting > 1)
            text += u8" 等 " + std::to_string(s.nWaiting) + u8" 个网站";
    }
    text += u8"  " + std::to_string(s.nSeconds) + u8" 秒";
    // One column spare: a line that fills the terminal wraps on some terminals.
    return FitColumns(text, columns > 1 ? columns - 1 : columns);
}

// Terminal mode also needs a filter to draw on; without one, progress falls back to one line per
// message.
CSearchProgress::CSearchProgress(bool terminal, CEngineNoiseFilter* filter, std::string indent)
    : m_bTerminal(terminal && filter != nullptr)
    , m_pFilter(filter)
    , m_strIndent(std::move(indent))
    , m_start(std::chrono::steady_clock::now())
{
}

void CSearchProgress::Attach(HeadlessSearchOptions& options)
{
    const std::string indent = m_strIndent;
    // In pipe or file mode, progress messages and the start line go to stderr and are flushed by
    // endl, with the indent captured by value; the per-site callback is left unset.
    if (!m_bTerminal) {
        options.onProgress = [indent](const std::string& line) { std::cerr << indent << ToUtf8(line) << std::endl; };
        options.onStarted = [indent](int requests) {
            std::cerr << indent << u8"开始搜索：共 " << requests << u8" 个请求" << std::endl;
        };
        return;
    }
    // These callbacks capture this, so the object must outlive the search. Starting resets the
    // state and the clock, so seconds count from the moment the requests are handed out.
    options.onStarted = [this](int requests) {
        m_state = ProgressState();
        m_state.nTotal = requests;
        m_start = std::chrono::steady_clock::now();
        Draw();
    };
    options.onSiteFinished = [this](const CFarewiseInfo& record, const std::string&, const CSiteOutcome& outcome) {
        // Sites that were stopped do not count as answered.
        if (outcome.m_nState != SiteState::Stopped)
            ++m_state.nAnswered;
        SiteFinished(record);
    };
}

void CSearchProgress::SiteFinished(const CFarewiseInfo& record)
{
    // The lowest price is taken over the record's minimum and agent minimum prices; unreadable or
    // zero prices are ignored.
    for (const std::string& price : { record.m_strMinPrice, record.m_strAgentMinPrice }) {
        const long value = PriceValue(price).value_or(0);
        if (value > 0 && (m_state.nLowest == 0 || value < m_state.nLowest))
            m_state.nLowest = value;
    }
    // The sites of this record still asked; the first, in the record's order, has waited longest
    // among those handed out together.
    m_state.strWaiting.clear();
    m_state.nWaiting = 0;
    for (size_t i = 0; i < record.m_siteOutcome.size() && i < record.m_strSiteName.size(); ++i) {
        if (record.m_siteOutcome[i].m_nState != SiteState::Pending)
            continue;
        if (m_state.nWaiting++ == 0)
            m_state.strWaiting = ToUtf8(record.m_strSiteName[i]);
    }
    Draw();
}

void CSearchProgress::Draw()
{
    m_state.nSeconds = static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - m_start).count());
    // The width left after the indent is used; the min keeps it at zero instead of wrapping when
    // the indent is wider than the terminal.
    m_pFilter->ShowStatus(m_strIndent + StatusLineText(m_state, g_nColumns - std::min(g_nColumns, m_strIndent.size())));
}

void CSearchProgress::Finish()
{
    // In pipe or file mode no status line was ever drawn, so there is nothing to end.
    if (m_bTerminal)
        m_pFilter->EndStatus();
}

} // namespace cli
