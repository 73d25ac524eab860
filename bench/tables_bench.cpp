// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up cost of the three reference tables.
#include "records/city_table.h"
#include "records/timetable.h"

#include <benchmark/benchmark.h>

static void LoadAllThreeTables(benchmark::State& state)
{
    for (auto _ : state) {
        // Fresh lists in each iteration, so every load starts from empty.
        TimetableList timetable, fares;
        CityList cities;
        LoadTimetable(timetable);
        LoadFullPrices(fares);
        BuildCityTable(cities);
        benchmark::DoNotOptimize(timetable.GetCount() + fares.GetCount() + cities.GetCount());
    }
}
// Ten repetitions, with only their mean, median and spread reported.
BENCHMARK(LoadAllThreeTables)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
