// One playing frame of a chapter on the recording device: its update (the
// mouse handed to the room, the room's update with its items, the script's
// "OnUpdate", the cursor) and its drawing (the room's items, the dialogs, the
// cursor) over a room of 500 sprite items, against the room's item manager
// updating and drawing the same items by itself, in the same run. The chapter
// benchmark reports its time over the item manager's as "ratio"; the goal is
// at most 1.3.
#include "bench/BenchChapter.h"
#include "bench/BenchScreen.h"
#include "bench/BenchTiming.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CRoomBase.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/support/ClassesUpToQuest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace vorn;

namespace
{

constexpr int kItems = 500;
constexpr int kSide = 32;
constexpr float kStep = 1.0f / 60;

struct Fixture : bench::BenchScreen
{
    Fixture() : BenchScreen(test::RegisterClassesUpToQuest)
    {
        files.core.SetAssign(L"gamedata", aFileSystem::aPath(L"testdir:data"));

        // The room's one picture, in the room's group.
        aImage image;
        image.Create(kSide, kSide);
        ImageLockInfo info;
        if (!image.Lock(info, nullptr, false))
            std::abort();
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                info.pixels[y * info.pitch + x] = 0xFF808080u;
        image.Unlock();
        resources.AddResource("lamp", "Hall", std::make_shared<Sprite>(image, Rect(0, 0, kSide, kSide)));

        // Overlapping rows, as in a cluttered hidden-object scene; items take the mouse.
        std::string objects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n";
        for (int i = 0; i < kItems; ++i)
            objects += "[lamp" + std::to_string(i) + "]\nClass=sprite\nImage=lamp\nPosition=" +
                       std::to_string(i % 40 * 24) + " " + std::to_string(i / 40 * 20) + "\n";
        files.dir.Write("data/_Locations/Manor/Hall/room.ini", "[Room]\nClass=RoomBase\n");
        files.dir.Write("data/_Locations/Manor/Hall/objects.ini", objects);
        files.dir.Write("data/_Chapters/bench/_rooms.list", "Hall\n");
        files.dir.Write("data/_Chapters/bench/_chapter.lua", "frames = 0\nfunction OnUpdate(dt) frames = frames + 1 end\n");

        ui = std::make_unique<qe::CDialogManager>();
        chapter = std::make_unique<qe::CChapterBase>();
        room = bench::StartBenchChapter(*chapter, global);
        if (!room || room->GetItemManager() == nullptr || room->GetItemManager()->GetItemCount() != kItems + 1)
            std::abort();
        chapter->SetCurrentRoom(room, true);

        // The mouse rests on an item, so every frame hit-tests the room.
        platform::HeadlessInputSystem::Frame frame;
        frame.moveCursor = true;
        frame.cursorX = 500;
        frame.cursorY = 200;
        devices.Push(frame);
        input->Update();
    }

    ~Fixture()
    {
        room.reset();
        chapter.reset();
        ui.reset();
    }

    qe::CQeSetup setup;
    qe::CQeCursor cursor;
    qe::CGameDataStore global;
    std::unique_ptr<qe::CDialogManager> ui;
    std::unique_ptr<qe::CChapterBase> chapter;
    std::shared_ptr<qe::CRoomBase> room;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

double g_managerSeconds = 0.0;

void BM_ItemManagerFrame(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    qe::CLogicItemManager& manager = *fixture.room->GetItemManager();
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            manager.Update(kStep);
                                            fixture.server->beginScene();
                                            manager.Render(1.0f);
                                            fixture.server->endScene();
                                        });
        fixture.machine->ClearCalls();
    }
    g_managerSeconds = seconds / double(state.iterations());
}

void BM_ChapterFrame(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            fixture.chapter->Update(kStep);
                                            fixture.server->beginScene();
                                            fixture.chapter->Render();
                                            fixture.server->endScene();
                                        });
        fixture.machine->ClearCalls();
    }
    if (g_managerSeconds > 0.0 && fixture.room->GetState() == qe::CRoomBase::ROOM_Entered)
    {
        state.counters["ratio"] = seconds / double(state.iterations()) / g_managerSeconds;
        state.counters["goal"] = 1.3;
    }
    else
        state.SkipWithError("the room is not on screen, or the baseline did not run");
}

} // namespace

BENCHMARK(BM_ItemManagerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_ChapterFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
