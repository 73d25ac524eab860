// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell_interfaces.h"

#include <chrono>
#include <ctime>

// The seconds come from the C library, and NowMs reads std::chrono's system clock. Both count from
// the 1970 epoch.
int64_t SystemClock::Now() const { return static_cast<int64_t>(std::time(nullptr)); }

int64_t SystemClock::NowMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string SystemClock::Today() const
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    // localtime_r fills this caller's tm rather than a shared static one, so threads may call
    // Today together; "YYYY-MM-DD" and its terminator fit the 16 bytes.
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}
