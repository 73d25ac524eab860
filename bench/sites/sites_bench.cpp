// SPDX-License-Identifier: GPL-3.0-or-later
// What a search costs the simulator: generating a route's offers, and one
// round trip to a site over loopback.
#include "sites/home_site.h"
#include "sites/simulator.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

namespace {

const COfferGenerator& Generator()
{
    // Built on first use and kept, so the query benchmarks time only the queries.
    static const COfferGenerator generator;
    return generator;
}

void BM_LoadGenerator(benchmark::State& state)
{
    for (auto _ : state) {
        // Built anew in each iteration: this times loading the generator itself.
        COfferGenerator generator;
        benchmark::DoNotOptimize(&generator);
    }
}
BENCHMARK(BM_LoadGenerator)->Unit(benchmark::kMillisecond);

void BM_FindFlightsBeijingShanghai(benchmark::State& state)
{
    const COfferQuery query { "BJS", "SHA", "2009-06-27", "", true };
    size_t flights = 0;
    for (auto _ : state)
        flights = Generator().FindFlights(query).size();
    // Holds the count from the last iteration; every iteration asks the same query.
    state.counters["flights"] = static_cast<double>(flights);
}
BENCHMARK(BM_FindFlightsBeijingShanghai)->Unit(benchmark::kMicrosecond);

void BM_FindAgentFlights(benchmark::State& state)
{
    const COfferQuery query { "BJS", "CAN", "2009-06-27", "", false };
    for (auto _ : state)
        benchmark::DoNotOptimize(Generator().FindAgentFlights(query, "携程"));
}
BENCHMARK(BM_FindAgentFlights)->Unit(benchmark::kMicrosecond);

void BM_HugeFiller(benchmark::State& state)
{
    const std::string page = "<html><body><p>content</p></body></html>";
    for (auto _ : state)
        benchmark::DoNotOptimize(WithHugeFiller(page, "text/html; charset=GBK"));
}
BENCHMARK(BM_HugeFiller)->Unit(benchmark::kMillisecond);

// One kept-alive GET of the neutral page: the floor under every site's answer.
void BM_NeutralPageRoundTrip(benchmark::State& state)
{
    CSiteSimulator simulator(CSimulatorOptions {});
    std::string error;
    // Skipped rather than failed when the simulator cannot start.
    if (!simulator.Start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    httplib::Client client("127.0.0.1", simulator.HomePort());
    // Reuses one connection, so each iteration times the request and answer, not the connect.
    client.set_keep_alive(true);
    for (auto _ : state) {
        auto res = client.Get(kNeutralPath);
        // The loop must be left after SkipWithError; later iterations would count only failures.
        if (!res || res->status != 200) {
            state.SkipWithError("no answer");
            break;
        }
    }
}
BENCHMARK(BM_NeutralPageRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace
