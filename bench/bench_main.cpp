// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks' main: Google Benchmark's own, with the load average before
// and after on stderr (stdout stays the chosen report format). A figure taken
// beside other work says nothing of the program, and the report says so.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kQuietLoad = 1.5;

double SayLoad(const char* when)
{
    double load[3] = { 0, 0, 0 };
    if (::getloadavg(load, 3) != 3)
        return 0;
    std::fprintf(stderr, "load average %s: %.2f / %.2f / %.2f\n", when, load[0], load[1], load[2]);
    return load[0];
}

} // namespace

int main(int argc, char** argv)
{
    const double before = SayLoad("before");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double after = SayLoad("after");
    if (before > kQuietLoad || after > kQuietLoad)
        std::fprintf(stderr, "UNDER LOAD: the one-minute load average was above %.1f; these figures are not evidence\n",
            kQuietLoad);
    return 0;
}
