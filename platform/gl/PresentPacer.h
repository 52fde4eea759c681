#pragma once

#include <functional>

namespace vorn::platform::gfx
{

// Holds presents one display refresh apart, as the display's retrace would,
// for a buffer swap that does not wait for it (software OpenGL, or a driver
// with vertical sync off): without it such a swap lets the game draw as fast as
// it can. Presents that come a refresh apart already, as behind a swap that
// waits, are never held back.
class PresentPacer
{
public:
    // Milliseconds on a monotonic clock; a wait of the given milliseconds.
    using NowFunction = std::function<double()>;
    using SleepFunction = std::function<void(double milliseconds)>;

    // The monotonic clock and a sleep of the thread, unless given.
    explicit PresentPacer(NowFunction now = {}, SleepFunction sleep = {});

    // The refresh to keep, in milliseconds; 0 (or anything not positive and
    // finite) paces nothing.
    void SetInterval(double milliseconds);
    double GetInterval() const { return m_interval; }
    // After each present: waits out what is left of the refresh since the last.
    void Pace();

private:
    NowFunction m_now;
    SleepFunction m_sleep;
    double m_interval = 0.0;
    double m_last = 0.0;
    bool m_hasLast = false;
};

} // namespace vorn::platform::gfx
