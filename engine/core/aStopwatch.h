#pragma once

#include <cstdint>

namespace vorn
{

// Elapsed time on the ITime clock. A stopwatch that was never started measures
// from the clock's origin.
class aStopwatch
{
public:
    void Reset() { m_start = 0.0; }
    void Start();

    float GetElapsedSeconds() const;
    // Rounded to the nearest millisecond.
    uint32_t GetElapsedMs() const;
    // The clock reading at Start, in milliseconds.
    double GetStartMs() const { return m_start; }

private:
    double m_start = 0.0;
};

} // namespace vorn
