// Pasting into a memo with word wrap, both bars and an undo history: Ctrl+V of
// N characters (words, line breaks and characters of no width, which the layout
// drops) at N = 4,000, 8,000 and 16,000. The paste goes in at once and is laid
// out once, so its time grows linearly: each size reports its time over the
// half-size run of the same binary as "ratio"; the goal is at most 2.5. The
// time is the process's processor time spent in the paste.
#include "engine/graphics/aFont.h"
#include "engine/gui/Keys.h"
#include "tests/engine/gui/MemoRig.h"
#include "platform/input/KeyCodes.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <string>

using namespace vorn;

namespace
{

rig::MemoRig& GetRig()
{
    static rig::MemoRig rig;
    return rig;
}

std::wstring Clipboard(size_t count)
{
    const std::wstring pattern = L"The quick brown fox jumps over the lazy dog" + std::wstring(1, wchar_t(0x300)) +
                                 L"; pack my box with five dozen liquor jugs.\n";
    std::wstring text;
    while (text.size() < count)
        text += pattern;
    text.resize(count);
    return text;
}

std::map<int64_t, double> g_seconds;

void BM_MemoPaste(benchmark::State& state)
{
    rig::MemoRig& rig = GetRig();
    const size_t count = static_cast<size_t>(state.range(0));
    rig.SetClipboard(Clipboard(count));
    double seconds = 0.0;
    size_t length = 0;
    // One memo, emptied before each paste (outside the time).
    auto memo = rig.Make({{"HistorySize", "64"}, {"AllowCopyPaste", "1"}});
    for (auto _ : state)
    {
        memo->SetText(std::wstring());
        memo->UpdateSelf(0.0f);
        // Processor time: on a shared machine the wall clock mostly measures the neighbours.
        const std::clock_t start = std::clock();
        GUI::KeybEventArgs args(memo.get());
        args.key = platform::Key::V;
        args.modifiers = GUI::MODIFIER_CTRL;
        memo->OnKeyDown(args);
        const double elapsed = double(std::clock() - start) / CLOCKS_PER_SEC;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
        length = memo->GetText().size();
    }
    // Everything but the characters of no width went in.
    if (length == 0 || length >= count)
    {
        state.SkipWithError("the paste did not go in as expected");
        return;
    }
    const double perRun = seconds / double(state.iterations());
    g_seconds[state.range(0)] = perRun;
    const auto half = g_seconds.find(state.range(0) / 2);
    if (half != g_seconds.end() && half->second > 0.0)
    {
        state.counters["ratio"] = perRun / half->second;
        state.counters["goal"] = 2.5;
    }
}

// A memo's layout of one line of N characters (no wrap): it walks the glyphs
// to lay the line out and again to keep each glyph's place, which a draw then
// looks up. Baseline: one walk of the same text (aFont::GetTextSize) in the
// same run; "walks" is the layout's time over it.
std::map<int64_t, double> g_walk;

void BM_GlyphWalkBaseline(benchmark::State& state)
{
    rig::MemoRig& rig = GetRig();
    auto memo = rig.Make({{"WordWrap", "0"}});
    const std::wstring text(static_cast<size_t>(state.range(0)), L'a');
    const aFont* const font = memo->GetFont(true);
    double seconds = 0.0;
    for (auto _ : state)
    {
        const std::clock_t start = std::clock();
        benchmark::DoNotOptimize(font->GetTextSize(text));
        const double elapsed = double(std::clock() - start) / CLOCKS_PER_SEC;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    g_walk[state.range(0)] = seconds / double(state.iterations());
}

void BM_MemoLayoutWithPlaces(benchmark::State& state)
{
    rig::MemoRig& rig = GetRig();
    auto memo = rig.Make({{"WordWrap", "0"}});
    const std::wstring text(static_cast<size_t>(state.range(0)), L'a');
    double seconds = 0.0;
    for (auto _ : state)
    {
        memo->SetText(std::wstring());
        const std::clock_t start = std::clock();
        memo->SetText(text);
        memo->RebuildLayout();
        const double elapsed = double(std::clock() - start) / CLOCKS_PER_SEC;
        state.SetIterationTime(elapsed);
        seconds += elapsed;
    }
    if (memo->GetLines().empty() || memo->GetLines().front().stops.size() != text.size() + 1)
    {
        state.SkipWithError("the line's places were not kept");
        return;
    }
    const auto walk = g_walk.find(state.range(0));
    if (walk != g_walk.end() && walk->second > 0.0)
        state.counters["walks"] = seconds / double(state.iterations()) / walk->second;
}

} // namespace

BENCHMARK(BM_GlyphWalkBaseline)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_MemoLayoutWithPlaces)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_MemoPaste)->Arg(4000)->Arg(8000)->Arg(16000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
