// SPDX-License-Identifier: GPL-3.0-or-later
// watch add | list | remove: the watched trips kept in the price history.
#include "cmd_watch.h"
#include "watch_context.h"

#include "result_table.h"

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
        throw UsageError(u8"--below 应为整元的价格，而不是 '" + text + "'");
    return std::stol(text);
}

// From the JSON list, so the table shows exactly what `watch list` says.
void PrintWatchTable(const nlohmann::json& watches)
{
    if (watches.empty()) {
        std::cout << u8"没有关注的行程\n";
        return;
    }
    auto text
        = [](const nlohmann::json& value) { return value.is_string() ? value.get<std::string>() : std::string(); };
    std::vector<std::vector<std::string>> rows;
    for (const nlohmann::json& w : watches) {
        const nlohmann::json& low = w["lowest"];
        const std::string lowest = low.is_object()
            ? u8"¥" + std::to_string(low["price"].get<long>()) + " " + text(low["flightNo"]) + " " + text(low["site"])
            : std::string(u8"—");
        const std::string sites
            = text(w["sites"]) == "ALL" || text(w["sites"]).empty() ? std::string(u8"全部") : text(w["sites"]);
        rows.push_back({ std::to_string(w["id"].get<long>()),
            text(w["depCity"]) + " " + text(w["depCode"]) + u8" → " + text(w["arrCity"]) + " " + text(w["arrCode"]),
            text(w["date"]), text(w["returnDate"]).empty() ? std::string(u8"—") : text(w["returnDate"]), sites,
            w["below"].is_number() ? u8"¥" + std::to_string(w["below"].get<long>()) : std::string(u8"—"), lowest,
            w["lastRun"].is_string() ? text(w["lastRun"]) : std::string(u8"未查询"),
            w["expired"].get<bool>() ? std::string(u8"已过期") : std::string(u8"关注中") });
    }
    PrintAlignedTable(std::cout,
        { u8"编号", u8"航线", u8"日期", u8"返程", u8"网站", u8"低于", u8"最低价", u8"上次查询", u8"状态" }, rows,
        { 0 });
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
    const std::string format = args.Value("--format").value_or("json");
    if (format != "json" && format != "table")
        throw UsageError(u8"--format 只能是 json 或 table，而不是 '" + format + "'");
    args.Finish();
    CWatchCommandContext context(false);
    const CWatchRunner runner(context.Store(), context.Clock(), WatchIntervalMinutes());
    nlohmann::json watches = nlohmann::json::array();
    for (const CWatchInfo& w : context.Store().List())
        watches.push_back(WatchJson(w, runner, context.Clock()));
    if (format == "table")
        PrintWatchTable(watches);
    else
        PrintJson({ { "watches", watches } });
    return 0;
}

int RunWatchRemove(ArgReader& args)
{
    const std::vector<std::string> words = args.Positionals();
    args.Finish();
    if (words.size() != 1 || words[0].empty() || words[0].size() > 18
        || words[0].find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(u8"watch remove 需要一个关注的编号");
    const int64_t id = std::stoll(words[0]);
    CWatchCommandContext context;
    if (!context.Store().Remove(id)) {
        std::cerr << u8"farewise-cli: 没有编号为 " << id << u8" 的关注\n";
        return 1;
    }
    PrintJson({ { "removed", id } });
    return 0;
}

} // namespace cli
