// SPDX-License-Identifier: GPL-3.0-or-later
#include "pause_rule.h"

#include <algorithm>
#include <ctime>

ClockReading ReadKernelClocks()
{
    auto ms = [](clockid_t id) {
        timespec t {};
        clock_gettime(id, &t);
        // Rounds down to whole milliseconds: 5 s plus 999,999,999 ns gives 5999.
        return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
    };
    return { ms(CLOCK_MONOTONIC), ms(CLOCK_BOOTTIME) };
}

int64_t PausedMs(const ClockReading& before, const ClockReading& after, int64_t dueMs, int64_t slackMs)
{
    const int64_t ran = after.nMonotonicMs - before.nMonotonicMs;
    // The sleep is what the boot-time clock gained beyond the monotonic one. Before (1000, 1000)
    // and after (3000, 63000) give ran 2000 and slept 62000 − 2000 = 60000; both terms are floored
    // at 0.
    const int64_t slept = std::max<int64_t>(0, (after.nBootMs - before.nBootMs) - std::max<int64_t>(0, ran));
    // The same span with dueMs 1000 and slackMs 50 adds a lateness of 2000 − 1000 − 50 = 950, for
    // 60950 in all.
    return slept + std::max<int64_t>(0, ran - dueMs - slackMs);
}

CPauseLedger::CPauseLedger(const ClockReading& start, int64_t beatMs, int64_t slackMs)
    : m_start(start)
    , m_lastBeat(start)
    , m_nBeatMs(beatMs)
    , m_nSlackMs(slackMs)
{
}

void CPauseLedger::Beat(const ClockReading& now)
{
    m_nPausedMs += ::PausedMs(m_lastBeat, now, m_nBeatMs, m_nSlackMs);
    m_lastBeat = now;
}

int64_t CPauseLedger::PausedMs(const ClockReading& now) const
{
    // Adds the span since the last beat without storing it, so the result grows between beats
    // while the stored total changes only in Beat.
    return m_nPausedMs + ::PausedMs(m_lastBeat, now, m_nBeatMs, m_nSlackMs);
}

int64_t CPauseLedger::RunningMs(const ClockReading& now) const
{
    // Floored at 0, so a pause estimate larger than the boot-time span never yields a negative
    // running time.
    return std::max<int64_t>(0, (now.nBootMs - m_start.nBootMs) - PausedMs(now));
}
