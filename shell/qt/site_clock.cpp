// SPDX-License-Identifier: GPL-3.0-or-later
#include "site_clock.h"

CSiteClock::CSiteClock(QObject* parent)
    : QObject(parent)
{
    m_beat.setTimerType(Qt::PreciseTimer);
    m_beat.setInterval(kBeatMs);
    connect(&m_beat, &QTimer::timeout, this, &CSiteClock::Beat);
    m_sinceBeat.start();
    m_beat.start();
}

namespace {

int64_t Stall(int64_t sinceBeatMs)
{
    const int64_t late = sinceBeatMs - CSiteClock::kBeatMs;
    return late > CSiteClock::kSlackMs ? late : 0;
}

} // namespace

void CSiteClock::Beat() { m_nStalledMs += Stall(m_sinceBeat.restart()); }

int64_t CSiteClock::StalledMs() const { return m_nStalledMs + Stall(m_sinceBeat.elapsed()); }

int64_t CSiteClock::Now() const { return (m_wall.NowMs() - StalledMs()) / 1000; }
