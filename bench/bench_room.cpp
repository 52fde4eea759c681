// One frame of a room of 500 sprite items on the recording device: the mouse
// dispatch the chapter gives the current room (hit test, then the mouse update
// with its active item), the room's update (items, sounds, the script's
// "OnUpdate") and its drawing (clipped to its screen rect), against the room's
// own item manager updating and drawing the same items, in the same run. The
// room benchmark reports its time over the item manager's as "ratio"; the goal
// is at most 1.3.
#include "bench/BenchTiming.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomResourcesMap.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/support/ClassesUpToQuest.h"
#include "tests/support/Doubles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;
using vorn::aFileSystem::aPath;

namespace
{

// Builds a room of 499 overlapping 32-pixel lamp sprites over a background in a temp folder, loads
// it through a headless graphics server, and enters it once in a fixture that both benchmarks
// share. BM_ItemManagerFrame times the room's item manager alone and leaves its mean frame time in
// g_itemsSeconds. BM_RoomFrame divides its own mean frame by that value, so it must run second, as
// the registration order arranges. Mouse positions come from a fixed grid that the room frames
// step through.
constexpr int kItems = 500;
constexpr int kSide = 32;
constexpr float kDt = 0.02f;

bool Save(const aPath& path, const std::string& text)
{
    return aFileSystem::SaveFile(path, text.data(), uint32_t(text.size()));
}

struct Fixture
{
    Fixture() : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        test::RegisterClassesUpToQuest();
        core = std::make_unique<aFileSystem::aFSCore>();
        const aPath roomDir(folder.Combine(L"_Locations\\Bench\\Hall"));
        const aPath chapterDir(folder.Combine(L"_Chapters\\demo"));
        if (!core->RegisterPlugins() || !aFileSystem::CreateFolder(roomDir) || !aFileSystem::CreateFolder(chapterDir))
            std::abort();

        // Overlapping rows, as in a cluttered hidden-object scene, over a
        // background that takes no clicks.
        std::string objects = "[background]\nClass=rectangle\nSize=1024 768\nClickable=0\n";
        // The loop starts at 1 because the background is the first item, so 499 lamps and the
        // background make the kItems total checked below. Lamps sit 24 pixels apart, 8 less than
        // their side, so neighbours overlap: i = 41 lands at (24, 56), and the last, i = 499, at
        // (456, 672).
        for (int i = 1; i < kItems; ++i)
            objects += "[lamp" + std::to_string(i) + "]\nClass=sprite\nImage=lamp\nPosition=" +
                       std::to_string(i % 40 * 24) + " " + std::to_string(i / 40 * 56) + "\n";
        if (!Save(aPath(roomDir.Combine(L"objects.ini")), objects) ||
            !Save(aPath(chapterDir.Combine(L"Hall.lua")), "frames = 0\nfunction OnUpdate(dt) frames = frames + 1 end\n"))
            std::abort();
        core->SetAssign(L"gamedata", folder);

        test::InstallHeadlessMachine(machine, windows, cursors);
        server = std::make_unique<aGraphServer>(1024, 768, false, false, true, false, true);

        aImage image;
        image.Create(kSide, kSide);
        ImageLockInfo info;
        if (!image.Lock(info, nullptr, false))
            std::abort();
        // Every third diagonal pixel stays zero and the rest are opaque grey: (0,0) is zero and
        // (1,0) is grey.
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                info.pixels[y * info.pitch + x] = (x + y) % 3 != 0 ? 0xFF808080u : 0u;
        image.Unlock();

        // The lamp sprite is added by hand after the load, under the room's group "Hall", because
        // objects.ini names Image=lamp and no file for it is written; it must exist before Init
        // and OnEntry, after which the item count is checked.
        if (!room.AddResourcesToLoadTask("Hall", roomDir, chapterDir, nullptr, nullptr, nullptr))
            std::abort();
        resources.LoadTasks(LOAD_MODE_AT_ONCE);
        resources.AddResource("lamp", "Hall", std::make_shared<Sprite>(image, Rect(0, 0, kSide, kSide)));
        aFileSystem::aOptionsFile ini;
        room.Init(ini, Rect(0, 0, 1024, 768));
        room.OnEntry();
        if (room.GetItemManager() == nullptr || room.GetItemManager()->GetItemCount() != kItems ||
            room.GetState() != qe::CRoomBase::ROOM_Entered)
            std::abort();
        // Steps of 17 and 11 pixels give 61 columns (0 to 1020) and 70 rows (0 to 759), which is
        // 4270 points.
        for (int y = 0; y < 768; y += 11)
            for (int x = 0; x < 1024; x += 17)
                points.emplace_back(x, y);
    }

    test::ManualClock clock{0.0};
    std::unique_ptr<aFileSystem::aFSCore> core;
    const aPath folder{L"temp:bench_room"};
    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::unique_ptr<aGraphServer> server;
    aResManager resources;
    qe::CRoomResourcesMap roomsMap;
    qe::CRoomBase room;
    std::vector<Point> points;
    // Index of the next mouse point. It is never reset, so later runs carry on the cycle where
    // earlier ones stopped.
    size_t next = 0;
};

Fixture& GetFixture()
{
    // Built on first use, so whichever benchmark runs first pays for the setup outside its timing
    // loop.
    static Fixture fixture;
    return fixture;
}

// Mean seconds of one item-manager frame. It stays zero until BM_ItemManagerFrame has run, which
// BM_RoomFrame treats as an error.
double g_itemsSeconds = 0.0;

void BM_ItemManagerFrame(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    qe::CLogicItemManager& items = *fixture.room.GetItemManager();
    double seconds = 0.0;
    for (auto _ : state)
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            // The items are drawn with the room's own alpha,
                                            // position and zoom, so they show as the room would
                                            // show them.
                                            items.Update(kDt);
                                            fixture.server->beginScene();
                                            items.Render(fixture.room.GetAlpha(), &fixture.room.GetPosition(),
                                                         &fixture.room.GetZoom());
                                            fixture.server->endScene();
                                        });
    g_itemsSeconds = seconds / double(state.iterations());
}

void BM_RoomFrame(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    qe::CRoomBase& room = fixture.room;
    double seconds = 0.0;
    for (auto _ : state)
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            // The modulo wraps the index: frame 4270 takes the
                                            // first point again. The mouse update gets scene
                                            // coordinates and runs only when the hit test passes.
                                            const Point& mouse = fixture.points[fixture.next++ % fixture.points.size()];
                                            if (room.HitTest(mouse))
                                                room.OnMouseUpdate(room.ScreenToScene(mouse));
                                            room.Update(kDt);
                                            fixture.server->beginScene();
                                            room.Render();
                                            fixture.server->endScene();
                                        });
    if (g_itemsSeconds > 0.0)
    {
        // For example, 130 µs a room frame over 100 µs an item-manager frame gives 1.3, exactly
        // the goal's bound.
        state.counters["ratio"] = seconds / double(state.iterations()) / g_itemsSeconds;
        state.counters["goal"] = 1.3;
    }
    else
        state.SkipWithError("the item manager's frame did not run first");
}

} // namespace

// Registered first so that g_itemsSeconds is set before BM_RoomFrame reads it.
BENCHMARK(BM_ItemManagerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_RoomFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
