// SPDX-License-Identifier: GPL-3.0-or-later
// The price history: storing a search of 1,000 offers as its sites answer,
// and the calendar and graph of a route with 100,000 offers over 200 searches.
// The file lives in a temporary folder of its own.
#include "history/price_history.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Seven names, read by index modulo 7 in SiteOffers and StoreSearch, so the array must keep at
// least seven entries.
const char* const kAirlines[] = { "东方航空", "中国国航", "南方航空", "海南航空", "上海航空", "吉祥航空", "春秋航空" };
// Base time of every stored search: later searches are offset from it by whole minutes or hours,
// so their times rise in order.
constexpr int64_t kT0 = 1'797'000'000;

// Gives a path in the bench folder with no database left from an earlier run.
std::string FreshFile(const char* name)
{
    const fs::path dir = fs::temp_directory_path() / "farewise_bench_history";
    fs::create_directories(dir);
    const fs::path file = dir / name;
    // SQLite's write-ahead log and shared-memory companions go too, or a stale log could replay
    // old rows into the new file.
    for (const char* suffix : { "", "-wal", "-shm" })
        fs::remove(file.string() + suffix);
    return file.string();
}

// `count` offers of one site for `date`, prices spread over 400-1300 yuan.
std::vector<CTicketInfo> SiteOffers(int site, int count, const std::string& date, int seed)
{
    std::vector<CTicketInfo> offers;
    // StoreSearch passes site % 9, so only sites 7 and 8 are agents; site 9 becomes 0, an airline.
    const bool agent = site >= 7;
    for (int i = 0; i < count; ++i) {
        CTicketInfo t;
        t.m_strFlightNo = "MU" + std::to_string(5100 + i);
        t.m_strPlaneType = i % 2 ? "738" : "A320";
        t.m_strCompany = kAirlines[(site + i) % 7];
        t.m_strDepTime = "08:" + std::to_string(10 + i % 50);
        t.m_strArrTime = "10:" + std::to_string(10 + i % 50);
        // Prices run from 400 to 1299: i = 0 with seed 3 gives 400 + 111 = 511.
        t.m_strPrice = std::to_string(400 + ((i + seed) * 37) % 900);
        t.m_strDepCode = "PEK";
        t.m_strArrCode = "SHA";
        t.m_strDepPlace = agent ? "北京首都国际机场T3" : "北京";
        t.m_strArrPlace = agent ? "上海虹桥国际机场T2" : "上海";
        t.m_strDate = date;
        t.m_strAgent = agent ? (site == 7 ? "携程" : "艺龙") : "";
        offers.push_back(t);
    }
    return offers;
}

// Ten sites of 100 offers each: ten answers, ten transactions.
void StoreSearch(CPriceHistory& history, const std::string& date, int64_t at, int seed, int perSite)
{
    CFarewiseInfo record("北京", "上海", "PEK", "SHA", date, "ALL");
    const int64_t id = history.AddSearch(record, at);
    for (int site = 0; site < 10; ++site) {
        // Site 9 stores site 0's offers under the name kAirlines[2], so the ten answers carry ten
        // distinct names.
        const auto offers = SiteOffers(site % 9, perSite, date, seed + site);
        CSiteOutcome outcome;
        outcome.m_nState = SiteState::Offers;
        outcome.m_nOffers = perSite;
        outcome.m_dSeconds = 2.5;
        history.AddAnswer(id,
            site == 7       ? "携程"
                : site == 8 ? "艺龙"
                            : kAirlines[site % 7],
            outcome, offers, at + site);
    }
}

// Day 0 to 6 gives days 10 to 16 of the month; the two-digit day holds for any day up to 89.
std::string Date(int day) { return "2026-12-" + std::to_string(10 + day); }

void BM_StoreSearchOf1000Offers(benchmark::State& state)
{
    CPriceHistory history;
    std::string notice;
    const std::string path = FreshFile("store.sqlite");
    history.Open(path, kT0, &notice);
    int n = 0;
    for (auto _ : state) {
        // Each iteration stores 10 × 100 = 1,000 offers, a minute after the last, with the date
        // cycling over seven days.
        StoreSearch(history, Date(n % 7), kT0 + n * 60, n, 100);
        ++n;
    }
    // kIsRate divides the count by the elapsed time, giving offers stored per second.
    state.counters["offers/s"] = benchmark::Counter(1000.0 * n, benchmark::Counter::kIsRate);
}
// A fixed count keeps the file the same size from run to run.
BENCHMARK(BM_StoreSearchOf1000Offers)->Unit(benchmark::kMillisecond)->Iterations(50);

// 200 searches of 500 offers: 100,000 offers, 7 dates around the searched one.
CPriceHistory& BigHistory(double* bytesPer1000)
{
    // The statics are shared by the calendar and graph benchmarks, so the history is filled only
    // once, on the first call.
    static CPriceHistory history;
    static double perThousand = 0;
    if (!history.IsOpen()) {
        std::string notice;
        const std::string path = FreshFile("big.sqlite");
        history.Open(path, kT0, &notice);
        for (int s = 0; s < 200; ++s)
            StoreSearch(history, Date(s % 7), kT0 + s * 3600, s, 50);
        // Folds the write-ahead log into the main file, so file_size counts every stored row.
        history.Db().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        // 100,000 offers are 100 thousands, hence the division by 100.
        perThousand = static_cast<double>(fs::file_size(path)) / 100.0;
    }
    *bytesPer1000 = perThousand;
    return history;
}

void BM_CalendarOf100000Offers(benchmark::State& state)
{
    double perThousand = 0;
    CPriceHistory& history = BigHistory(&perThousand);
    for (auto _ : state) {
        auto days = history.Calendar("PEK", "SHA", Date(0), Date(6));
        benchmark::DoNotOptimize(days);
    }
    state.counters["file_bytes_per_1000_offers"] = perThousand;
}
BENCHMARK(BM_CalendarOf100000Offers)->Unit(benchmark::kMillisecond);

void BM_GraphOf100000Offers(benchmark::State& state)
{
    double perThousand = 0;
    CPriceHistory& history = BigHistory(&perThousand);
    for (auto _ : state) {
        auto points = history.Graph("PEK", "SHA", Date(3));
        benchmark::DoNotOptimize(points);
    }
}
BENCHMARK(BM_GraphOf100000Offers)->Unit(benchmark::kMillisecond);

} // namespace
