// SPDX-License-Identifier: GPL-3.0-or-later
#include "site_clock.h"

CSiteClock::CSiteClock(QObject* parent, const IClock* calendar, std::function<ClockReading()> read)
    : QObject(parent)
    , m_pCalendar(calendar ? calendar : &m_system)
    , m_fnRead(read ? std::move(read) : &ReadKernelClocks)
    , m_nStartMs(m_pCalendar->NowMs())
    , m_ledger(m_fnRead(), kBeatMs, kSlackMs)
{
    // A precise timer keeps ordinary lateness small, so only a beat later than kSlackMs is counted
    // as a pause.
    m_beat.setTimerType(Qt::PreciseTimer);
    m_beat.setInterval(kBeatMs);
    connect(&m_beat, &QTimer::timeout, this, &CSiteClock::Beat);
    m_beat.start();
}

void CSiteClock::Beat() { m_ledger.Beat(m_fnRead()); }

// The clocks are read afresh, so a pause that is still under way is counted too.
int64_t CSiteClock::StalledMs() const { return m_ledger.PausedMs(m_fnRead()); }

// Start plus running time, in whole seconds: a start of 1,000,000,000,000 ms and 90,500 ms of
// running time give 1,000,000,090.
int64_t CSiteClock::Now() const { return (m_nStartMs + m_ledger.RunningMs(m_fnRead())) / 1000; }
