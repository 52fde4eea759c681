// A room's worth of sprite objects drawn through CVizObject::Render (colour,
// zoom about the centre, draw-mode and stencil bookkeeping) against the same
// sprites drawn straight with Sprite::Draw, on the recording device, in the
// same run. The object benchmark reports its time over the plain one as
// "ratio"; the goal is at most 1.3.
#include "bench/BenchTiming.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CVizObject.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/support/ClassesUpToQuest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;

namespace
{

// Positions put 30 objects to a row, 32 apart in x and 24 apart in y, so 500 objects fill 16 full
// rows plus 20 in a 17th, reaching x 928 and y 384. The 32-high sprites overlap the next row by 8
// pixels.
constexpr int kObjects = 500;

struct Fixture
{
    // The headless device is made in the initializer list because the body installs it before it
    // constructs aGraphServer.
    Fixture() : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        test::RegisterClassesUpToQuest();
        test::InstallHeadlessMachine(machine, windows, cursors);
        server = std::make_unique<aGraphServer>(1024, 768, false, false, true, false, true);

        aImage image;
        image.Create(32, 32);
        ImageLockInfo info;
        if (!image.Lock(info, nullptr, false))
            std::abort();
        // Each pixel is opaque. Red rises 8 per column and blue 8 per row, so pixel (31, 31) has
        // red 248 and blue 248. Rows are indexed by info.pitch rather than by 32, so row padding
        // in the locked image is skipped.
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                info.pixels[y * info.pitch + x] = 0xFF000000u | (x * 8) << 16 | (y * 8);
        image.Unlock();
        // The sprite is added under the name "lamp" and group "Bench", which are the Image name
        // and group each object below is loaded with.
        resources.AddResource("lamp", "Bench", std::make_shared<Sprite>(image, Rect(0, 0, 32, 32)));
        sprite = resources.GetSprite("lamp", "Bench", false);
        if (sprite == nullptr)
            std::abort();

        for (int i = 0; i < kObjects; ++i)
        {
            const std::string name = "lamp" + std::to_string(i);
            aFileSystem::aOptionsFile ini;
            // The colour C0FFFFFF matches the aColor that BM_SpriteDraw passes, so both benchmarks
            // draw with the same tint.
            ini.Parse("[" + name + "]\nImage=lamp\nPosition=" + std::to_string(i % 30 * 32) + " " +
                      std::to_string(i / 30 * 24) + "\nColor=C0FFFFFF\n");
            ini.SetSection(name);
            std::shared_ptr<qe::CVizObject> object(qe::CVizObject::Create("sprite"));
            object->Load(name, "Bench", ini);
            objects.push_back(object);
        }
    }

    // One frame of draw(), timed without the frame's own begin and end.
    template <class Draw> double Frame(benchmark::State& state, Draw draw)
    {
        // If beginScene fails, the whole run aborts instead of timing draws made outside a scene.
        if (!server->beginScene())
            std::abort();
        // Only draw is timed. endScene and ClearCalls run outside the timed part.
        const double seconds = bench::TimeIteration(state, draw);
        server->endScene();
        // Clearing the device's recorded calls after every frame keeps the record from growing
        // across iterations.
        machine->ClearCalls();
        return seconds;
    }

    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::unique_ptr<aGraphServer> server;
    aResManager resources;
    const Sprite* sprite = nullptr;
    std::vector<std::shared_ptr<qe::CVizObject>> objects;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

double g_plainSeconds = 0.0;

void BM_SpriteDraw(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    // A unit scale, a zero angle and a centre at the origin give the plain draw no zoom, which
    // matches Render(1.0f).
    const aVector2 scale(1.0f, 1.0f);
    const aVector2 centre(0.0f, 0.0f);
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += fixture.Frame(state,
                                 [&]
                                 {
                                     for (const auto& object : fixture.objects)
                                     {
                                         const aVector2 at = object->GetPosition();
                                         fixture.sprite->Draw(&at, aColor(0xC0FFFFFFu), &scale, 0, 0.0f, &centre);
                                     }
                                 });
    }
    // This stores the mean seconds per frame, which BM_VizObjectRender divides by.
    g_plainSeconds = seconds / double(state.iterations());
}

void BM_VizObjectRender(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += fixture.Frame(state,
                                 [&]
                                 {
                                     for (const auto& object : fixture.objects)
                                         object->Render(1.0f);
                                 });
    }
    // If BM_SpriteDraw did not run, g_plainSeconds stays 0 and no ratio is reported.
    if (g_plainSeconds > 0.0)
    {
        // For example, 1.2 ms per object frame over 1.0 ms per plain frame gives a ratio of 1.2,
        // which is within the goal.
        state.counters["ratio"] = seconds / double(state.iterations()) / g_plainSeconds;
        state.counters["goal"] = 1.3;
    }
}

} // namespace

// BM_SpriteDraw is registered first so that it runs first and sets g_plainSeconds before
// BM_VizObjectRender reads it.
BENCHMARK(BM_SpriteDraw)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_VizObjectRender)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
