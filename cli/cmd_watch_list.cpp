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

// Accepts 1 to 7 ASCII digits with a positive value, so std::stol can neither throw nor overflow;
// "600" gives 600, while "0", "-5", "12.5" and "0000000" are usage errors.
long ReadBelow(const std::string& text)
{
    if (text.empty() || text.size() > 7 || text.find_first_not_of("0123456789") != std::string::npos
        || std::stol(text) <= 0)
        throw UsageError(u8"--below 应为整元的价格，而不是 '" + text + "'");
    return std::stol(text);
}

// The usage error of a refused choice, naming the option at fault.
std::string WatchChoiceUsage(WatchChoiceFault fault, const SearchForm& form, const CWatchChoice& choice)
{
    // Each fault quotes the options and values the user gave; None has no message and yields the
    // empty string.
    switch (fault) {
    case WatchChoiceFault::RangeBackwards:
        return u8"--date-to " + ToUtf8(choice.strDateTo) + u8" 不能早于 --date-from " + ToUtf8(form.strDate);
    case WatchChoiceFault::RangeTooLong:
        // The span is recomputed with WatchRangeDays so the message can show the actual day count
        // beside the kMaxWatchDays limit.
        return u8"--date-from 到 --date-to 最多 " + std::to_string(kMaxWatchDays) + u8" 天，而 " + ToUtf8(form.strDate)
            + u8" 至 " + ToUtf8(choice.strDateTo) + u8" 共 "
            + std::to_string(WatchRangeDays(form.strDate, choice.strDateTo)) + u8" 天";
    case WatchChoiceFault::RangeWithReturn:
        return u8"--return-date 不能与 --date-from、--date-to 同时使用：一段日期的关注只看去程";
    case WatchChoiceFault::BadFlight:
        return u8"--flight 应为航班号（如 MU5101），而不是 '" + ToUtf8(choice.strFlight) + "'";
    case WatchChoiceFault::BadDepartAfter:
        return u8"--depart-after 应为 HH:MM 格式的时刻（如 08:30），而不是 '" + choice.strDepartAfter + "'";
    case WatchChoiceFault::BadDepartBefore:
        return u8"--depart-before 应为 HH:MM 格式的时刻（如 20:00），而不是 '" + choice.strDepartBefore + "'";
    case WatchChoiceFault::AfterPastBefore:
        return u8"--depart-after " + choice.strDepartAfter + u8" 不能晚于 --depart-before " + choice.strDepartBefore;
    case WatchChoiceFault::None:
        break;
    }
    return "";
}

// "12-20" of "2026-12-20".
std::string MonthDay(const std::string& date) { return date.size() == 10 ? date.substr(5) : date; }

// The flight and departure window a watch counts, for a person.
std::string WatchConditions(const nlohmann::json& w)
{
    // Absent keys read as the empty string, so a watch with no flight and no departure times ends
    // up as a single dash.
    auto text = [&](const char* key) { return w.value(key, std::string()); };
    std::string conditions = text("flight");
    const std::string after = text("departAfter");
    const std::string before = text("departBefore");
    std::string window;
    // Both bounds join as a window such as 08:30-20:00; a single bound is printed on its own with
    // the after or before wording.
    if (!after.empty() && !before.empty())
        window = after + "-" + before + u8" 起飞";
    else if (!after.empty())
        window = after + u8" 后起飞";
    else if (!before.empty())
        window = before + u8" 前起飞";
    if (!window.empty())
        conditions += (conditions.empty() ? "" : " ") + window;
    return conditions.empty() ? std::string(u8"—") : conditions;
}

// From the JSON list, so the table shows exactly what `watch list` says.
void PrintWatchTable(const nlohmann::json& watches)
{
    // An empty list prints one line of text and no header.
    if (watches.empty()) {
        std::cout << u8"没有关注的行程\n";
        return;
    }
    auto text
        = [](const nlohmann::json& value) { return value.is_string() ? value.get<std::string>() : std::string(); };
    std::vector<std::vector<std::string>> rows;
    for (const nlohmann::json& w : watches) {
        const nlohmann::json& low = w["lowest"];
        // A non-empty dateTo marks a date range: the dates cell reads dateFrom to the month-day of
        // dateTo, and the lowest price also names its day.
        const bool range = !text(w["dateTo"]).empty();
        // An object lowest prints as ¥price, flight and site, e.g. ¥580 MU5101 and then the site;
        // null or anything else prints a dash.
        std::string lowest = low.is_object()
            ? u8"¥" + std::to_string(low["price"].get<long>()) + " " + text(low["flightNo"]) + " " + text(low["site"])
            : std::string(u8"—");
        // Of a range, the day that had it.
        if (low.is_object() && range)
            lowest += " " + MonthDay(text(low["date"]));
        const std::string dates
            = range ? text(w["dateFrom"]) + u8" 至 " + MonthDay(text(w["dateTo"])) : text(w["date"]);
        // Sites that are empty or ALL print as all sites; a named list is shown as stored.
        const std::string sites
            = text(w["sites"]) == "ALL" || text(w["sites"]).empty() ? std::string(u8"全部") : text(w["sites"]);
        // Cells follow the ten header columns below; id is read as long and expired as bool, while
        // a non-numeric below shows a dash.
        rows.push_back({ std::to_string(w["id"].get<long>()),
            text(w["depCity"]) + " " + text(w["depCode"]) + u8" → " + text(w["arrCity"]) + " " + text(w["arrCode"]),
            dates, text(w["returnDate"]).empty() ? std::string(u8"—") : text(w["returnDate"]), WatchConditions(w),
            sites, w["below"].is_number() ? u8"¥" + std::to_string(w["below"].get<long>()) : std::string(u8"—"), lowest,
            w["lastRun"].is_string() ? text(w["lastRun"]) : std::string(u8"未查询"),
            w["expired"].get<bool>() ? std::string(u8"已过期") : std::string(u8"关注中") });
    }
    PrintAlignedTable(std::cout,
        { u8"编号", u8"航线", u8"日期", u8"返程", u8"航班与时段", u8"网站", u8"低于", u8"最低价", u8"上次查询",
            u8"状态" },
        rows, { 0 });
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
    // Only writing commands require a writable history; a read-only one still serves watch list.
    if (write && !m_history.CanWrite())
        throw std::runtime_error("the watches cannot be changed now: the price history cannot be written");
    // The store is built last, on the database the history opened, so it exists only after every
    // check has passed.
    m_pStore = std::make_unique<CWatchStore>(m_history.Db());
}

int RunWatchAdd(ArgReader& args)
{
    // Either --date alone or both --date-from and --date-to; the start of a range stands in for
    // --date when the trip form is built.
    const std::optional<std::string> date = DateOption(args, "--date");
    const std::optional<std::string> from = DateOption(args, "--date-from");
    const std::optional<std::string> to = DateOption(args, "--date-to");
    if (date && (from || to))
        throw UsageError(u8"--date 不能与 --date-from、--date-to 同时使用：一个关注要么看一天，要么看一段日期");
    if (from && !to)
        throw UsageError(u8"--date-from 需要同时给出 --date-to");
    if (to && !from)
        throw UsageError(u8"--date-to 需要同时给出 --date-from");
    SearchForm form = TripFromOptions(args, "", from ? from : date);
    CWatchChoice choice;
    // The range end and the flight are converted to GBK like the form, while the departure times
    // stay as given.
    choice.strDateTo = ToGbk(to.value_or(""));
    choice.strFlight = ToGbk(args.Value("--flight").value_or(""));
    choice.strDepartAfter = args.Value("--depart-after").value_or("");
    choice.strDepartBefore = args.Value("--depart-before").value_or("");
    std::optional<long> below;
    if (auto text = args.Value("--below"))
        below = ReadBelow(*text);
    args.Finish();
    {
        // This first pass, on the unchecked form with time 0, only turns a choice fault into a
        // usage error before the history is opened; its watch is discarded.
        CWatchInfo asked = WatchFromForm(form, below, 0);
        if (const WatchChoiceFault fault = ApplyWatchChoice(asked, choice); fault != WatchChoiceFault::None)
            throw UsageError(WatchChoiceUsage(fault, form, choice));
    }

    CWatchCommandContext context;
    // The same checks a search makes: a watch that could never search is refused now.
    SearchForm checked;
    // The form is checked as a search would be for today; a refusal goes to stderr with exit 1 and
    // nothing is stored.
    const std::string refusal = CheckSearchForm(FormatSearchForm(form), context.Clock().Today(), checked);
    if (!refusal.empty()) {
        std::cerr << ToUtf8(refusal) << "\n";
        return 1;
    }
    // The stored watch is built from the checked form at the current time, and the choice is
    // applied again; this second result is not examined.
    CWatchInfo watch = WatchFromForm(checked, below, context.Clock().Now());
    ApplyWatchChoice(watch, choice);
    // Every site unless some are named, as `search` asks; a range longer
    // than a full search's dates asks the month scan's sites.
    watch.m_strSites = DefaultWatchSites(watch, "ALL");
    PrintJson({ { "id", context.Store().Add(watch) } });
    return 0;
}

int RunWatchList(ArgReader& args)
{
    const std::string format = args.Value("--format").value_or("json");
    if (format != "json" && format != "table")
        throw UsageError(u8"--format 只能是 json 或 table，而不是 '" + format + "'");
    args.Finish();
    // Opened without write access, so listing still works on a history that cannot be written.
    CWatchCommandContext context(false);
    const CWatchRunner runner(context.Store(), context.Clock(), WatchIntervalMinutes());
    nlohmann::json watches = nlohmann::json::array();
    for (const CWatchInfo& w : context.Store().List())
        watches.push_back(WatchJson(w, runner, context.Clock()));
    // The table is built from the same JSON array, so both formats show the same values.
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
    // Exactly one positional of 1 to 18 digits, which std::stoll always holds; "-1", "4a", an
    // empty word or two ids are usage errors.
    if (words.size() != 1 || words[0].empty() || words[0].size() > 18
        || words[0].find_first_not_of("0123456789") != std::string::npos)
        throw UsageError(u8"watch remove 需要一个关注的编号");
    const int64_t id = std::stoll(words[0]);
    CWatchCommandContext context;
    // A false result means no watch had that id: the message goes to stderr, the exit status is 1,
    // and stdout stays empty.
    if (!context.Store().Remove(id)) {
        std::cerr << u8"farewise-cli: 没有编号为 " << id << u8" 的关注\n";
        return 1;
    }
    PrintJson({ { "removed", id } });
    return 0;
}

} // namespace cli
