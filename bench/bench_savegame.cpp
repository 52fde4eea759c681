// Saving a game of 20 loaded rooms of 100 items each through the quest engine:
// the engine's section, the room manager with every room's section, the
// chapter, ambient and music, the CRC and the file. The file write alone (the
// same bytes through the file system's temporary-file-and-rename) is the
// baseline, run first; the save without it is reported as "ms", and over the
// 16 ms goal as "ratio" (goal at most 1).
#include "bench/BenchTiming.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/script/CProfileManager.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQuestEngine.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/support/ClassesUpToQuest.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;

namespace
{

constexpr int kRooms = 20;
constexpr int kItems = 100;
constexpr double kGoalSeconds = 0.016;

std::string RoomName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "Room%02d", i);
    return name;
}

struct Fixture
{
    Fixture() : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        test::RegisterClassesUpToQuest();
        test::InstallHeadlessMachine(machine, windows, cursors);
        server = std::make_unique<aGraphServer>(1024, 768, false, false, true, false, true);
        resources.EnableLoadOnMultiThreads(false);
        files.core.SetAssign(L"gamedata", aFileSystem::aPath(L"testdir:data"));

        std::string roomsList;
        std::string objects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n";
        std::string items;
        for (int i = 0; i < kItems; ++i)
        {
            const std::string name = "item" + std::to_string(i);
            objects += "[" + name + "]\nClass=rectangle\nPosition=" + std::to_string(i % 10 * 90) + " " +
                       std::to_string(i / 10 * 70) + "\nSize=40 40\n";
            items += "[" + name + "]\nIsISpyItem=" + std::to_string(i % 2) + "\n";
        }
        for (int r = 0; r < kRooms; ++r)
        {
            const std::string folder = "data/_Locations/Manor/" + RoomName(r) + "/";
            files.dir.Write(folder + "room.ini", "[Room]\nClass=RoomBase\n");
            files.dir.Write(folder + "objects.ini", objects);
            files.dir.Write(folder + "items.ini", items);
            roomsList += RoomName(r) + "\n";
        }
        files.dir.Write("data/qe_setup.ini", "[Room]\nRoomShowEffect=None\n");
        files.dir.Write("data/_Chapters/bench.list", "bench\n");
        files.dir.Write("data/_Chapters/bench/_rooms.list", roomsList);
        files.dir.Write("data/_Chapters/bench/_chapter.lua",
                        "visits = 0\nfunction OnSerialize(a) visits = a:Serialize(visits) end\n");
        std::filesystem::create_directories(files.dir.Path() / "Profiles");
        profiles.Init(aFileSystem::aPath((files.dir.Path() / "Profiles").wstring()));
        if (!profiles.CreateProfile("Bench", true))
            std::abort();

        engine = std::make_unique<qe::CQuestEngine>();
        if (!engine->OneTimeInit())
            std::abort();
        engine->StartEngine();
        if (!engine->PlayGame("bench.list", "ChapterBase", true))
            std::abort();
        qe::CChapterBase& chapter = *engine->GetCurrentChapter();
        for (int r = 0; r < kRooms; ++r)
            if (!chapter.AddRoomToLoadTask(RoomName(r)))
                std::abort();
        chapter.StartLoadingRooms();
        for (int frame = 0; frame < 100000 && chapter.GetTopState() != qe::CChapterBase::CS_Work; ++frame)
            engine->Update(1.0f / 60);
        for (int r = 0; r < kRooms; ++r)
            if (!chapter.GetRoomManager().IsRoomLoaded(RoomName(r)))
                std::abort();
        chapter.SetCurrentRoom(chapter.GetRoom(RoomName(0), true), true);

        path = engine->GetSaveFilePath();
        if (!engine->SaveGameToProfile())
            std::abort();
        std::ifstream in(std::filesystem::path(aFileSystem::GetRealName(path)), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        copyPath = aFileSystem::aPath((files.dir.Path() / "copy.save").wstring());
    }

    ~Fixture() { engine.reset(); }

    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::unique_ptr<aGraphServer> server;
    test::TestFileSystem files;
    aResManager resources;
    qe::CProfileManager profiles;
    std::unique_ptr<qe::CQuestEngine> engine;
    aFileSystem::aPath path;
    aFileSystem::aPath copyPath;
    std::vector<char> bytes;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

double g_flushSeconds = 0.0;

void BM_SaveFileFlush(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    for (auto _ : state)
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            if (!aFileSystem::SaveFile(fixture.copyPath, fixture.bytes.data(),
                                                                       uint32_t(fixture.bytes.size())))
                                                std::abort();
                                        });
    g_flushSeconds = seconds / double(state.iterations());
    state.counters["bytes"] = double(fixture.bytes.size());
}

void BM_SaveGame(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    bool saved = true;
    for (auto _ : state)
        seconds += bench::TimeIteration(state, [&] { saved = fixture.engine->SaveGameToProfile() && saved; });
    if (!saved || g_flushSeconds <= 0.0)
    {
        state.SkipWithError("the save failed, or the baseline did not run");
        return;
    }
    const double withoutFlush = seconds / double(state.iterations()) - g_flushSeconds;
    state.counters["ms"] = withoutFlush * 1000.0;
    state.counters["ratio"] = withoutFlush / kGoalSeconds;
    state.counters["goal"] = 1.0;
}

} // namespace

BENCHMARK(BM_SaveFileFlush)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SaveGame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
