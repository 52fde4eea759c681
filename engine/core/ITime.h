#pragma once

#include "engine/core/aSingleton.h"

#include <cstdint>

namespace vorn
{

// The local date and time, broken down.
struct aDate
{
    int32_t second = 0;  // 0-59
    int32_t minute = 0;  // 0-59
    int32_t hour = 0;    // 0-23
    int32_t day = 0;     // day of the month, 1-31
    int32_t month = 0;   // 1-12
    int32_t year = 0;    // full year, such as 2013
    int32_t weekDay = 0; // 0 = Sunday
    int32_t yearDay = 0; // 0-365
};

// The time service: a millisecond clock and the local date.
class ITime : public aSingleton<ITime>
{
public:
    virtual ~ITime() = default;
    // Only differences between two readings are meaningful.
    virtual double GetMilliseconds() = 0;
    virtual void GetLocalDate(aDate& out) = 0;
};

} // namespace vorn
