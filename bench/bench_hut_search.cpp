// The hut cabinet's search for a winning run of drags: its first piece as the game runs
// it when the room opens, one of the pieces it runs a frame after that, and the whole
// search as vorn-check runs it (the game's pieces add up to the same), on the bundled
// chest (the baseline: what an honest room costs) and on two chests that reach the
// bounds: six figures free in a 12 x 12 chest, and some 200 one-cell figures in a
// 40 x 40 one. "ms" is the processor time of one search.
#include "bench/BenchTiming.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/minigames/CHutCabinetMG.h"
#include "tests/support/HutChests.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

std::string BundledChest()
{
    return "[Puzzle]\nScrCoord=100 100\nScrBlockSize=64 64\nChestSize=3 6\n[MapRoute]\n0=+++\n1=+++\n2=+#+\n"
           "3=+++\n4=+++\n5=+++\n[ObjectsMap]\nID=A, B\n0=B..\n1=B..\n2=...\n3=A..\n4=...\n5=...\n";
}

// A bar walled into the area, so no run wins and every arrangement is searched.
std::string FreeFigures()
{
    std::string ini = "[Puzzle]\nScrCoord=0 0\nScrBlockSize=32 32\nChestSize=12 12\n[MapRoute]\n";
    for (int y = 0; y < 12; ++y)
        ini += std::to_string(y) + "=" + (y == 2 ? "###" : y >= 3 && y <= 5 ? "++#" : "+++") + "+++++++++\n";
    ini += "[ObjectsMap]\nID=A, B, C, D, E, F\n";
    for (int y = 0; y < 12; ++y)
        ini +=
            std::to_string(y) + "=" + (y == 3 ? "AA." : "...") + (y == 8 ? "BCDEF...." : ".........") + "\n";
    return ini;
}

// range(0): the chest (0 bundled, 1 free figures, 2 many figures); range(1): 0 the
// piece as the room opens, 1 the first piece of a later frame, 2 the whole search.
void BM_HutSearch(benchmark::State& state)
{
    const std::string text = state.range(0) == 0   ? BundledChest()
                             : state.range(0) == 1 ? FreeFigures()
                                                   : vorn::test::HutChestOfManyFigures().ini;
    vorn::aFileSystem::aOptionsFile ini;
    ini.Parse("[Room]\nClass=HutCabinetMG\n" + text);
    const int64_t part = state.range(1);
    HutSolveResult result;
    for (auto _ : state)
    {
        HutChestSearch search(ini, kHutCheckStates, kHutCheckWork);
        if (part == 1)
            search.Run(kHutLoadWork, kHutLoadStates);
        vorn::bench::ProcessorTimeIteration(state,
                                            [&]
                                            {
                                                if (part == 0)
                                                    search.Run(kHutLoadWork, kHutLoadStates);
                                                else if (part == 1)
                                                    search.Run(kHutFrameWork, kHutFrameStates);
                                                else
                                                    search.Run(kHutCheckWork, kHutCheckStates);
                                            });
        result = search.GetResult();
    }
    state.counters["states"] = double(result.states);
    state.counters["tooLarge"] = result.tooLarge ? 1 : 0;
    state.SetLabel(std::string(state.range(0) == 0   ? "bundled chest (baseline)"
                               : state.range(0) == 1 ? "free figures"
                                                     : "many figures") +
                   (part == 0 ? ", as the room opens" : part == 1 ? ", a frame's piece" : ", whole"));
}

} // namespace

BENCHMARK(BM_HutSearch)->ArgsProduct({{0, 1, 2}, {0, 1, 2}})->UseManualTime()->Unit(benchmark::kMillisecond);
