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
#include <functional>
#include <string>
#include <vector>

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

// What every run on OpenGL shares: SDL's offscreen driver and a user folder of
// its own, for as long as one benchmark lives.
class GlRuns
{
public:
    GlRuns()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("XDG_DATA_HOME", m_user.Path().c_str(), 1);
    }
    ~GlRuns() { unsetenv("XDG_DATA_HOME"); }
    GlRuns(const GlRuns&) = delete;
    GlRuns& operator=(const GlRuns&) = delete;

    // Opens the game, gives watch each frame and plays the steps, timed as the
    // iteration; "" or why it failed.
    static std::string Run(benchmark::State& state, const std::vector<PlayStep>& steps,
                           const std::function<void(bool loading, double ms)>& watch)
    {
        PlaythroughGl gl;
        std::string failure = gl.Open();
        Playthrough run(gl.Device());
        run.frameWatch = watch;
        if (failure.empty())
            vorn::bench::TimeIteration(state, [&] { failure = run.Run(steps); });
        run.Stop();
        return failure;
    }

private:
    TempDir m_user;
};

void BM_RoomLoadFrameOnGl(benchmark::State& state)
{
    const GlRuns runs;
    double loadingLongest = 0.0;
    double longest = 0.0;
    double loadingFrames = 0.0;
    for (auto _ : state)
    {
        const std::string failure = GlRuns::Run(state, arrival::Steps(),
                                                [&](bool loading, double ms)
                                                {
                                                    longest = std::max(longest, ms);
                                                    if (loading)
                                                    {
                                                        loadingLongest = std::max(loadingLongest, ms);
                                                        loadingFrames += 1.0;
                                                    }
                                                });
        if (!failure.empty())
        {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.counters["longest_ms"] = loadingLongest;
    state.counters["longest_any_ms"] = longest;
    state.counters["loading_frames"] = loadingFrames / double(state.iterations());
}
BENCHMARK(BM_RoomLoadFrameOnGl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_StartUpFrameOnGl(benchmark::State& state)
{
    const GlRuns runs;
    double longest = 0.0;
    double longestAt = 0.0;
    double frames = 0.0;
    for (auto _ : state)
    {
        double frame = 0.0;
        int shown = 0;
        const std::vector<PlayStep> steps = {
            arrival::Steps().front(),
            {"the title a second", [&shown](Playthrough&) { return ++shown > 60; }, nullptr, 10},
        };
        const std::string failure = GlRuns::Run(state, steps,
                                                [&](bool, double ms)
                                                {
                                                    frame += 1.0;
                                                    if (ms > longest)
                                                    {
                                                        longest = ms;
                                                        longestAt = frame;
                                                    }
                                                });
        frames += frame;
        if (!failure.empty())
        {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    state.counters["startup_longest_ms"] = longest;
    state.counters["at_frame"] = longestAt;
    state.counters["frames"] = frames / double(state.iterations());
}
BENCHMARK(BM_StartUpFrameOnGl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// The first frame of a game loop (Update and Render), at a first start and at
// a start again in the same folders after the window was closed, against the
// game loop's longest step (CGameLoop::kMaxStep, 40 ms: a longer frame is
// game time lost) and beside a steady frame of the same run (the median of 50
// frames in the title's second second, "steady_ms"; "ratio" is the first
// frame's time over it).
// The start draws the first frame itself (CGameLoop's last step of the start):
// what only a first draw did, the device building each kind of draw's pipeline
// on first use (on Mesa's software renderer, a compile of 100 ms and more) and
// the loading screen's pictures sent to the card, is then paid while
// starting, and the loop's first frame costs a steady one. What remains: the
// frames of the loading send the pictures the workers have finished since (a
// budget of aGraphServer::kLoadingUploadMs, but at least one picture each) and
// share the two cores with those workers, and the first start in a process
// meets pipelines of draws the loading screen makes only after its first
// update (its progress); a start again in the same process finds them built,
// so "again_first_ms" is the lower of the two. The frame that ends the loading,
// the start's longest now (BM_StartUpFrameOnGl), runs the engine script's
// OnEndLoadResources, which makes the title's, the profiles' and the story's
// dialogs from their GUI files: the content's own script.
void BM_FirstFrameOnGl(benchmark::State& state)
{
    const GlRuns runs;
    double first = 0.0;
    double again = 0.0;
    double steady = 0.0;
    for (auto _ : state)
    {
        std::vector<double> frames;
        size_t restart = 0;
        size_t steadyFrom = 0;
        int shown = 0;
        const auto aSecond = [&shown](Playthrough&) { return ++shown % 60 == 0; };
        const std::vector<PlayStep> steps = {
            arrival::Steps().front(),
            {"the title a second", aSecond, [&](Playthrough&) { steadyFrom = frames.size(); return ""; }, 10},
            {"the title another second", aSecond,
             play::Then({play::CloseWindow(), play::Restart(),
                         [&](Playthrough&)
                         {
                             restart = frames.size();
                             return "";
                         }}),
             10},
            arrival::Steps().front(),
        };
        std::string failure =
            GlRuns::Run(state, steps, [&frames](bool, double ms) { frames.push_back(ms); });
        if (failure.empty() && (restart == 0 || restart >= frames.size() || steadyFrom + 50 > restart))
            failure = "the frames were not counted";
        if (!failure.empty())
        {
            state.SkipWithError(failure.c_str());
            return;
        }
        std::vector<double> title(frames.begin() + std::ptrdiff_t(steadyFrom),
                                  frames.begin() + std::ptrdiff_t(steadyFrom + 50));
        std::nth_element(title.begin(), title.begin() + 25, title.end());
        first += frames.front();
        again += frames[restart];
        steady += title[25];
    }
    const double iterations = double(state.iterations());
    state.counters["first_ms"] = first / iterations;
    state.counters["again_first_ms"] = again / iterations;
    state.counters["steady_ms"] = steady / iterations;
    state.counters["ratio"] = steady > 0.0 ? first / steady : 0.0;
    state.counters["goal_ms"] = double(CGameLoop::kMaxStep) * 1000.0;
}
BENCHMARK(BM_FirstFrameOnGl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
