// The chapter's playthrough (tests/game/app/Playthrough.h) as a player's time:
// on the recording device, the game time it plays over the wall time it
// takes ("ratio"; the goal is at least 4 times faster than real time); on
// OpenGL (SDL's offscreen driver), the longest main-thread frame (Update and
// Render) while a room loads ("longest_ms"), beside the longest of all frames,
// and the longest frame from the first one at start-up until the title has
// shown for a second ("startup_longest_ms"; which frame it was, "at_frame").
// The program finds the bundled data beside it, as the game does.
#include "bench/BenchTiming.h"
#include "tests/game/app/Playthrough.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{

using namespace vorn::test;

// The test fixture outside a test.
class HeadlessRun : public PlaythroughHeadless
{
public:
    using PlaythroughHeadless::Device;
    void TestBody() override {}
};

void BM_PlaythroughHeadless(benchmark::State& state)
{
    double game = 0.0;
    double wall = 0.0;
    for (auto _ : state)
    {
        HeadlessRun fixture;
        Playthrough run(fixture.Device());
        std::string failure;
        wall += vorn::bench::TimeIteration(state, [&] { failure = run.Run(arrival::Steps()); });
        if (!failure.empty())
        {
            state.SkipWithError(failure.c_str());
            return;
        }
        game += run.GameTime();
        run.Stop();
    }
    state.counters["game_s"] = game / double(state.iterations());
    state.counters["ratio"] = wall > 0.0 ? game / wall : 0.0;
    state.counters["goal"] = 4.0;
}
BENCHMARK(BM_PlaythroughHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RoomLoadFrameOnGl(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    TempDir user;
    setenv("XDG_DATA_HOME", user.Path().c_str(), 1);
    double loadingLongest = 0.0;
    double longest = 0.0;
    double loadingFrames = 0.0;
    for (auto _ : state)
    {
        PlaythroughGl gl;
        std::string failure = gl.Open();
        Playthrough run(gl.Device());
        run.frameWatch = [&](bool loading, double ms)
        {
            longest = std::max(longest, ms);
            if (loading)
            {
                loadingLongest = std::max(loadingLongest, ms);
                loadingFrames += 1.0;
            }
        };
        if (failure.empty())
            vorn::bench::TimeIteration(state, [&] { failure = run.Run(arrival::Steps()); });
        run.Stop();
        if (!failure.empty())
        {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.counters["longest_ms"] = loadingLongest;
    state.counters["longest_any_ms"] = longest;
    state.counters["loading_frames"] = loadingFrames / double(state.iterations());
    unsetenv("XDG_DATA_HOME");
}
BENCHMARK(BM_RoomLoadFrameOnGl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartUpFrameOnGl(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    TempDir user;
    setenv("XDG_DATA_HOME", user.Path().c_str(), 1);
    double longest = 0.0;
    double longestAt = 0.0;
    double frames = 0.0;
    for (auto _ : state)
    {
        PlaythroughGl gl;
        std::string failure = gl.Open();
        Playthrough run(gl.Device());
        double frame = 0.0;
        run.frameWatch = [&](bool, double ms)
        {
            frame += 1.0;
            if (ms > longest)
            {
                longest = ms;
                longestAt = frame;
            }
        };
        int shown = 0;
        const std::vector<PlayStep> steps = {
            arrival::Steps().front(),
            {"the title a second", [&shown](Playthrough&) { return ++shown > 60; }, nullptr, 10},
        };
        if (failure.empty())
            vorn::bench::TimeIteration(state, [&] { failure = run.Run(steps); });
        frames += frame;
        run.Stop();
        if (!failure.empty())
        {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.counters["startup_longest_ms"] = longest;
    state.counters["at_frame"] = longestAt;
    state.counters["frames"] = frames / double(state.iterations());
    unsetenv("XDG_DATA_HOME");
}
BENCHMARK(BM_StartUpFrameOnGl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
