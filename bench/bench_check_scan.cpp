// vorn-check's scan of a script for item handlers, on a long string whose
// bracket and number of lines both grow with the size: "growth" is a run's time
// over the run of half its size, beside the goal of 2.5 (linear, with room for
// the machine). A long string of n "=" held open over n lines once cost n * n.
#include "bench/BenchTiming.h"
#include "tools/check/ChapterCheck.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> Script(const int64_t size)
{
    const std::string level(static_cast<size_t>(size), '=');
    std::vector<std::string> lines;
    lines.push_back("s = [" + level + "[");
    for (int64_t i = 0; i < size; ++i)
        lines.push_back("function OnPickItem_x()");
    lines.push_back("]" + level + "] function OnPickItem_door() end");
    return lines;
}

void BM_ItemHandlersInALongString(benchmark::State& state)
{
    const std::vector<std::string> script = Script(state.range(0));
    double seconds = 0.0;
    for (auto _ : state)
    {
        size_t found = 0;
        seconds += vorn::bench::ProcessorTimeIteration(
            state, [&] { found = vorn::tools::FindItemHandlers(script).size(); });
        if (found != 1)
            state.SkipWithError("the handler after the long string was not found alone");
    }
    vorn::bench::ReportGrowth(state, "item handlers in a long string", seconds);
}

} // namespace

BENCHMARK(BM_ItemHandlersInALongString)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
