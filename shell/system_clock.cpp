// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell_interfaces.h"

#include <ctime>

int64_t SystemClock::Now() const
{
    return static_cast<int64_t>(std::time(nullptr));
}

std::string SystemClock::Today() const
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}
