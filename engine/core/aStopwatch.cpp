#include "engine/core/aStopwatch.h"

#include "engine/core/ITime.h"
#include "platform/clock/Clock.h"

namespace vorn
{

namespace
{

// Without a time service (the log's clock may start before the application
// creates one) read the platform clock directly: WinTime reads the same clock,
// so readings from before and after agree.
double Now()
{
    ITime* const time = ITime::GetInstance();
    return time != nullptr ? time->GetMilliseconds() : platform::MonotonicMilliseconds();
}

} // namespace

void aStopwatch::Start() { m_start = Now(); }

float aStopwatch::GetElapsedSeconds() const { return static_cast<float>((Now() - m_start) / 1000.0); }

uint32_t aStopwatch::GetElapsedMs() const
{
    const double rounded = Now() - m_start + 0.5;
    // A clock that went back gives 0; past 32 bits the count wraps modulo 2^32
    // rather than being an undefined conversion.
    if (!(rounded >= 0.0))
        return 0;
    if (rounded >= 18446744073709551616.0)
        return 0xFFFFFFFFu;
    return static_cast<uint32_t>(static_cast<uint64_t>(rounded));
}

} // namespace vorn
