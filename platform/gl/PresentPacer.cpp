#include "platform/gl/PresentPacer.h"

#include "platform/clock/Clock.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace vorn::platform::gfx
{

namespace
{
// A swap that waits for the retrace comes back a little early or late; only a
// present clearly early is held.
constexpr double kSlackMilliseconds = 1.5;
} // namespace

PresentPacer::PresentPacer(NowFunction now, SleepFunction sleep) : m_now(std::move(now)), m_sleep(std::move(sleep))
{
    if (!m_now)
        m_now = &MonotonicMilliseconds;
    if (!m_sleep)
        m_sleep = [](double milliseconds)
        { std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds)); };
}

void PresentPacer::SetInterval(double milliseconds)
{
    m_interval = std::isfinite(milliseconds) && milliseconds > 0.0 ? milliseconds : 0.0;
    m_hasLast = false;
}

void PresentPacer::Pace()
{
    if (m_interval <= 0.0)
        return;
    double now = m_now();
    if (m_hasLast)
    {
        const double due = m_last + m_interval;
        if (now < due - kSlackMilliseconds)
        {
            m_sleep(due - now);
            now = m_now();
        }
    }
    // Counted from when the present went out: a late frame is not made up for.
    m_last = now;
    m_hasLast = true;
}

} // namespace vorn::platform::gfx
