// SPDX-License-Identifier: GPL-3.0-or-later
// The clock the window's site time-outs run on: wall time less the spells in
// which the window's own thread was too busy to take a site's answer. A site
// that answered while the window was laying out a page has not timed out.
#pragma once
#include "shell/shell_interfaces.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class CSiteClock final : public QObject, public IClock {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSiteClock)
public:
    static constexpr int kBeatMs = 250;
    // Lateness of a beat up to this counts as ordinary timer jitter.
    static constexpr int kSlackMs = 250;

    explicit CSiteClock(QObject* parent = nullptr);

    // Seconds the window was free to listen: what a time-out measures.
    int64_t Now() const override;
    // The wall clock: how long a traveller waited for a site.
    int64_t NowMs() const override { return m_wall.NowMs(); }
    std::string Today() const override { return m_wall.Today(); }
    // Milliseconds of stalls so far, the one under way included.
    int64_t StalledMs() const;

private:
    void Beat();

    SystemClock m_wall;
    QTimer m_beat;
    QElapsedTimer m_sinceBeat;
    int64_t m_nStalledMs = 0;
};
