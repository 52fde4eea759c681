#include "engine/core/WinTime.h"

#include "platform/clock/Clock.h"

namespace vorn
{

// The clock is monotonic and the same on every processor, so readings are not
// pinned to one processor; the affinity is still worked out and kept.
WinTime::WinTime() : m_affinity(LowestProcessor(platform::ProcessAffinityMask())) {}

uint32_t WinTime::LowestProcessor(uint32_t processMask)
{
    if (processMask == 0)
        processMask = 1;
    uint32_t bit = 1;
    while ((processMask & bit) == 0)
        bit <<= 1;
    return bit;
}

double WinTime::GetMilliseconds() { return platform::MonotonicMilliseconds(); }

void WinTime::GetLocalDate(aDate& out)
{
    platform::LocalDateFields fields;
    if (!platform::LocalDate(fields))
        return;
    out.second = fields.second;
    out.minute = fields.minute;
    out.hour = fields.hour;
    out.day = fields.day;
    out.month = fields.month;
    out.year = fields.year;
    out.weekDay = fields.weekDay;
    out.yearDay = fields.yearDay;
}

} // namespace vorn
