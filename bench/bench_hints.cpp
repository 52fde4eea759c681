// The hint search between the two rooms farthest apart of a large chapter map
// (5 000 rooms, 20 000 one-way links read from "Map.ini") against a plain
// breadth-first search over integer adjacency lists of the same graph, in the
// same run. "ratio" is CalcPath's time over the plain search's; the goal is at
// most 3.
#include "bench/BenchTiming.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "game/app/CHintMap.h"
#include "game/app/HintRoomList.h"
#include "tests/support/ClassesUpToGame.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;

namespace
{

// With the four steps below, each of the 5 000 rooms gets four outgoing links, 20 000 in all.
constexpr int kRooms = 5000;
// Room i leads to (i + step) % 5000, so room 4999 with step 7 leads to room 6. Step 1 alone makes
// every room reachable from room 0.
constexpr int kSteps[] = {1, 7, 97, 991};

// BM_PlainSearch writes this per-iteration average and BM_CalcPath reads it. While it is still
// zero, no ratio is reported.
double g_plainSeconds = 0.0;

std::string Room(int index)
{
    // The names must match between _rooms.list, the Map.ini sections and the CalcPath arguments,
    // e.g. "Room_42".
    return "Room_" + std::to_string(index);
}

// The same graph as numbers: room i leads to i + step for each step.
std::vector<std::vector<int>> Adjacency()
{
    std::vector<std::vector<int>> links(kRooms);
    for (int i = 0; i < kRooms; ++i)
        for (const int step : kSteps)
            links[i].push_back((i + step) % kRooms);
    return links;
}

// Breadth-first from start; the path to target (empty when none), rooms as numbers.
std::vector<int> PlainPath(const std::vector<std::vector<int>>& links, int start, int target)
{
    // from[r] is the room r was first reached from, or -1 while unreached. Marking start first
    // keeps it from being queued again, so start == target returns empty.
    std::vector<int> from(links.size(), -1);
    std::vector<int> queue;
    // Each room is queued at most once, so this reserve avoids regrowth.
    queue.reserve(links.size());
    from[start] = start;
    queue.push_back(start);
    for (size_t head = 0; head < queue.size(); ++head)
    {
        const int room = queue[head];
        for (const int next : links[room])
        {
            if (from[next] != -1)
                continue;
            from[next] = room;
            // The target is caught when discovered rather than when dequeued. For target 8: 1 is
            // reached from 0 before 7, then 8 from 1. The walk back gives [8,1,0], which reverses
            // to [0,1,8], three rooms.
            if (next == target)
            {
                std::vector<int> path{next};
                for (int r = room; r != start; r = from[r])
                    path.push_back(r);
                path.push_back(start);
                std::reverse(path.begin(), path.end());
                return path;
            }
            queue.push_back(next);
        }
    }
    return {};
}

// The room last reached from room 0: one of the farthest from it.
int Farthest(const std::vector<std::vector<int>>& links)
{
    std::vector<int> from(links.size(), -1);
    std::vector<int> queue{0};
    from[0] = 0;
    // The queue holds rooms in order of distance from 0, so its last entry is at the greatest
    // distance.
    for (size_t head = 0; head < queue.size(); ++head)
        for (const int next : links[queue[head]])
            if (from[next] == -1)
            {
                from[next] = queue[head];
                queue.push_back(next);
            }
    return queue.back();
}

struct Chapter
{
    HintRoomList rooms;
    CHintMap map;
    bool ready = false;
};

// The lambda runs once per process; every call just copies its result into ready.
Chapter& Loaded()
{
    static Chapter chapter;
    static const bool done = []
    {
        // Classes and file system plugins must be registered before any path below is used.
        vorn::test::RegisterClassesUpToGame();
        (new vorn::aFileSystem::aFSCore())->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(L"temp:HintPathBench\\Hints"));
        std::string list;
        std::string map;
        // _rooms.list gets one room name per line. Map.ini gets one section per room, each line
        // naming a destination room with value door_<step>.
        for (int i = 0; i < kRooms; ++i)
        {
            list += Room(i) + "\n";
            map += "[" + Room(i) + "]\n";
            for (const int step : kSteps)
                map += Room((i + step) % kRooms) + "=door_" + std::to_string(step) + "\n";
        }
        const auto save = [](const wchar_t* name, const std::string& text)
        { return vorn::aFileSystem::SaveFile(aPath(name), text.data(), static_cast<uint32_t>(text.size())); };
        if (!save(L"temp:HintPathBench\\_rooms.list", list) ||
            !save(L"temp:HintPathBench\\Hints\\Map.ini", map))
            return false;
        // The rooms load first because the map load takes the room list.
        return chapter.rooms.Load(aPath(L"temp:HintPathBench")) &&
               chapter.map.Load(aPath(L"temp:HintPathBench\\Hints"), chapter.rooms);
    }();
    chapter.ready = done;
    return chapter;
}

void BM_PlainSearch(benchmark::State& state)
{
    // The graph and target are built outside the timed work; only PlainPath is timed.
    const std::vector<std::vector<int>> links = Adjacency();
    const int target = Farthest(links);
    double seconds = 0.0;
    size_t length = 0;
    for (auto _ : state)
    {
        seconds += vorn::bench::TimeIteration(state, [&] { length = PlainPath(links, 0, target).size(); });
        benchmark::DoNotOptimize(length);
    }
    // This counts rooms on the path including both ends, not links.
    state.counters["rooms"] = double(length);
    g_plainSeconds = seconds / double(state.iterations());
}

void BM_CalcPath(benchmark::State& state)
{
    Chapter& chapter = Loaded();
    if (!chapter.ready)
    {
        state.SkipWithError("map not written or read");
        return;
    }
    const std::vector<std::vector<int>> links = Adjacency();
    const int target = Farthest(links);
    // CalcPath must return a path of the same room count as the breadth-first one, i.e. a shortest
    // one.
    const size_t expected = PlainPath(links, 0, target).size();
    double seconds = 0.0;
    CHintMap::Path path;
    for (auto _ : state)
    {
        seconds +=
            vorn::bench::TimeIteration(state, [&] { path = chapter.map.CalcPath(Room(0), Room(target)); });
        if (path.size() != expected)
        {
            state.SkipWithError("a path of another length");
            return;
        }
    }
    state.counters["rooms"] = double(path.size());
    if (g_plainSeconds > 0.0)
    {
        // Both sides are per-iteration averages, so this is the mean CalcPath time over the mean
        // plain time.
        state.counters["ratio"] = seconds / double(state.iterations()) / g_plainSeconds;
        state.counters["goal"] = 3.0;
    }
}

} // namespace

// The plain search is registered first so that g_plainSeconds is set before BM_CalcPath runs.
// Manual time reports what the timed lambdas measure.
BENCHMARK(BM_PlainSearch)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_CalcPath)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
