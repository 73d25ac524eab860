// SPDX-License-Identifier: GPL-3.0-or-later
// Rendering cost of the result pages (rewritten after every site's answer) and
// of the timetable page over the shipped timetable.
#include "presentation/compare_page.h"
#include "presentation/result_pages.h"
#include "presentation/timetable_page.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

const char* const kAirlines[] = { "东方航空", "中国国航", "南方航空", "海南航空", "上海航空", "吉祥航空", "春秋航空" };
const char* const kShortNames[] = { "东航", "国航", "南航", "海航", "上航", "吉祥", "春秋" };

std::string TempDir()
{
    auto dir = std::filesystem::temp_directory_path() / "farewise_bench_pages";
    std::filesystem::create_directories(dir);
    return dir.string();
}

// 1,000 offers as a full search brings them: airline and agent offers mixed,
// some without an aircraft (looked up in the timetable), agents' long place
// names, most flights sold by more than one site.
CFarewiseInfo ThousandOffers()
{
    CFarewiseInfo search("北京", "上海", "PEK", "SHA", "2009-06-27", "ALL");
    search.m_strFullPrice = "1130";
    search.m_strResultFile = TempDir() + "/PEK_SHA_2009-06-27.html";
    search.m_strAgentFile = TempDir() + "/PEK_SHA_2009-06-27_AGENTS.html";
    for (int i = 0; i < 1000; ++i) {
        CTicketInfo t;
        const bool agent = i % 3 == 0;
        t.m_strFlightNo = "MU" + std::to_string(5100 + i % 400);
        t.m_strPlaneType = i % 5 == 0 ? "" : (i % 2 ? "738" : "A320");
        t.m_strCompany = agent ? kShortNames[i % 7] : kAirlines[i % 7];
        t.m_strDepTime = "08:" + std::to_string(10 + i % 50);
        t.m_strArrTime = "10:" + std::to_string(10 + i % 50);
        t.m_strPrice = std::to_string(400 + (i * 37) % 900);
        t.m_strDepCode = "PEK";
        t.m_strArrCode = "SHA";
        t.m_strDepPlace = agent ? "北京首都国际机场" : "北京";
        t.m_strArrPlace = agent ? "上海虹桥国际机场" : "上海虹桥";
        t.m_strDate = "2009-06-27";
        if (agent)
            t.m_strAgent = i % 2 ? "携程" : "艺龙";
        search.m_listTickets.AddTail(t);
    }
    return search;
}

// The airline, agent and per-flight comparison pages, as after every answer.
void AllResultPages1000Offers(benchmark::State& state)
{
    CityList cities;
    TimetableList timetable;
    BuildCityTable(cities);
    LoadTimetable(timetable);
    CFarewiseInfo search = ThousandOffers();
    for (auto _ : state) {
        search.m_strMinPrice = search.m_strAgentMinPrice = "0";
        RenderResultPages(&cities, &timetable, search);
        benchmark::DoNotOptimize(search.m_strMinPrice);
    }
}
BENCHMARK(AllResultPages1000Offers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void ComparePage1000Offers(benchmark::State& state)
{
    CityList cities;
    BuildCityTable(cities);
    const CFarewiseInfo search = ThousandOffers();
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderComparePage(&cities, search));
    state.counters["flights"] = static_cast<double>(CompareFlights(search).m_rows.size());
}
BENCHMARK(ComparePage1000Offers)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void TimetablePageShanghaiBeijing(benchmark::State& state)
{
    TimetableList timetable;
    LoadTimetable(timetable);
    const std::string path = TempDir() + "/ticketstatic.html";
    int rows = 0;
    for (auto _ : state)
        RenderTimetablePage(timetable, { "上海", "北京", "0" }, path, &rows);
    state.counters["rows"] = rows;
}
BENCHMARK(TimetablePageShanghaiBeijing)->Unit(benchmark::kMillisecond);

} // namespace
