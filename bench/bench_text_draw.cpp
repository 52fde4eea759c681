// Drawing a long text each frame on the 1024 x 768 headless screen. Baseline:
// BM_TextDrawOneScreenful, the same text cut to the lines that fill the screen.
// A 1 MB text laid out once draws only the lines that reach the screen, so its
// frame stays near the baseline; laying the 1 MB text out (once, when it is
// set) is timed apart, as is a paragraph for scale. An edit box 200 wide draws
// a 1 MB text scrolled to its end against the baseline BM_EditBoxDrawBoxful, a
// text that just fills the box: it draws only the glyphs in the box.
#include "bench/BenchScreen.h"
#include "engine/graphics/aTextBlock.h"
#include "engine/graphics/aTextStyle.h"
#include "engine/gui/EditBox.h"
#include "tests/support/ClassesUpToGraphics.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using namespace vorn;

namespace
{

struct Fixture : bench::BenchScreen
{
    Fixture() : BenchScreen(test::RegisterClassesUpToGraphics)
    {
        AddFixFont();
        resources.LoadTasks(LOAD_MODE_AT_ONCE);
        style.font = resources.GetFont("fix", "", false);
        if (style.font == nullptr)
            std::abort();
        style.wordWrap = true;
        for (int i = 0; i < 40; ++i)
            paragraph += L"The quick brown fox jumps over the lazy dog. ";
        while (longText.size() < (1u << 20))
            longText += L"AB BA ";
    }

    aTextStyle style;
    std::wstring paragraph;
    std::wstring longText;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void Drawn(benchmark::State& state, const std::wstring& text)
{
    Fixture& fixture = GetFixture();
    aTextBlock block(text, 1024, 768, false);
    block.Update(&fixture.style);
    for (auto _ : state)
    {
        fixture.server->beginScene();
        block.Update(&fixture.style);
        block.Draw(aVector2(0.0f, 0.0f));
        fixture.server->endScene();
        fixture.machine->ClearCalls();
    }
    state.counters["lines"] = static_cast<double>(block.GetLineCount());
}

void BM_TextDrawParagraph(benchmark::State& state)
{
    Drawn(state, GetFixture().paragraph);
}
BENCHMARK(BM_TextDrawParagraph);

void BM_TextDrawOneScreenful(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    aTextBlock whole(fixture.longText, 1024, 768, false);
    whole.Update(&fixture.style);
    const uint32_t fit = whole.GetVisibleLines();
    if (fit == 0 || fit >= whole.GetLineCount())
        std::abort();
    Drawn(state, fixture.longText.substr(0, static_cast<size_t>(whole.GetLines()[fit].start)));
}
BENCHMARK(BM_TextDrawOneScreenful);

void BM_TextDrawLongTextLaidOutOnce(benchmark::State& state)
{
    Drawn(state, GetFixture().longText);
}
BENCHMARK(BM_TextDrawLongTextLaidOutOnce);

void BM_TextLayoutLongText(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        aTextBlock block(fixture.longText, 1024, 768, false);
        block.Update(&fixture.style);
        benchmark::DoNotOptimize(block.GetLineCount());
    }
}
BENCHMARK(BM_TextLayoutLongText)->Unit(benchmark::kMillisecond);

void EditBoxDrawn(benchmark::State& state, const std::wstring& text)
{
    Fixture& fixture = GetFixture();
    GUI::Editbox box("Ed");
    box.BeginFillProperties();
    box.Set("AreaRect", "10 10 200 20");
    box.Set("Font", "fix");
    box.Set("MaxLength", "-1");
    box.EndFillProperties();
    box.SetText(text);
    box.MoveCaretEnd(0);
    for (auto _ : state)
    {
        fixture.server->beginScene();
        box.Draw();
        fixture.server->endScene();
        fixture.machine->ClearCalls();
    }
    state.counters["chars"] = static_cast<double>(box.GetText().size());
}

void BM_EditBoxDrawBoxful(benchmark::State& state)
{
    EditBoxDrawn(state, GetFixture().longText.substr(0, 20));
}
BENCHMARK(BM_EditBoxDrawBoxful);

void BM_EditBoxDrawLongText(benchmark::State& state)
{
    EditBoxDrawn(state, GetFixture().longText);
}
BENCHMARK(BM_EditBoxDrawLongText);

} // namespace
