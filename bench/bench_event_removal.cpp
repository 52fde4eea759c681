// Taking n connections out of one receiver's list, as a room's task list does when its
// tasks go (a save loaded over them, a chapter's end, EraseWhere): n senders connected to
// one receiver are destroyed in the order they connected, in reverse, or at random.
// The baseline, run first at each size and order, is the list as it was: each removal
// searches the list from its start, closes its gap at once and searches again for another
// entry of the connection. "ratio" is the engine's time over the baseline's (goal at most 1);
// "per_removal_ns" shows that the engine's cost stays flat as n grows.
#include "bench/BenchTiming.h"
#include "engine/core/aEventSender.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

using namespace vorn;

namespace
{

enum Order : int64_t
{
    Creation = 0,
    Reverse = 1,
    Random = 2,
};

std::vector<std::size_t> RemovalOrder(const std::size_t n, const int64_t order)
{
    std::vector<std::size_t> indices(n);
    std::iota(indices.begin(), indices.end(), std::size_t{0});
    if (order == Reverse)
        std::reverse(indices.begin(), indices.end());
    else if (order == Random)
        std::shuffle(indices.begin(), indices.end(), std::mt19937(17));
    return indices;
}

// The list as it was, reduced to its removal: the same entries, searches and compaction.
struct Entry
{
    int32_t filter = -1;
};
using EntryPtr = std::shared_ptr<Entry>;

class BaselineList
{
public:
    void Append(const EntryPtr& entry) { m_entries.push_back(entry); }

    bool RemoveFirst(const Entry* const entry, std::vector<EntryPtr>& released)
    {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [entry](const EntryPtr& held) { return held.get() == entry; });
        if (it == m_entries.end())
            return false;
        released.push_back(std::move(*it));
        *it = nullptr;
        m_entries.erase(std::remove(m_entries.begin(), m_entries.end(), nullptr), m_entries.end());
        return true;
    }

    bool Holds(const Entry* const entry) const
    {
        return std::any_of(m_entries.begin(), m_entries.end(),
                           [entry](const EntryPtr& held) { return held.get() == entry; });
    }

    std::size_t GetSize() const { return m_entries.size(); }

private:
    std::vector<EntryPtr> m_entries;
};

class Task : public Utils::aEventSender<Task>
{
};

class Manager : public Utils::aEventReceiver
{
public:
    int OnTaskEvent(Task*, int32_t, void*) { return 0; }
};

std::map<std::pair<int64_t, int64_t>, double> g_baselineSeconds;

void BM_BaselineRemoval(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::size_t> order = RemovalOrder(n, state.range(1));
    double seconds = 0.0;
    for (auto _ : state)
    {
        BaselineList list;
        std::vector<EntryPtr> entries(n);
        for (EntryPtr& entry : entries)
        {
            entry = std::make_shared<Entry>();
            list.Append(entry);
        }
        std::vector<EntryPtr> released;
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            for (const std::size_t index : order)
                                            {
                                                released.clear();
                                                if (!list.RemoveFirst(entries[index].get(), released) ||
                                                    list.Holds(entries[index].get()))
                                                    std::abort();
                                            }
                                        });
        if (list.GetSize() != 0)
            std::abort();
    }
    seconds /= double(state.iterations());
    g_baselineSeconds[{state.range(0), state.range(1)}] = seconds;
    state.counters["per_removal_ns"] = seconds * 1e9 / double(n);
}

void BM_EngineRemoval(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<std::size_t> order = RemovalOrder(n, state.range(1));
    double seconds = 0.0;
    for (auto _ : state)
    {
        Manager manager;
        std::vector<std::unique_ptr<Task>> tasks(n);
        for (std::unique_ptr<Task>& task : tasks)
        {
            task = std::make_unique<Task>();
            Task::Connect(task.get(), &manager, &Manager::OnTaskEvent);
        }
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            for (const std::size_t index : order)
                                                tasks[index].reset();
                                        });
        if (manager.GetConnections().GetSize() != 0)
            std::abort();
    }
    seconds /= double(state.iterations());
    state.counters["per_removal_ns"] = seconds * 1e9 / double(n);
    const auto baseline = g_baselineSeconds.find({state.range(0), state.range(1)});
    if (baseline == g_baselineSeconds.end() || baseline->second <= 0.0)
    {
        state.SkipWithError("the baseline did not run");
        return;
    }
    state.counters["ratio"] = seconds / baseline->second;
    state.counters["goal"] = 1.0;
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"n", "order"});
    for (const int64_t n : {1000, 10000, 40000})
    {
        for (const int64_t order : {Creation, Reverse, Random})
            bench->Args({n, order});
    }
}

} // namespace

BENCHMARK(BM_BaselineRemoval)->Apply(Sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_EngineRemoval)->Apply(Sizes)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
