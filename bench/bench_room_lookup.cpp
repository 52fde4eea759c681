// A chapter whose room list is long: a change of the chapter's store told to
// the room entered, and the check that a room may be entered (asked at every
// move), against the same in a chapter that lists its one room alone, in the
// same run. The argument is the number of names the list holds before the room
// (200,000 names of no room); the baseline is 0. Both should cost alike.
#include "bench/BenchChapter.h"
#include "bench/BenchScreen.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CRoomBase.h"
#include "tests/support/ClassesUpToQuest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace vorn;

namespace
{

struct Fixture : bench::BenchScreen
{
    Fixture() : BenchScreen(test::RegisterClassesUpToQuest)
    {
        files.core.SetAssign(L"gamedata", aFileSystem::aPath(L"testdir:data"));
        files.dir.Write("data/_Locations/Manor/Hall/room.ini", "[Room]\nClass=RoomBase\n");
        files.dir.Write("data/_Locations/Manor/Hall/objects.ini",
                        "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n");
        files.dir.Write("data/_Chapters/bench/_chapter.lua", "");
        ui = std::make_unique<qe::CDialogManager>();
    }

    // The chapter listing names before its room, in the room.
    void Start(int names)
    {
        if (chapter && listed == names)
            return;
        room.reset();
        chapter.reset();
        std::string list;
        for (int i = 0; i < names; ++i)
            list += "Gate" + std::to_string(100000 + i) + "\n";
        files.dir.Write("data/_Chapters/bench/_rooms.list", list + "Hall\n");
        chapter = std::make_unique<qe::CChapterBase>();
        room = bench::StartBenchChapter(*chapter, global);
        chapter->SetCurrentRoom(room, true);
        listed = names;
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
    int listed = -1;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_StoreChangeTold(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    fixture.Start(static_cast<int>(state.range(0)));
    qe::CGameDataStore& store = fixture.chapter->GetChapterStore();
    int64_t value = 0;
    for (auto _ : state)
    {
        aVariant changed;
        changed.SetInt(static_cast<int32_t>(++value & 0xFFFF));
        store.SetValue("door", changed);
    }
}

void BM_RoomMayBeEntered(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    fixture.Start(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.chapter->CheckAvailableRoom("Hall", false));
}

} // namespace

BENCHMARK(BM_StoreChangeTold)->Arg(0)->Arg(200000);
BENCHMARK(BM_RoomMayBeEntered)->Arg(0)->Arg(200000);
