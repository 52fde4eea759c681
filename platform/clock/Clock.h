#pragma once

#include <cstdint>

namespace vorn::platform
{

// Milliseconds on a monotonic clock; only differences mean anything. The same
// on every processor, so callers need not pin threads.
double MonotonicMilliseconds();

// The local calendar time, broken down.
struct LocalDateFields
{
    int32_t second = 0;  // 0-59 (60 for a leap second)
    int32_t minute = 0;  // 0-59
    int32_t hour = 0;    // 0-23
    int32_t day = 0;     // day of the month, 1-31
    int32_t month = 0;   // 1-12
    int32_t year = 0;    // full year, such as 2013
    int32_t weekDay = 0; // 0 = Sunday
    int32_t yearDay = 0; // 0-365
};

// False (and the fields untouched) when the local time cannot be had.
bool LocalDate(LocalDateFields& out);

// The processors the process may run on, one bit each for the first 32; 0 when
// the mask cannot be read.
uint32_t ProcessAffinityMask();

} // namespace vorn::platform
