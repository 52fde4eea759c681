// Lists whose cost must grow linearly: N and 2N of one kind, timed in the same
// run, and "growth" the time at 2N over the time at N (goal at most 2.5, where
// time square to the size would give 4):
// - tasks added: N tasks added one at a time to a room's list of N, each name
//   checked against those there;
// - tasks erased by place: every other task of 2N taken out one at a time by
//   its place, from the front;
// - tasks erased by name: the same by their names;
// - done tasks of one name cleared: 2N tasks that share a name (a damaged save
//   or renames onto a taken name give that), every other one done, cleared;
// - connections: N connects and disconnects on one sender while a send on
//   another thread is held inside a handler, as a loader thread's may be.
// The time is the process's processor time, which the neighbours on a shared
// machine do not add to.
#include "engine/core/aEventReceiver.h"
#include "engine/core/aEventSender.h"
#include "quest/objects/CTaskManager.h"

#include "bench/BenchTiming.h"

#include <benchmark/benchmark.h>

#include <future>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;

namespace
{

std::vector<std::string> Names(int64_t count, const char* prefix)
{
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        names.push_back(prefix + std::to_string(i));
    return names;
}

void Fill(qe::CTaskManager& tasks, const std::vector<std::string>& names)
{
    for (const std::string& name : names)
        tasks.AddSingle(name);
}

void BM_TasksAdded(benchmark::State& state)
{
    const std::vector<std::string> old = Names(state.range(0), "old");
    const std::vector<std::string> added = Names(state.range(0), "new");
    double seconds = 0.0;
    for (auto _ : state)
    {
        qe::CTaskManager tasks;
        Fill(tasks, old);
        seconds += bench::ProcessorTimeIteration(state, [&] { Fill(tasks, added); });
        if (tasks.GetCount() != 2 * state.range(0))
            state.SkipWithError("a task was not added");
    }
    bench::ReportGrowth(state, "tasks added", seconds);
}

void BM_TasksErasedByPlace(benchmark::State& state)
{
    const std::vector<std::string> names = Names(2 * state.range(0), "t");
    double seconds = 0.0;
    for (auto _ : state)
    {
        qe::CTaskManager tasks;
        Fill(tasks, names);
        seconds += bench::ProcessorTimeIteration(state, [&] {
            for (int32_t i = 0; i < static_cast<int32_t>(state.range(0)); ++i)
                tasks.EraseAt(i);
        });
        if (tasks.GetCount() != state.range(0))
            state.SkipWithError("a task was not erased");
    }
    bench::ReportGrowth(state, "tasks erased by place", seconds);
}

void BM_TasksErasedByName(benchmark::State& state)
{
    const std::vector<std::string> names = Names(2 * state.range(0), "t");
    double seconds = 0.0;
    for (auto _ : state)
    {
        qe::CTaskManager tasks;
        Fill(tasks, names);
        seconds += bench::ProcessorTimeIteration(state, [&] {
            for (size_t i = 0; i < names.size(); i += 2)
                tasks.Erase(names[i]);
        });
        if (tasks.GetCount() != state.range(0))
            state.SkipWithError("a task was not erased");
    }
    bench::ReportGrowth(state, "tasks erased by name", seconds);
}

void BM_TasksOfOneNameCleared(benchmark::State& state)
{
    const std::vector<std::string> names = Names(2 * state.range(0), "t");
    double seconds = 0.0;
    for (auto _ : state)
    {
        qe::CTaskManager tasks;
        Fill(tasks, names);
        for (int32_t i = 0; i < tasks.GetCount(); ++i)
        {
            tasks.GetTaskByNum(i)->ReplaceBySingle("same");
            if (i % 2 == 0)
                tasks.GetTaskByNum(i)->MarkCompleted();
        }
        seconds += bench::ProcessorTimeIteration(state, [&] { tasks.ClearCompleted(); });
        if (tasks.GetCount() != state.range(0))
            state.SkipWithError("a done task was not cleared");
    }
    bench::ReportGrowth(state, "tasks of one name cleared", seconds);
}

class Src : public Utils::aEventSender<Src>
{
};

class Sink : public Utils::aEventReceiver
{
public:
    // Held without spinning, so that the wait adds no processor time.
    int OnEvent(Src*, int32_t, void*)
    {
        if (hold != nullptr)
        {
            entered->set_value();
            hold->wait();
        }
        return 0;
    }
    std::shared_future<void>* hold = nullptr;
    std::promise<void>* entered = nullptr;
};

void BM_Connections(benchmark::State& state)
{
    double seconds = 0.0;
    size_t slots = 0;
    for (auto _ : state)
    {
        Src sender;
        Sink held;
        Sink churn;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::promise<void> entered;
        held.hold = &released;
        held.entered = &entered;
        Src::Connect(&sender, &held, &Sink::OnEvent);
        std::thread walker([&] { sender.SendEvent(0, nullptr); });
        entered.get_future().wait();
        seconds += bench::ProcessorTimeIteration(state, [&] {
            for (int64_t i = 0; i < state.range(0); ++i)
            {
                Src::Connect(&sender, &churn, &Sink::OnEvent);
                Utils::aEventSenderBase::Disconnect(sender.GetListeners(), &churn, -1);
            }
        });
        slots = sender.GetListeners().GetSlotCount();
        release.set_value();
        walker.join();
    }
    state.counters["slots"] = double(slots);
    bench::ReportGrowth(state, "connections", seconds);
}

} // namespace

BENCHMARK(BM_TasksAdded)->Arg(16000)->Arg(32000)->Arg(64000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TasksErasedByPlace)->Arg(16000)->Arg(32000)->Arg(64000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TasksErasedByName)->Arg(16000)->Arg(32000)->Arg(64000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TasksOfOneNameCleared)->Arg(16000)->Arg(32000)->Arg(64000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Connections)->Arg(50000)->Arg(100000)->Arg(200000)->UseManualTime()->Unit(benchmark::kMillisecond);
