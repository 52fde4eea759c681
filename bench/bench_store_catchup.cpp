// A room entered after a million store changes: the keys waiting for it are
// gathered a few at a time (512 keys a call, as a frame's share does), against
// gathering them all in one call, the way a frame had to before, in the same
// run. Reported: the whole gathering's time, and "longest_call_ms", the most
// processor time one call held the frame.
#include "quest/world/CStoreChangeLog.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdint>
#include <string>

namespace
{

constexpr int kKeys = 1 << 20;

const qe::CStoreChangeLog& Changed()
{
    static qe::CStoreChangeLog log = []
    {
        qe::CStoreChangeLog made;
        for (int i = 0; i < kKeys; ++i)
            made.NoteChange("key" + std::to_string(i));
        return made;
    }();
    return log;
}

void Gather(benchmark::State& state, const size_t steps)
{
    qe::CStoreChangeLog log = Changed();
    double longest = 0;
    for (auto _ : state)
    {
        log.Forget("Hall");
        const auto begun = std::chrono::steady_clock::now();
        log.BeginCatchUp("Hall");
        for (;;)
        {
            const std::clock_t before = std::clock();
            const bool done = log.GatherCatchUp("Hall", steps);
            longest = std::max(longest, 1000.0 * double(std::clock() - before) / CLOCKS_PER_SEC);
            if (done)
                break;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count());
    }
    state.counters["longest_call_ms"] = longest;
}

void BM_GatherInOneCall(benchmark::State& state) { Gather(state, SIZE_MAX); }
void BM_GatherAFewAtATime(benchmark::State& state) { Gather(state, 512); }

} // namespace

BENCHMARK(BM_GatherInOneCall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GatherAFewAtATime)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
