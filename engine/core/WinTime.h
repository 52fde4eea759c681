#pragma once

#include "engine/core/ITime.h"

#include <cstdint>

namespace vorn
{

// The application's time service on the platform's monotonic clock.
class WinTime : public ITime
{
public:
    WinTime();

    double GetMilliseconds() override;
    void GetLocalDate(aDate& out) override;

    // A one-bit mask: the lowest processor the process may run on.
    uint32_t GetAffinity() const { return m_affinity; }

    // The lowest set bit of a process affinity mask; a mask of 0 counts as 1.
    static uint32_t LowestProcessor(uint32_t processMask);

private:
    uint32_t m_affinity = 0;
};

} // namespace vorn
