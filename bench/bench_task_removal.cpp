// Taking k of a room's n tasks away, replacing k of them or adding k, while the
// game panel shows that room's task list: the manager's change and the panel's list
// made ready for its next frame (its rows read once). The baseline, run first at
// each size, is the list filled once from the room's n tasks. "ratio" is the
// change's time over the baseline's: the panel's share is one pass over the list
// whatever k is, plus a new row for each replaced or added task; what grows beyond
// that is the manager's own work (an erase by place closes its gap, an addition
// looks for its name).
#include "bench/BenchChapter.h"
#include "bench/BenchScreen.h"
#include "bench/BenchTiming.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CGameSettings.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CRoomBase.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/ClassesUpToGame.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace vorn;

namespace
{

const char* const kGui = "window GamePanel\n{\n  AreaRect 0 568 1024 200\n"
                         "  widget Panel_CENTER\n  {\n    AreaRect 100 0 824 200\n"
                         "    statictext ItemsTask\n    {\n      AreaRect 10 10 804 180\n      Font fix\n"
                         "      TextNormalColor FFFFFFFF\n      TextDisabledColor FF808080\n    }\n  }\n}\n";

struct Fixture : bench::BenchScreen
{
    Fixture() : BenchScreen(test::RegisterClassesUpToGame)
    {
        files.core.SetAssign(L"gamedata", aFileSystem::aPath(L"testdir:data"));
        AddFixFont();
        resources.LoadTasks(LOAD_MODE_AT_ONCE);

        files.dir.Write("data/_Locations/Manor/Hall/room.ini", "[Room]\nClass=RoomBase\n");
        files.dir.Write("data/_Locations/Manor/Hall/objects.ini",
                        "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n");
        files.dir.Write("data/_Chapters/bench/_rooms.list", "Hall\n");
        files.dir.Write("data/_Chapters/bench/_chapter.lua", "\n");

        files.dir.Write("panel.gui", kGui);
        ui = std::make_unique<qe::CDialogManager>();
        ui->LoadAndCreateDialogs("testdir:panel.gui");
        panel = dynamic_cast<CGamePanel*>(ui->GetDialog("GamePanel"));
        if (panel == nullptr)
            std::abort();
        panel->Show();

        chapter = std::make_unique<qe::CChapterBase>();
        room = bench::StartBenchChapter(*chapter, global);
        if (!room || room->GetTaskManager() == nullptr)
            std::abort();
    }

    ~Fixture()
    {
        panel->SetRoom(nullptr);
        room.reset();
        chapter.reset();
        ui.reset();
    }

    // The room's n tasks, every third one completed, shown by the panel.
    void ShowTasks(int64_t n)
    {
        panel->SetRoom(nullptr);
        qe::CTaskManager& tasks = *room->GetTaskManager();
        tasks.ClearAll();
        for (int64_t i = 0; i < n; ++i)
            tasks.AddSingle("task" + std::to_string(i));
        for (int64_t i = 0; i < n; i += 3)
            tasks.GetTaskByNum(static_cast<int32_t>(i))->MarkCompleted();
        panel->SetRoom(room);
        panel->ShowTask();
        if (panel->GetTaskList().GetRowCount() != static_cast<uint32_t>(n))
            std::abort();
    }

    CGameSettings settings;
    qe::CQeSetup setup;
    qe::CQeCursor cursor;
    qe::CGameDataStore global;
    std::unique_ptr<qe::CDialogManager> ui;
    CGamePanel* panel = nullptr;
    std::unique_ptr<qe::CChapterBase> chapter;
    std::shared_ptr<qe::CRoomBase> room;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

std::map<int64_t, double> g_fillSeconds;

// k picks spread over n: the first, the last and evenly between.
bool Picked(int64_t index, int64_t n, int64_t k)
{
    if (k <= 1)
        return index == 0;
    return index * (k - 1) % (n - 1) < k - 1 || index == n - 1;
}

template <class Change> void TimeChange(benchmark::State& state, const Change& change)
{
    Fixture& fixture = GetFixture();
    const int64_t n = state.range(0);
    double seconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.ShowTasks(n);
        state.ResumeTiming();
        seconds +=
            bench::TimeIteration(state,
                                 [&]
                                 {
                                     change(*fixture.room->GetTaskManager(), n, state.range(1));
                                     benchmark::DoNotOptimize(fixture.panel->GetTaskList().GetRowCount());
                                 });
    }
    const double baseline = g_fillSeconds[n];
    if (baseline > 0.0)
        state.counters["ratio"] = seconds / double(state.iterations()) / baseline;
    else
        state.SkipWithError("the baseline did not run");
}

void BM_FillOnce(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        fixture.ShowTasks(state.range(0));
        state.ResumeTiming();
        seconds += bench::TimeIteration(state, [&] { fixture.panel->FillTaskList(); });
    }
    g_fillSeconds[state.range(0)] = seconds / double(state.iterations());
}

// As a damaged save's dead tasks go: one pass, one removing event per task.
void BM_EraseWhere(benchmark::State& state)
{
    TimeChange(state,
               [](qe::CTaskManager& tasks, int64_t n, int64_t k)
               {
                   int64_t index = 0;
                   tasks.EraseWhere([&](const qe::CGameTask&) { return Picked(index++, n, k); });
               });
}

// As the scripts' calls do: one task at a time, by its place.
void BM_EraseAt(benchmark::State& state)
{
    TimeChange(state,
               [](qe::CTaskManager& tasks, int64_t n, int64_t k)
               {
                   for (int64_t i = n - 1; i >= 0; --i)
                       if (Picked(i, n, k))
                           tasks.EraseAt(static_cast<int32_t>(i));
               });
}

// As the generator draws new tasks for found ones.
void BM_Replace(benchmark::State& state)
{
    TimeChange(
        state,
        [](qe::CTaskManager& tasks, int64_t n, int64_t k)
        {
            for (int64_t i = 0; i < n; ++i)
                if (Picked(i, n, k))
                    tasks.GetTaskByNum(static_cast<int32_t>(i))->ReplaceBySingle("new" + std::to_string(i));
        });
}

// As a script adds tasks one by one.
void BM_Add(benchmark::State& state)
{
    TimeChange(state,
               [](qe::CTaskManager& tasks, int64_t, int64_t k)
               {
                   for (int64_t i = 0; i < k; ++i)
                       tasks.AddSingle("new" + std::to_string(i));
               });
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    for (const auto& [n, k] : std::vector<std::pair<int64_t, int64_t>>{
             {1000, 15}, {4000, 15}, {16000, 15}, {1000, 500}, {4000, 2000}, {16000, 8000}})
        bench->Args({n, k});
    bench->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

void FillSizes(benchmark::internal::Benchmark* bench)
{
    for (const int64_t n : {1000, 4000, 16000})
        bench->Args({n, 0});
    bench->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

} // namespace

BENCHMARK(BM_FillOnce)->Apply(FillSizes);
BENCHMARK(BM_EraseWhere)->Apply(Sizes);
BENCHMARK(BM_EraseAt)->Apply(Sizes);
BENCHMARK(BM_Replace)->Apply(Sizes);
BENCHMARK(BM_Add)->Apply(Sizes);
