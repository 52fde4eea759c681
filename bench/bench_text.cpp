// Text blocks in a frame loop: Update on an unchanged block (what every frame
// pays) against the baseline of laying the same paragraph out again each time.
// The goal is that the unchanged Update costs a few style look-ups, so it stays
// orders of magnitude below the relayout, whatever the text's length.
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aTextBlock.h"
#include "engine/graphics/aTextStyle.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

using namespace vorn;
using vorn::aFileSystem::aPath;

namespace
{

// A font of the printable ASCII characters, 8 wide and 14 high, loaded once.
struct Fixture
{
    Fixture()
    {
        RegisterCoreClasses();
        core = std::make_unique<aFileSystem::aFSCore>();
        if (!core->RegisterPlugins() || !aFileSystem::CreateFolder(aPath(L"temp:bench_text")))
            std::abort();
        std::string description = "[General]\nTexture=bench.png\nCharSpacing=1\n[Charlist]\n";
        for (int code = 0x20; code < 0x7F; ++code)
            description +=
                std::to_string(code / 16) + "0123456789ABCDEF"[code % 16] + std::string("=0 0 8 14 0 1\n");
        const aPath file(L"temp:bench_text\\bench.font");
        if (!aFileSystem::SaveFile(file, description.data(), static_cast<uint32_t>(description.size())) ||
            !font.Load(file, "bench", nullptr, nullptr))
            std::abort();
        style.font = &font;
        style.wordWrap = true;
        for (int i = 0; i < 40; ++i)
            paragraph += L"The quick brown fox jumps over the lazy dog. ";
    }

    std::unique_ptr<aFileSystem::aFSCore> core;
    aFont font;
    aTextStyle style;
    std::wstring paragraph;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_TextBlockRelayout(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    aTextBlock block(fixture.paragraph, 300, 0, false);
    for (auto _ : state)
    {
        block.SetText(fixture.paragraph);
        block.Update(&fixture.style);
        benchmark::DoNotOptimize(block.GetLineCount());
    }
}
BENCHMARK(BM_TextBlockRelayout);

void BM_TextBlockUpdateUnchanged(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    aTextBlock block(fixture.paragraph, 300, 0, false);
    block.Update(&fixture.style);
    for (auto _ : state)
    {
        block.Update(&fixture.style);
        benchmark::DoNotOptimize(block.GetLineCount());
    }
}
BENCHMARK(BM_TextBlockUpdateUnchanged);

void BM_FontMeasure(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.font.GetTextSize(fixture.paragraph));
}
BENCHMARK(BM_FontMeasure);

} // namespace
