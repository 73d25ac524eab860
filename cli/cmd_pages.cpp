// SPDX-License-Identifier: GPL-3.0-or-later
// render and timetable: the result pages and the timetable page without a window.
#include "commands.h"

#include "platform/program_paths.h"
#include "presentation/compare_page.h"
#include "presentation/result_pages.h"
#include "presentation/timetable_page.h"
#include "records/city_table.h"
#include "records/timetable.h"
#include "requests/search_plan.h"

#include <iostream>

namespace cli {

int RunRender(ArgReader& args)
{
    const std::string file = args.Required("--record");
    args.Finish();
    nlohmann::json record;
    try {
        record = nlohmann::json::parse(ReadFileOrThrow(file));
    } catch (const nlohmann::json::exception& e) {
        throw UsageError(file + u8" 不是查询记录：" + e.what());
    }
    if (!record.is_object())
        throw UsageError(file + u8" 不是查询记录");
    // A field left out takes its default; one given as null was written by
    // something that is no search record.
    for (const char* key : { "depCode", "arrCode", "date", "fullPrice", "resultFile", "agentFile" })
        if (auto it = record.find(key); it != record.end() && it->is_null())
            throw UsageError(file + "." + key + u8" 是 null，不是文本");
    // A field of the wrong type means the file was not written as a record:
    // refused whole rather than rendered from guesses.
    auto text
        = [&record, &file](const char* key, const char* fallback) { return TextField(record, key, fallback, file); };

    CFarewiseInfo search("", "", text("depCode", ""), text("arrCode", ""), text("date", ""), "");
    search.m_strFullPrice = text("fullPrice", "0");
    // Without file names the pages go where a search would put them. Paths
    // are taken as they are: they name files, they are not GBK text.
    const std::string stem = ResultFileStem(search.m_strDepCode, search.m_strArrCode, search.m_strDate);
    search.m_strResultFile = RawField(record, "resultFile", "", file);
    search.m_strAgentFile = RawField(record, "agentFile", "", file);
    // A folder that cannot be made shows as the page that cannot be written.
    if (search.m_strResultFile.empty() || search.m_strAgentFile.empty())
        static_cast<void>(PrepareResultDir());
    if (search.m_strResultFile.empty())
        search.m_strResultFile = stem + ".html";
    if (search.m_strAgentFile.empty())
        search.m_strAgentFile = stem + "_AGENTS.html";
    auto offers = record.find("offers");
    if (offers != record.end() && !offers->is_null()) {
        if (!offers->is_array())
            throw UsageError(file + u8".offers 是 " + offers->type_name() + u8"，不是列表");
        for (size_t i = 0; i < offers->size(); ++i)
            search.m_listTickets.AddTail(OfferFromJson((*offers)[i], file + ".offers[" + std::to_string(i) + "]"));
    }

    CityList cities;
    TimetableList timetable;
    BuildCityTable(cities);
    LoadTimetable(timetable);
    if (!RenderAirlinePage(&cities, &timetable, search)) {
        std::cerr << u8"farewise-cli: 无法写入 " << search.m_strResultFile << "\n";
        return 1;
    }
    if (!RenderAgentPage(&cities, &timetable, search)) {
        std::cerr << u8"farewise-cli: 无法写入 " << search.m_strAgentFile << "\n";
        return 1;
    }
    const std::string compareFile = ComparePagePath(search.m_strResultFile);
    if (!RenderComparePage(&cities, search)) {
        std::cerr << u8"farewise-cli: 无法写入 " << compareFile << "\n";
        return 1;
    }
    PrintJson({ { "minPrice", ToUtf8(search.m_strMinPrice) }, { "agentMinPrice", ToUtf8(search.m_strAgentMinPrice) },
        { "compareFile", compareFile } });
    return 0;
}

int RunTimetable(ArgReader& args)
{
    const std::optional<std::string> out = args.Value("--out");
    std::string path = out.value_or(TimetablePagePath());
    auto words = args.Positionals();
    args.Finish();
    if (words.size() != 1)
        throw UsageError(u8"timetable 需要一个查询：DEPARTURE,ARRIVAL,MODE");
    TimetableQuery query;
    std::string refusal = CheckTimetableQuery(ToGbk(words[0]), query);
    if (!refusal.empty()) {
        std::cerr << ToUtf8(refusal) << "\n";
        return 1;
    }
    TimetableList timetable;
    LoadTimetable(timetable);
    int rows = 0;
    if (!out)
        static_cast<void>(PrepareResultDir());
    if (!RenderTimetablePage(timetable, query, path, &rows)) {
        std::cerr << u8"farewise-cli: 无法写入 " << path << "\n";
        return 1;
    }
    PrintJson({ { "page", path }, { "rows", rows } });
    return 0;
}

} // namespace cli
