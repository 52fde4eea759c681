// Reading a large chapter's hint files (5 000 rooms, 20 000 links, an item and
// an arrow per room) into the hint records against reading the same four files
// with the plain readers alone (AnsiFile for the room list, aOptionsFile for the
// three ini files), in the same run. "ratio" is the records' time over the
// plain reading; the goal is at most 2. Both sides read the files once before
// any timing, so neither pays for a cold file layer; both time processor work,
// and the ratio takes the plain reading run beside the records in each
// iteration, so that both meet the same load of a shared machine. Beyond the
// reading, the records cost their own containers: the names are found through
// flat seeded indexes, so what is left is a record, its lists and each room's
// ports, allocated once each.
#include "bench/BenchTiming.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/app/CHintArrowData.h"
#include "game/app/CHintItems.h"
#include "game/app/CHintMap.h"
#include "game/app/CHintSystem.h"
#include "game/app/HintRoomList.h"
#include "tests/support/ClassesUpToGame.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using vorn::aFileSystem::aPath;

namespace
{

constexpr int kRooms = 5000;
constexpr int kLinksPerRoom = 4;

const wchar_t* const kChapter = L"temp:HintBench";
const wchar_t* const kHints = L"temp:HintBench\\Hints";

std::string Room(int index)
{
    return "Room_" + std::to_string(index);
}

bool Save(const wchar_t* name, const std::string& text)
{
    return vorn::aFileSystem::SaveFile(aPath(name), text.data(), static_cast<uint32_t>(text.size()));
}

// The plain readers over the four files; the number of sections read.
size_t ReadPlain()
{
    size_t sections = 0;
    vorn::aFileSystem::AnsiFile list;
    list.Load(aPath(kChapter).Combine(aPath(L"_rooms.list")), true);
    for (const wchar_t* name : {L"Map.ini", L"Items.ini", L"Arrows.ini"})
    {
        vorn::aFileSystem::aOptionsFile ini;
        ini.Load(aPath(kHints).Combine(aPath(name)));
        sections += ini.GetSections().size();
    }
    return sections;
}

struct Records
{
    HintRoomList rooms;
    CHintMap map;
    CHintItems items;
    CHintArrowData arrows;

    void Load()
    {
        rooms.Load(aPath(kChapter));
        map.Load(aPath(kHints), rooms);
        items.Load(aPath(kHints), rooms);
        arrows.Load(aPath(kHints), rooms);
    }
    bool Complete() const
    {
        return map.GetLocations().size() == size_t(kRooms) && items.GetItems().size() == size_t(kRooms) &&
               arrows.GetRooms().size() == size_t(kRooms) && map.GetLocations()[1].ports.size() == kLinksPerRoom;
    }
};

void ReadRecords()
{
    Records records;
    records.Load();
}

// The files, written once: every room links to four others spread over the
// map, so names need the case-blind check now and then.
bool MakeFiles()
{
    static const bool made = []
    {
#if defined(__GLIBC__)
        // Freed memory stays with the program: otherwise each side pays for
        // the pages the heap gave back after the other, and the ratio swung
        // from 0.5 to 3.4 with the order of the two.
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_TOP_PAD, 256 << 20);
#endif
        vorn::test::RegisterClassesUpToGame();
        (new vorn::aFileSystem::aFSCore())->RegisterPlugins();
        vorn::aFileSystem::CreateFolder(aPath(kHints));
        std::string rooms;
        std::string map;
        std::string items;
        std::string arrows;
        for (int i = 0; i < kRooms; ++i)
        {
            rooms += Room(i) + "\r\n";
            map += "[" + Room(i) + "]\r\nType=" + (i % 5 == 0 ? "close" : "loc") + "\r\n";
            for (int k = 1; k <= kLinksPerRoom; ++k)
            {
                const int next = (i + k * 997) % kRooms;
                map += (k == 1 ? vorn::ToUpper(Room(next)) : Room(next)) + "=Port_" + std::to_string(next) +
                       ", Door_" + std::to_string(k) + "\r\n";
            }
            items += "[Item_" + std::to_string(i) + "]\r\nLocation=" + Room(i) + ", " + Room((i + 1) % kRooms) +
                     "\r\nLayer=item_" + std::to_string(i) + "\r\nHighlightLayer=lid, box\r\nDepends=Item_" +
                     std::to_string((i + 1) % kRooms) + ", Item_" + std::to_string((i * 7) % kRooms) +
                     "\r\nCloseByClick=1\r\n";
            arrows += "[" + Room(i) + "]\r\nPort_" + std::to_string(i) + "=45, 10, -20\r\nCloseup=90\r\n";
        }
        if (!Save(L"temp:HintBench\\_rooms.list", rooms) || !Save(L"temp:HintBench\\Hints\\Map.ini", map) ||
            !Save(L"temp:HintBench\\Hints\\Items.ini", items) || !Save(L"temp:HintBench\\Hints\\Arrows.ini", arrows))
            return false;
        // Warm: the first reading of a fresh file costs several times a later one.
        ReadPlain();
        ReadRecords();
        return true;
    }();
    return made;
}

// A benchmark whose files could not be written is skipped; false then.
bool Written(benchmark::State& state, const bool written)
{
    if (!written)
        state.SkipWithError("files not written");
    return written;
}

// The setup of the benchmarks timed beside a baseline: once the files are
// written, each iteration runs work, which times what it measures through the
// timer it is given (the iteration's processor time), then the baseline beside
// it, so that both meet the same load of a shared machine. Either returns
// false when it did not read what it should, and the benchmark is skipped.
// "ratio" is the measured time over the baseline's; returns the measured
// seconds, 0 when skipped.
template <typename Work, typename Baseline>
double TimeBesideBaseline(benchmark::State& state, const bool written, Work&& work, Baseline&& baseline)
{
    if (!Written(state, written))
        return 0.0;
    double seconds = 0.0;
    double baselineSeconds = 0.0;
    const auto timed = [&](const auto& measured)
    { seconds += vorn::bench::ProcessorTimeIteration(state, measured); };
    for (auto _ : state)
    {
        bool read = work(timed);
        baselineSeconds += vorn::bench::ProcessorSeconds([&] { read = baseline() && read; });
        if (!read)
        {
            state.SkipWithError("records not read");
            return 0.0;
        }
    }
    if (baselineSeconds > 0.0)
        state.counters["ratio"] = seconds / baselineSeconds;
    return seconds;
}

void BM_PlainReaders(benchmark::State& state)
{
    if (!Written(state, MakeFiles()))
        return;
    for (auto _ : state)
    {
        size_t sections = 0;
        vorn::bench::ProcessorTimeIteration(state, [&] { sections = ReadPlain(); });
        if (sections != 3u * kRooms)
        {
            state.SkipWithError("files not read");
            return;
        }
    }
}

void BM_HintRecords(benchmark::State& state)
{
    const double seconds = TimeBesideBaseline(
        state, MakeFiles(),
        [](const auto& timed)
        {
            // Freed before the plain reading, which then meets the same heap.
            Records records;
            timed([&] { records.Load(); });
            return records.Complete();
        },
        [] { return ReadPlain() == 3u * kRooms; });
    if (seconds > 0.0)
        state.counters["goal"] = 2.0;
}

// An "Items.ini" whose one section comes back n times, each time naming one
// more item it depends on (and the n items it names), read into the records
// against the plain ini reading of the same file in the same iteration.
// "growth" is the records' time at n over that at n / 2 (goal 2.5 at most);
// "ratio" the records' time over the plain reading's.
const wchar_t* const kRepeatHints = L"temp:HintBench\\Repeats";

bool MakeRepeatedFile(int count)
{
    static int made = 0;
    if (made == count)
        return true;
    vorn::aFileSystem::CreateFolder(aPath(kRepeatHints));
    std::string items;
    for (int i = 0; i < count; ++i)
        items += "[Gate]\r\nDepends=Bolt_" + std::to_string(i) + "\r\n[Bolt_" + std::to_string(i) + "]\r\n";
    if (!Save(L"temp:HintBench\\Repeats\\Items.ini", items))
        return false;
    made = count;
    return true;
}

void BM_RepeatedItemSections(benchmark::State& state)
{
    const int count = int(state.range(0));
    HintRoomList rooms;
    const double seconds = TimeBesideBaseline(
        state, MakeFiles() && MakeRepeatedFile(count),
        [&](const auto& timed)
        {
            CHintItems items;
            timed([&] { items.Load(aPath(kRepeatHints), rooms); });
            const HintItem* const gate = items.GetLogicItem("Gate");
            return gate != nullptr && gate->depends.size() == size_t(count);
        },
        [&]
        {
            vorn::aFileSystem::aOptionsFile ini;
            ini.Load(aPath(kRepeatHints).Combine(aPath(L"Items.ini")));
            return ini.GetSections().size() == 2u * size_t(count);
        });
    if (seconds > 0.0)
        vorn::bench::ReportGrowth(state, "repeated sections", seconds);
}

// A hint request at one end of a row of n rooms, each holding one target:
// every target is a choice. With a target in the first room, it answers; with
// none there and the way on hidden, every choice is tried and none answers.
// "growth" is the time of a request at n over that at n / 2 (goal 2.5 at most).
const wchar_t* const kChain = L"temp:HintBench\\Chain";

bool MakeChain(int count, bool targetHere)
{
    static std::pair<int, bool> made(0, false);
    if (made == std::make_pair(count, targetHere))
        return true;
    vorn::aFileSystem::CreateFolder(aPath(L"temp:HintBench\\Chain\\Hints"));
    std::string rooms;
    std::string map;
    std::string items;
    for (int i = 0; i < count; ++i)
    {
        rooms += Room(i) + "\r\n";
        map += "[" + Room(i) + "]\r\n";
        if (i > 0)
            map += Room(i - 1) + "=Back_" + std::to_string(i) + "\r\n";
        if (i + 1 < count)
            map += Room(i + 1) + "=Door_" + std::to_string(i) + "\r\n";
        if (i > 0 || targetHere)
            items += "[Item_" + std::to_string(i) + "]\r\nLocation=" + Room(i) + "\r\n";
    }
    if (!Save(L"temp:HintBench\\Chain\\_rooms.list", rooms) ||
        !Save(L"temp:HintBench\\Chain\\Hints\\Map.ini", map) ||
        !Save(L"temp:HintBench\\Chain\\Hints\\Items.ini", items) ||
        !Save(L"temp:HintBench\\Chain\\Hints\\Arrows.ini", std::string()))
        return false;
    made = std::make_pair(count, targetHere);
    return true;
}

void ChainRequest(benchmark::State& state, bool targetHere, const char* kind)
{
    const int count = int(state.range(0));
    if (!Written(state, MakeFiles() && MakeChain(count, targetHere)))
        return;
    CHintSystem hints;
    hints.Load(aPath(kChain));
    // Nothing is visible: the door out of the first room is hidden.
    const CHintSystem::VisibleItemLookup visible = [](const std::string&, vorn::RectF&) { return false; };
    const int32_t expected = targetHere ? CHintSystem::RESULT_IN_ROOM : CHintSystem::RESULT_NONE;
    double seconds = 0.0;
    for (auto _ : state)
    {
        std::string name;
        int32_t result = CHintSystem::RESULT_NONE;
        seconds += vorn::bench::ProcessorTimeIteration(state, [&] { result = hints.ShowHint(Room(0), visible, name); });
        if (result != expected || (targetHere && name != "Item_0"))
        {
            state.SkipWithError("not the answer expected");
            return;
        }
    }
    vorn::bench::ReportGrowth(state, kind, seconds);
}

void BM_HintRequestOnAChain(benchmark::State& state)
{
    ChainRequest(state, true, "chain");
}

void BM_HintRequestBehindAHiddenDoor(benchmark::State& state)
{
    ChainRequest(state, false, "hidden door");
}

// A hint request in a room whose one way on has n ways out, all hidden, to a
// room holding n targets: no choice answers. "growth" as above.
bool MakeWideDoor(int count)
{
    static int made = 0;
    if (made == count)
        return true;
    vorn::aFileSystem::CreateFolder(aPath(L"temp:HintBench\\Wide\\Hints"));
    std::string map = "[" + Room(0) + "]\r\n" + Room(1) + "=";
    std::string items;
    for (int i = 0; i < count; ++i)
    {
        map += (i > 0 ? ", Door_" : "Door_") + std::to_string(i);
        items += "[Item_" + std::to_string(i) + "]\r\nLocation=" + Room(1) + "\r\n";
    }
    map += "\r\n[" + Room(1) + "]\r\n" + Room(0) + "=Back\r\n";
    if (!Save(L"temp:HintBench\\Wide\\_rooms.list", Room(0) + "\r\n" + Room(1) + "\r\n") ||
        !Save(L"temp:HintBench\\Wide\\Hints\\Map.ini", map) ||
        !Save(L"temp:HintBench\\Wide\\Hints\\Items.ini", items) ||
        !Save(L"temp:HintBench\\Wide\\Hints\\Arrows.ini", std::string()))
        return false;
    made = count;
    return true;
}

void BM_HintRequestBehindManyHiddenDoors(benchmark::State& state)
{
    const int count = int(state.range(0));
    if (!Written(state, MakeFiles() && MakeWideDoor(count)))
        return;
    CHintSystem hints;
    hints.Load(aPath(L"temp:HintBench\\Wide"));
    const CHintSystem::VisibleItemLookup visible = [](const std::string&, vorn::RectF&) { return false; };
    double seconds = 0.0;
    for (auto _ : state)
    {
        std::string name;
        int32_t result = CHintSystem::RESULT_ARROW;
        seconds += vorn::bench::ProcessorTimeIteration(state, [&] { result = hints.ShowHint(Room(0), visible, name); });
        if (result != CHintSystem::RESULT_NONE)
        {
            state.SkipWithError("not the answer expected");
            return;
        }
    }
    vorn::bench::ReportGrowth(state, "hidden doors", seconds);
}

} // namespace

BENCHMARK(BM_PlainReaders)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HintRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RepeatedItemSections)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->MinTime(0.5);
BENCHMARK(BM_HintRequestOnAChain)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->MinTime(0.5);
BENCHMARK(BM_HintRequestBehindAHiddenDoor)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->MinTime(0.5);
BENCHMARK(BM_HintRequestBehindManyHiddenDoors)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Arg(4000)
    ->Arg(8000)
    ->Arg(16000)
    ->MinTime(0.5);
