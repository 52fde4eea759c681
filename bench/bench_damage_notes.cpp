// Noting many damaged entries that stop the game (scripts, kept without a
// bound), then taking them: 4,000 against 16,000. Each note checks the notes
// kept for the same entry; the goal is a cost linear in the notes ("ratio"
// about 4, at most 6; a check that walks every note kept would take sixteen).
#include "engine/core/fs/aFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

using namespace vorn::aFileSystem;

namespace
{

std::vector<DamagedEntry> Notes(int count)
{
    std::vector<DamagedEntry> notes(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        notes[static_cast<size_t>(i)].archive = L"home:GameData.pak";
        notes[static_cast<size_t>(i)].entry = L"scripts/room" + std::to_wstring(i) + L".lua";
        notes[static_cast<size_t>(i)].reason = L"bad checksum";
    }
    return notes;
}

double NoteAndTake(const std::vector<DamagedEntry>& notes)
{
    const auto start = std::chrono::steady_clock::now();
    for (const DamagedEntry& note : notes)
        NoteDamagedEntry(note);
    // Each again: already noted, not news.
    for (const DamagedEntry& note : notes)
        NoteDamagedEntry(note);
    DamagedEntry taken;
    while (TakeDamagedEntry(taken))
        benchmark::DoNotOptimize(taken);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_DamageNotes(benchmark::State& state)
{
    const std::vector<DamagedEntry> small = Notes(4000);
    const std::vector<DamagedEntry> large = Notes(16000);
    double smallSeconds = 0.0;
    double largeSeconds = 0.0;
    for (auto _ : state)
    {
        smallSeconds += NoteAndTake(small);
        largeSeconds += NoteAndTake(large);
    }
    state.counters["ratio"] = smallSeconds > 0.0 ? largeSeconds / smallSeconds : 0.0;
}
BENCHMARK(BM_DamageNotes)->Unit(benchmark::kMillisecond);

} // namespace
