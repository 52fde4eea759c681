#pragma once

#include <ctime>

namespace vorn::test
{

// The calling thread's processor time in seconds: what the frame's budget counts.
inline double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

} // namespace vorn::test
