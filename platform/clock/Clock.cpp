/*
 * Wraps POSIX clock and scheduling queries as a monotonic millisecond reading, the local calendar
 * date, and the affinity mask folded into 32 bits. A failed call yields 0.0, false or 0.
 */
#include "platform/clock/Clock.h"

#include <sched.h>
#include <time.h>

namespace vorn::platform
{

double MonotonicMilliseconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return 0.0;
    // For example, 2 s and 500000000 ns give 2500.0 ms.
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1000000.0;
}

bool LocalDate(LocalDateFields& out)
{
    const time_t now = time(nullptr);
    tm local{};
    if (now == static_cast<time_t>(-1) || localtime_r(&now, &local) == nullptr)
        return false;
    out.second = local.tm_sec;
    out.minute = local.tm_min;
    out.hour = local.tm_hour;
    out.day = local.tm_mday;
    out.month = local.tm_mon + 1;
    out.year = local.tm_year + 1900;
    out.weekDay = local.tm_wday;
    out.yearDay = local.tm_yday;
    return true;
}

uint32_t ProcessAffinityMask()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return 0;
    uint32_t mask = 0;
    for (int cpu = 0; cpu < 32; ++cpu)
        if (CPU_ISSET(cpu, &set))
            mask |= 1u << cpu;
    return mask;
}

} // namespace vorn::platform
