#include "platform/gl/PresentPacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn::platform::gfx
{
namespace
{

// Presents, each the given milliseconds of drawing after the last one went out:
// the waits the pacer adds, on a clock that the waits move on.
std::vector<double> Waits(double interval, const std::vector<double>& frames)
{
    double clock = 0.0;
    std::vector<double> waits;
    PresentPacer pacer([&] { return clock; }, [&](double ms) { waits.push_back(ms), clock += ms; });
    pacer.SetInterval(interval);
    for (const double drawing : frames)
    {
        clock += drawing;
        pacer.Pace();
    }
    return waits;
}

TEST(PresentPacer, HoldsOnlyPresentsThatComeBeforeTheNextRefresh)
{
    struct Case
    {
        const char* name;
        double interval;
        std::vector<double> frames;
        std::vector<double> waits;
    };
    const Case cases[] = {
        {"a swap that does not wait: each present one refresh after the last", 16.0, {0, 1, 1, 1}, {15, 15, 15}},
        {"a swap that waits, a little early or late: nothing to add", 16.0, {0, 16, 16.5, 15.5}, {}},
        {"a late frame is not made up for", 16.0, {0, 40, 1}, {15}},
        {"no pacing without vertical sync", 0.0, {0, 1, 2}, {}},
        {"an interval that is no number paces nothing", -5.0, {0, 1}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Waits(c.interval, c.frames), c.waits) << c.name;
}

} // namespace
} // namespace vorn::platform::gfx
