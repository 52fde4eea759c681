// Names a hostile save or chapter could hold, all of one std::hash (see
// CollidingNames.h), against ordinary names of the same length, in the same
// iteration: a saved task list of n tasks read back into a room's task
// manager, and a room's n arrows for items it has not, reported by the hint
// system (each line kept once). "ratio" is the hostile names' time over the
// ordinary ones' ("ratio_goal": at most 2); "growth" the hostile time at n
// over that at n / 2 (goal 2.5 at most). Keyed by a hash a file cannot aim at,
// both stay linear; keyed by std::hash, every name walked all the others
// before it.
#include "bench/BenchTiming.h"
#include "bench/CollidingNames.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/app/CHintSystem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "tests/support/ClassesUpToGame.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Ordinary names as long as the hostile ones.
std::vector<std::string> OrdinaryNames(const std::vector<std::string>& like)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < like.size(); ++i)
    {
        std::string name = "Name_" + std::to_string(i);
        name.resize(like[i].size(), 'x');
        names.push_back(name);
    }
    return names;
}

void ReportRatio(benchmark::State& state, const double seconds, const double baseSeconds)
{
    if (baseSeconds > 0.0)
    {
        state.counters["ratio"] = seconds / baseSeconds;
        state.counters["ratio_goal"] = 2.0;
    }
}

// A task list saved with these names.
aSerializeUnit SavedTasks(const std::vector<std::string>& names)
{
    qe::CTaskManager tasks;
    for (const std::string& name : names)
        tasks.AddSingle(name);
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    unit.SerializeChild(tasks);
    unit.Finish();
    return unit;
}

bool ReadTasks(aSerializeUnit& unit, const size_t count)
{
    qe::CTaskManager tasks;
    unit.Rewind();
    unit.SerializeChild(tasks);
    unit.Finish();
    return tasks.GetCount() == static_cast<int32_t>(count);
}

void BM_SavedTasksOfOneHash(benchmark::State& state)
{
    if (!vorn::bench::CollidingNames::Modelled())
    {
        state.SkipWithError("this standard library's std::hash is not the one modelled");
        return;
    }
    const size_t n = static_cast<size_t>(state.range(0));
    const std::vector<std::string> hostile = vorn::bench::CollidingNames::Make(n);
    aSerializeUnit hostileSave = SavedTasks(hostile);
    aSerializeUnit ordinarySave = SavedTasks(OrdinaryNames(hostile));
    double seconds = 0.0;
    double baseSeconds = 0.0;
    for (auto _ : state)
    {
        bool read = false;
        seconds += vorn::bench::ProcessorTimeIteration(state, [&] { read = ReadTasks(hostileSave, n); });
        bool baseRead = false;
        baseSeconds += vorn::bench::ProcessorSeconds([&] { baseRead = ReadTasks(ordinarySave, n); });
        if (!read || !baseRead)
        {
            state.SkipWithError("tasks not read");
            return;
        }
    }
    ReportRatio(state, seconds, baseSeconds);
    vorn::bench::ReportGrowth(state, "tasks", seconds);
}

const wchar_t* const kChapter = L"temp:NameHashBench";

bool Save(const std::wstring& name, const std::string& text)
{
    return vorn::aFileSystem::SaveFile(aPath(name.c_str()), text.data(), static_cast<uint32_t>(text.size()));
}

// The file's name as the hint system's lines give it.
std::string ArrowFileName()
{
    static const std::string name = []
    {
        vorn::test::RegisterClassesUpToGame();
        (new vorn::aFileSystem::aFSCore())->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(kChapter).Combine(aPath(L"Hints")));
        Save(std::wstring(kChapter) + L"\\_rooms.list", "Hall\r\n");
        Save(std::wstring(kChapter) + L"\\Hints\\Arrows.ini", "[Hall]\r\n");
        CHintSystem hints;
        hints.Load(aPath(kChapter));
        return hints.GetArrowData().GetFile();
    }();
    return name;
}

std::string ArrowLinePrefix()
{
    return "CHintSystem::LoadArrowData(). Item not find in room Hall: ";
}

std::string ArrowLineSuffix(const size_t entry)
{
    // The ports start on the file's second line.
    return ", in \"" + ArrowFileName() + "\" line " + std::to_string(entry + 2) +
           "; its arrow is never placed";
}

std::string ArrowFile(const std::vector<std::string>& ports)
{
    std::string text = "[Hall]\r\n";
    for (const std::string& port : ports)
        text += port + "=45\r\n";
    return text;
}

// Loads the chapter's hints with that arrow file, then times the report.
double ReportArrows(const std::string& arrows, const size_t count, bool& reported)
{
    Save(std::wstring(kChapter) + L"\\Hints\\Arrows.ini", arrows);
    CHintSystem hints;
    hints.Load(aPath(kChapter));
    const qe::CLogicItemManager none;
    const double seconds = vorn::bench::ProcessorSeconds([&] { hints.ReportArrowPorts("Hall", none); });
    const auto room = hints.GetArrowData().GetRooms().find("Hall");
    reported = room != hints.GetArrowData().GetRooms().end() && room->second.size() == count;
    return seconds;
}

void BM_ArrowLinesOfOneHash(benchmark::State& state)
{
    if (!vorn::bench::CollidingNames::Modelled())
    {
        state.SkipWithError("this standard library's std::hash is not the one modelled");
        return;
    }
    const size_t n = static_cast<size_t>(state.range(0));
    ArrowFileName();
    const std::vector<std::string> hostile =
        vorn::bench::CollidingNames::Make(n, ArrowLinePrefix(), ArrowLineSuffix);
    const std::string hostileFile = ArrowFile(hostile);
    const std::string ordinaryFile = ArrowFile(OrdinaryNames(hostile));
    double seconds = 0.0;
    double baseSeconds = 0.0;
    for (auto _ : state)
    {
        bool reported = false;
        bool baseReported = false;
        const double hostileTime = ReportArrows(hostileFile, n, reported);
        state.SetIterationTime(hostileTime);
        seconds += hostileTime;
        baseSeconds += ReportArrows(ordinaryFile, n, baseReported);
        if (!reported || !baseReported)
        {
            state.SkipWithError("arrows not read");
            return;
        }
    }
    ReportRatio(state, seconds, baseSeconds);
    vorn::bench::ReportGrowth(state, "arrows", seconds);
}

} // namespace

BENCHMARK(BM_SavedTasksOfOneHash)
    ->Arg(2048)
    ->Arg(4096)
    ->Arg(8192)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrowLinesOfOneHash)
    ->Arg(4096)
    ->Arg(8192)
    ->Arg(16384)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
