// SPDX-License-Identifier: GPL-3.0-or-later
// What the watch subcommands share: the watches in the price history, opened
// with the history's clock.
#pragma once
#include "history/history_path.h"
#include "history/price_history.h"
#include "history/watches.h"
#include "shell/search_history.h"
#include "shell/watch_run.h"

#include <memory>
#include <string>

namespace cli {

class CWatchCommandContext {
public:
    // Opens the price history; throws when the watches cannot be read, or
    // (`write`) cannot be changed now.
    explicit CWatchCommandContext(bool write = true);
    CWatchStore& Store() { return *m_pStore; }
    const IClock& Clock() const { return m_clock; }
    const std::string& HistoryPath() const { return m_strPath; }

private:
    CHistoryClock m_clock;
    std::string m_strPath;
    CPriceHistory m_history;
    std::unique_ptr<CWatchStore> m_pStore;
};

} // namespace cli
