// SPDX-License-Identifier: GPL-3.0-or-later
// Which end of a page load belongs to the load a worker asked for. The engine
// reports the end of a load the worker stopped (a time-out, a stop, a retry)
// only after the worker's next navigation was asked for, though before that
// navigation's start: such a late end would otherwise end, fail or fill the
// worker's next request. An end counts only when a load has started since the
// last navigation or stop, or when it is the end of the very address asked
// for: the engine reports no start for a navigation asked for while the page
// was still loading, and would otherwise leave that request to its time-out.
#pragma once
#include <cstdint>

class CLoadGate {
public:
    // A navigation was asked for or the page was stopped: every load before it is given up.
    void Reset()
    {
        ++m_nLoad;
        m_bStarted = false;
    }
    // The engine started a load (the one asked for, or the page's own next page).
    void Started() { m_bStarted = true; }
    // The load an end belongs to; 0 for the end of a load given up.
    // `ofAddressAskedFor`: the end is of the address the last navigation asked for.
    uint64_t Ended(bool ofAddressAskedFor = false) const { return m_bStarted || ofAddressAskedFor ? m_nLoad : 0; }
    // The load asked for last, started or not.
    uint64_t Current() const { return m_nLoad; }
    // Whether what was read of the load `load` still belongs to the current one.
    bool IsCurrent(uint64_t load) const { return load != 0 && load == m_nLoad; }

private:
    uint64_t m_nLoad = 0;
    bool m_bStarted = false;
};
