// SPDX-License-Identifier: GPL-3.0-or-later
// The clock the site time-outs run on: time in which the program ran. A beat
// that comes far later than it was due (the thread was too busy to take a
// site's answer, or the process was stopped) and a jump of the boot-time clock
// against the monotonic one (the machine slept) are left out, so a site that
// answered meanwhile has not timed out and a request under way keeps the time
// it had left. The window, the command line's searches and the watch runs all
// run their workers on one of these.
#pragma once
#include "platform/pause_rule.h"
#include "shell/shell_interfaces.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class CSiteClock final : public QObject, public IClock {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSiteClock)
public:
    static constexpr int kBeatMs = 250;
    // Lateness of a beat up to this counts as ordinary timer jitter.
    static constexpr int kSlackMs = 250;

    // `calendar` gives the date, the wall clock and the start (none: the
    // system's); `read` the kernel's clocks (none: the real ones).
    explicit CSiteClock(
        QObject* parent = nullptr, const IClock* calendar = nullptr, std::function<ClockReading()> read = nullptr);

    // Seconds since 1970 as if the program had run all along: what a time-out measures.
    int64_t Now() const override;
    // The wall clock: how long a traveller waited for a site.
    int64_t NowMs() const override { return m_pCalendar->NowMs(); }
    std::string Today() const override { return m_pCalendar->Today(); }
    // Milliseconds left out so far, the pause under way included.
    int64_t StalledMs() const;
    // A beat, as the timer gives it (public for tests that drive the readings).
    void Beat();

private:
    SystemClock m_system;
    const IClock* m_pCalendar;
    std::function<ClockReading()> m_fnRead;
    int64_t m_nStartMs;
    CPauseLedger m_ledger;
    QTimer m_beat;
};
