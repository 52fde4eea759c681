// vorn-check's judging of puzzle items the player must press, under clickable
// covers that take presses by their own shape (masks, turned or zoomed
// pictures): each item is walked point by point against each cover. The rooms
// hold n rings of 512 x 512, each drawn nowhere, under 63 turned masks that take no press and one
// mask over all; "baseline" is the same chapter with the rings uncovered, in
// the same run. "per_ring_ms" is what one more ring adds. Judged per item alone,
// each ring cost about 0.73 s and the check grew with the rings (16: 11.9 s); the
// bound in all keeps the covered check near one ring's time, however many.
// The hidden-object row: a room of n items, every other one a hidden object, all
// rectangles of 100 x 100 strewn over one another, against the same room with no
// hidden object ("baseline", same run). Read again for each hidden object, what each
// item may hide made 2,000 hidden objects under 4,000 items cost about 44 s more in the
// sanitizer build; read once a room, about 0.6 s.
#include "bench/BenchTiming.h"
#include "engine/core/CoreClasses.h"
#include "tests/engine/graphics/pictures/MaskFiles.h"
#include "tests/support/TempDir.h"
#include "tools/check/ChapterCheck.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

constexpr int kCovers = 64;

void WriteChapter(const vorn::test::TempDir& dir, const int64_t rings, const bool covered)
{
    dir.Write("qe_setup.ini", "[ISpy]\nDefaultTaskCount=0\n");
    dir.Write("_Chapters/Main/_rooms.list", "Door\r\n");
    dir.Write("_Chapters/Main/_chapter.lua", "function OnStart() chapter:JumpRoom('Door') end\n");
    dir.Write("_Chapters/Main/Door.lua", "function OnPuzzleWin()\nend\n");
    const std::string room = "_Locations/Village/Door/";
    dir.Write(room + "room.ini", "[Room]\nClass=ChapelDoorMG\nRoomSize=1024 768\n");
    dir.Write(room + "Locale/room.strings", "MG_Description = \"Solve it.\"\n");
    // Rings drawn nowhere (grey and alpha, alpha 0): no ring hides another.
    const std::string clear = vorn::test::MakeRawPng(
        512, 512, std::vector<std::vector<uint8_t>>(512, std::vector<uint8_t>(1024)), 8, PNG_COLOR_TYPE_GRAY_ALPHA);
    std::string layouts;
    for (int64_t ring = 1; ring <= rings; ++ring)
    {
        layouts += "C" + std::to_string(ring) + " {Position=0 0}\n";
        dir.Write(room + "Images/C" + std::to_string(ring) + ".png", clear);
    }
    if (covered)
    {
        for (int cover = 1; cover < kCovers; ++cover)
            layouts += "m_E" + std::to_string(cover) + " {Position=-44 -44;RotateAngle=360}\n";
        layouts += "m_FULL {Position=-44 -44;Zoom=1 1}\n";
        dir.Write(room + "Images/m_E1.mask", vorn::test::MakeBlankMaskPng(600, 600));
        for (int cover = 2; cover < kCovers; ++cover)
            dir.Write(room + "Images/m_E" + std::to_string(cover) + ".mask", vorn::test::MakeBlankMaskPng(600, 600));
        dir.Write(room + "Images/m_FULL.mask",
                  vorn::test::MakeRawPng(600, 600,
                                         std::vector<std::vector<uint8_t>>(600, std::vector<uint8_t>(75, 0xFF))));
    }
    dir.Write(room + "layouts.list", layouts);
}

size_t Check(const std::filesystem::path& data)
{
    std::vector<vorn::tools::Finding> findings;
    vorn::tools::CheckData(data, {}, findings);
    return findings.size();
}

void BM_PressedItemsUnderShapedCovers(benchmark::State& state)
{
    vorn::RegisterCoreClasses();
    const vorn::test::TempDir covered;
    const vorn::test::TempDir plain;
    WriteChapter(covered, state.range(0), true);
    WriteChapter(plain, state.range(0), false);
    double baseline = 0.0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        size_t told = 0;
        baseline += vorn::bench::ProcessorSeconds([&] { told += Check(plain.Path()); });
        seconds += vorn::bench::ProcessorTimeIteration(state, [&] { told += Check(covered.Path()); });
        benchmark::DoNotOptimize(told);
    }
    const double n = double(state.iterations());
    state.counters["baseline_ms"] = baseline / n * 1e3;
    state.counters["per_ring_ms"] = (seconds - baseline) / n * 1e3 / double(state.range(0));
}

void WriteCrowd(const vorn::test::TempDir& dir, const int64_t items, const bool hidden)
{
    dir.Write("qe_setup.ini", "[ISpy]\nDefaultTaskCount=0\n");
    dir.Write("_Chapters/Main/_rooms.list", "Box\r\n");
    dir.Write("_Chapters/Main/_chapter.lua", "function OnStart() chapter:JumpRoom('Box') end\n");
    dir.Write("_Chapters/Main/Box.lua", "function OnFirstEntry()\n  room.ispy:AddTasks(2, 5)\nend\n");
    const std::string room = "_Locations/Village/Box/";
    dir.Write(room + "room.ini", "[Room]\nClass=GameRoom\nRoomSize=1024 768\n");
    std::string objects;
    std::string marks;
    for (int64_t i = 0; i < items; ++i)
    {
        const std::string name = "I" + std::to_string(i);
        objects += "[" + name + "]\nClass=rectangle\nPosition=" + std::to_string(i % 900) + " " +
                   std::to_string(i * 7 % 700) + "\nSize=100 100\n";
        marks += "[" + name + "]\nIsISpyItem=" + (hidden && i % 2 == 0 ? "1" : "0") + "\n";
    }
    dir.Write(room + "objects.ini", objects);
    dir.Write(room + "items.ini", marks);
}

void BM_HiddenObjectsUnderACrowd(benchmark::State& state)
{
    vorn::RegisterCoreClasses();
    const vorn::test::TempDir hidden;
    const vorn::test::TempDir plain;
    WriteCrowd(hidden, state.range(0), true);
    WriteCrowd(plain, state.range(0), false);
    double baseline = 0.0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        size_t told = 0;
        baseline += vorn::bench::ProcessorSeconds([&] { told += Check(plain.Path()); });
        seconds += vorn::bench::ProcessorTimeIteration(state, [&] { told += Check(hidden.Path()); });
        benchmark::DoNotOptimize(told);
    }
    const double n = double(state.iterations());
    state.counters["baseline_ms"] = baseline / n * 1e3;
    state.counters["added_ms"] = (seconds - baseline) / n * 1e3;
}

} // namespace

BENCHMARK(BM_HiddenObjectsUnderACrowd)->Arg(1000)->Arg(4000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PressedItemsUnderShapedCovers)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
