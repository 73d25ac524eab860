// SPDX-License-Identifier: GPL-3.0-or-later
// Time in which the program did not run: the machine slept, the process was
// stopped, or its thread could not get the processor. A site cannot have
// answered late in such time, so its time-out must not run through it.
#pragma once
#include <cstdint>

// One look at the two clocks the kernel keeps since boot: the monotonic one
// stands still while the machine sleeps, the boot-time one runs on.
struct ClockReading {
    int64_t nMonotonicMs = 0;
    int64_t nBootMs = 0;
};

// The kernel's two clocks now.
ClockReading ReadKernelClocks();

// The part of the span from `before` to `after` in which the program did not
// run, when a beat was due `dueMs` after `before` and came at `after`: the
// sleep (the boot-time clock gained on the monotonic one) plus the beat's
// lateness on the monotonic clock beyond `slackMs` (ordinary timer jitter).
// It grows smoothly while a beat is overdue, so running time never steps back.
int64_t PausedMs(const ClockReading& before, const ClockReading& after, int64_t dueMs, int64_t slackMs);

// Running time from the beats of a timer due every `beatMs`: the boot-time
// clock less every pause, the one under way included.
class CPauseLedger {
public:
    CPauseLedger(const ClockReading& start, int64_t beatMs, int64_t slackMs);
    // A beat of the timer came at `now`.
    void Beat(const ClockReading& now);
    // Pauses since the start up to `now`, counting the time since the last
    // beat as a pause once that beat is late.
    int64_t PausedMs(const ClockReading& now) const;
    // Milliseconds the program ran since the start.
    int64_t RunningMs(const ClockReading& now) const;

private:
    ClockReading m_start;
    ClockReading m_lastBeat;
    int64_t m_nBeatMs;
    int64_t m_nSlackMs;
    int64_t m_nPausedMs = 0;
};
