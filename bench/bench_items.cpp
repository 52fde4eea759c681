// Finding the item under the mouse: CLogicItemManager::GetItemAtPoint over a
// room of 300 sprite items (hidden check, the normal picture's rectangle,
// rotation and pixel test, last drawn first) against a plain loop over the same
// sprites that tests the rectangle and asks Sprite::GetPixel, at the same points,
// (with the same one-pixel cross), in the same run. The item benchmark reports its time over the plain loop
// as "ratio"; the goal is at most 2. Both time processor work, and the ratio
// takes the plain loop run beside the item search in each iteration: on a
// shared machine the wall time, and the load from one benchmark to the next,
// swung the ratio between repetitions.
#include "bench/BenchTiming.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CLogicItemManager.h"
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

constexpr int kItems = 300;
constexpr int kSide = 32;

struct Fixture
{
    Fixture() : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        test::RegisterClassesUpToQuest();
        test::InstallHeadlessMachine(machine, windows, cursors);
        server = std::make_unique<aGraphServer>(1024, 768, false, false, true, false, true);

        // A disc: the corners are transparent, so the pixel test decides.
        aImage image;
        image.Create(kSide, kSide);
        ImageLockInfo info;
        if (!image.Lock(info, nullptr, false))
            std::abort();
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
            {
                const int dx = x - kSide / 2;
                const int dy = y - kSide / 2;
                info.pixels[y * info.pitch + x] = dx * dx + dy * dy < kSide * kSide / 4 ? 0xFF808080u : 0u;
            }
        image.Unlock();
        resources.AddResource("lamp", "Bench", std::make_shared<Sprite>(image, Rect(0, 0, kSide, kSide)));
        sprite = resources.GetSprite("lamp", "Bench", false);
        if (sprite == nullptr)
            std::abort();

        // Overlapping rows, as in a cluttered hidden-object scene.
        std::string text;
        for (int i = 0; i < kItems; ++i)
        {
            const int x = i % 30 * 24;
            const int y = i / 30 * 20;
            text += "[lamp" + std::to_string(i) +
                    "]\nClass=sprite\nImage=lamp\nPosition=" + std::to_string(x) + " " + std::to_string(y) +
                    "\n";
            positions.emplace_back(x, y);
        }
        aFileSystem::aOptionsFile objects;
        objects.Parse(text);
        manager.CreateItems("Bench", nullptr, &objects, nullptr);
        if (manager.GetItemCount() != kItems)
            std::abort();
        for (int y = 0; y < 220; y += 7)
            for (int x = 0; x < 740; x += 13)
                points.emplace_back(x, y);
    }

    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::unique_ptr<aGraphServer> server;
    aResManager resources;
    const Sprite* sprite = nullptr;
    std::vector<Point> positions;
    std::vector<Point> points;
    qe::CLogicItemManager manager;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// The same one-pixel cross as the sprite objects' own test, over the rectangles.
bool PlainHit(const Fixture& fixture, const Point& p)
{
    static const Point kCross[] = {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (int i = kItems - 1; i >= 0; --i)
    {
        const Point& at = fixture.positions[size_t(i)];
        for (const Point& step : kCross)
        {
            const int x = p.x + step.x - at.x;
            const int y = p.y + step.y - at.y;
            if (x >= 0 && y >= 0 && x < kSide && y < kSide && (fixture.sprite->GetPixel(x, y) >> 24) != 0)
                return true;
        }
    }
    return false;
}

int PlainHits(const Fixture& fixture)
{
    int hits = 0;
    for (const Point& p : fixture.points)
        if (PlainHit(fixture, p))
            ++hits;
    return hits;
}

void BM_SpritePixelLoop(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        int hits = 0;
        bench::ProcessorTimeIteration(state, [&] { hits = PlainHits(fixture); });
        benchmark::DoNotOptimize(hits);
        // The recording device logs every pixel read: kept, the log grew by
        // gigabytes and each run timed a larger heap.
        fixture.machine->ClearCalls();
    }
}

void BM_GetItemAtPoint(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    double plainSeconds = 0.0;
    int hits = 0;
    int plainHits = 0;
    for (auto _ : state)
    {
        hits = 0;
        seconds += bench::ProcessorTimeIteration(state,
                                                 [&]
                                                 {
                                                     for (const Point& p : fixture.points)
                                                         hits += fixture.manager.GetItemAtPoint(p) != nullptr
                                                                     ? 1
                                                                     : 0;
                                                     benchmark::DoNotOptimize(hits);
                                                 });
        plainSeconds += bench::ProcessorSeconds([&] { plainHits = PlainHits(fixture); });
        benchmark::DoNotOptimize(plainHits);
        fixture.machine->ClearCalls();
    }
    // Both loops must find the same items, or the comparison means nothing.
    if (plainSeconds > 0.0 && hits == plainHits)
    {
        state.counters["ratio"] = seconds / plainSeconds;
        state.counters["goal"] = 2.0;
    }
    else
        state.SkipWithError("the item search and the plain loop disagree");
}

} // namespace

BENCHMARK(BM_SpritePixelLoop)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
BENCHMARK(BM_GetItemAtPoint)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);
