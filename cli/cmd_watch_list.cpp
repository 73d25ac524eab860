// SPDX-License-Identifier: GPL-3.0-or-later
// watch add | list | remove: the watched trips kept in the price history.
#include "cmd_watch.h"
#include "watch_context.h"

#include "history/price_history.h"
#include "shell/search_form.h"
#include "shell/watch_json.h"
#include "shell/watch_run.h"

#include <iostream>

namespace cli {

namespace {

long ReadBelow(const std::string& text)
{
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos
        || std::stol(text) <= 0)
        throw UsageError("--below takes a price in whole yuan, got '" + text + "'");
    return std::stol(text);
}

} // namespace

CWatchCommandContext::CWatchCommandContext(bool write)
{
    if (!HistoryEnabled())
        throw std::runtime_error("watches are kept in the price history, which is switched off (history.enabled=0)");
    m_strPath = HistoryDatabasePath();
    std::string notice;
    const bool opened = m_history.Open(m_strPath, m_clock.Now(), &notice);
    if (!notice.empty())
        std::cerr << "farewise-cli: " << ToUtf8(notice) << "\n";
    if (!opened)
        throw std::runtime_error("the price history cannot be opened");
    if (write && !m_history.CanWrite())
        throw std::runtime_error("the watches cannot be changed now: the price history cannot be written");
    m_pStore = std::make_unique<CWatchStore>(m_history.Db());
}

int RunWatchAdd(ArgReader& args)
{
    const SearchForm form = TripFromOptions(args);
    std::optional<long> below;
    if (auto text = args.Value("--below"))
        below = ReadBelow(*text);
    args.Finish();

    CWatchCommandContext context;
    // The same checks a search makes: a watch that could never search is refused now.
    SearchForm checked;
    const std::string refusal = CheckSearchForm(FormatSearchForm(form), context.Clock().Today(), checked);
    if (!refusal.empty()) {
        std::cerr << ToUtf8(refusal) << "\n";
        return 1;
    }
    const CWatchInfo watch = WatchFromForm(checked, below, context.Clock().Now());
    PrintJson({ { "id", context.Store().Add(watch) } });
    return 0;
}

int RunWatchList(ArgReader& args)
{
    args.Finish();
    CWatchCommandContext context(false);
    const CWatchRunner runner(context.Store(), context.Clock(), WatchIntervalMinutes());
    nlohmann::json watches = nlohmann::json::array();
    for (const CWatchInfo& w : context.Store().List())
        watches.push_back(WatchJson(w, runner, context.Clock()));
    PrintJson({ { "watches", watches } });
    return 0;
}

int RunWatchRemove(ArgReader& args)
{
    const std::vector<std::string> words = args.Positionals();
    args.Finish();
    if (words.size() != 1 || words[0].empty() || words[0].size() > 18
        || words[0].find_first_not_of("0123456789") != std::string::npos)
        throw UsageError("watch remove takes the id of one watch");
    const int64_t id = std::stoll(words[0]);
    CWatchCommandContext context;
    if (!context.Store().Remove(id)) {
        std::cerr << "farewise-cli: there is no watch " << id << "\n";
        return 1;
    }
    PrintJson({ { "removed", id } });
    return 0;
}

} // namespace cli
