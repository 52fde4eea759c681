#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace vorn::bench
{

// Runs work once, gives its wall time to state as the iteration's manual time,
// and returns it in seconds, for benchmarks that time only part of an iteration.
template <typename Work> double TimeIteration(benchmark::State& state, Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count());
    return elapsed.count();
}

} // namespace vorn::bench
