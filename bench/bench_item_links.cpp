// Reading a room whose clones form one long chain of slaves (coin owns coin_1,
// coin_1 owns coin_2, ...): CLogicItemManager::Serialize re-creates every clone
// and links every slave. The run at the doubled size reports its time over the
// run at half that size as "ratio"; linear reading keeps it at most 2.5.
#include "bench/BenchTiming.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CLogicItemManager.h"
#include "tests/support/ClassesUpToQuest.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace vorn;
using vorn::aSerialize::aSerializeUnit;

namespace
{

constexpr int kBase = 10000;

void MakeRoom(qe::CLogicItemManager& manager)
{
    aFileSystem::aOptionsFile objects;
    objects.Parse("[coin]\nClass=rectangle\nPosition=0 0\nSize=4 4\n[lamp]\nClass=rectangle\nPosition=8 8\nSize=4 4\n");
    manager.CreateItems("Bench", nullptr, &objects, nullptr);
    if (manager.GetItem("coin", false) == nullptr)
        std::abort();
}

// The saved form of the room with n chained clones, as the game writes it.
std::unique_ptr<aSerializeUnit> ChainSave(const int n)
{
    qe::CLogicItemManager manager;
    MakeRoom(manager);
    qe::CLogicItem* owner = manager.GetItem("coin", true);
    for (int i = 1; i <= n; ++i)
    {
        // Each clone is made after the last one, so that making the chain stays cheap.
        qe::CLogicItem* const clone = manager.CloneItem(manager.GetItem("coin", true), "_" + std::to_string(i), false);
        if (clone == nullptr || !owner->AddSlaveItem(clone, qe::CLogicItem::CONTROL_All))
            std::abort();
        owner = clone;
    }
    auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
    manager.Serialize(*unit, 0);
    unit->Finish();
    return unit;
}

std::map<int, double> g_seconds;

void BM_ReadChainedClones(benchmark::State& state)
{
    test::RegisterClassesUpToQuest();
    const int n = static_cast<int>(state.range(0));
    const std::unique_ptr<aSerializeUnit> saved = ChainSave(n);
    double seconds = 0.0;
    for (auto _ : state)
    {
        auto manager = std::make_unique<qe::CLogicItemManager>();
        MakeRoom(*manager);
        saved->Rewind();
        seconds += bench::TimeIteration(state, [&] { manager->Serialize(*saved, 0); });
        if (manager->GetItemCount() != n + 2)
            std::abort();
    }
    g_seconds[n] = seconds / double(state.iterations());
    // Against the run at half the size, in the same process.
    const auto half = g_seconds.find(n / 2);
    if (half != g_seconds.end() && half->second > 0.0)
        state.counters["ratio"] = g_seconds[n] / half->second;
}

} // namespace

BENCHMARK(BM_ReadChainedClones)
    ->Arg(kBase)
    ->Arg(2 * kBase)
    ->Arg(4 * kBase)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
