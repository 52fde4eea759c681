#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <string>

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

// Runs work once, gives its processor time to state as the iteration's manual
// time, and returns it in seconds: the neighbours on a shared machine do not
// add to it.
template <typename Work> double ProcessorTimeIteration(benchmark::State& state, Work&& work)
{
    const std::clock_t start = std::clock();
    work();
    const double seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    state.SetIterationTime(seconds);
    return seconds;
}

// The processor time of work, in seconds, without giving it to any state: for
// a baseline timed beside the measured work in each iteration, so that both
// meet the same load of a shared machine.
template <typename Work> double ProcessorSeconds(Work&& work)
{
    const std::clock_t start = std::clock();
    work();
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// This thread's processor time of work, in seconds: the clock the frame's bound
// reads, which a busy neighbour on the same core does not add to.
template <typename Work> double ThreadSeconds(Work&& work)
{
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
}

// Keeps each kind's seconds a run by size, and reports a run's growth against
// the run of half its size, beside the goal of 2.5.
inline void ReportGrowth(benchmark::State& state, const std::string& kind, const double seconds)
{
    static std::map<std::string, std::map<int64_t, double>> perRuns;
    const double perRun = seconds / double(state.iterations());
    perRuns[kind][state.range(0)] = perRun;
    const auto half = perRuns[kind].find(state.range(0) / 2);
    if (half != perRuns[kind].end() && half->second > 0.0)
    {
        state.counters["growth"] = perRun / half->second;
        state.counters["goal"] = 2.5;
    }
}

} // namespace vorn::bench
