// SPDX-License-Identifier: GPL-3.0-or-later
// Telling the traveller of a new low: one interface, a JSON line for scripts
// here and the desktop notification beside the Qt code.
#pragma once
#include "watch_rules.h"

#include <ostream>
#include <string>
#include <vector>

class IWatchNotifier {
public:
    virtual ~IWatchNotifier() = default;
    virtual void Notify(const CWatchAlert& alert) = 0;
};

// {"id", "date", "depCode", "arrCode", "price", "previous", "flightNo", "site",
// "reason"} in UTF-8, one line each, flushed at once so a script reading the
// pipe sees each low as it is found.
class CJsonLineNotifier final : public IWatchNotifier {
public:
    explicit CJsonLineNotifier(std::ostream& out)
        : m_out(out)
    {
    }
    void Notify(const CWatchAlert& alert) override;

private:
    std::ostream& m_out;
};

// Hands each alert to every notifier in turn.
class CWatchNotifiers final : public IWatchNotifier {
public:
    void Add(IWatchNotifier* notifier) { m_list.push_back(notifier); }
    void Notify(const CWatchAlert& alert) override;

private:
    std::vector<IWatchNotifier*> m_list;
};

std::string WatchAlertJsonLine(const CWatchAlert& alert);
// The desktop notification's title (route and the day of the low) and text
// (price, flight and site; of a range, the day among its days), GBK.
std::string WatchAlertTitle(const CWatchAlert& alert);
std::string WatchAlertText(const CWatchAlert& alert);
