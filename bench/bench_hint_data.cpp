// Reading a large chapter's hint files (5 000 rooms, 20 000 links, an item and
// an arrow per room) into the hint records against reading the same four files
// with the plain readers alone (AnsiFile for the room list, aOptionsFile for the
// three ini files), in the same run. "ratio" is the records' time over the
// plain reading; the goal is at most 2. Both sides read the files once before
// any timing, so neither pays for a cold file layer; both time processor work,
// and the ratio takes the plain reading run beside the records in each
// iteration, so that both meet the same load of a shared machine.
#include "bench/BenchTiming.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/app/CHintArrowData.h"
#include "game/app/CHintItems.h"
#include "game/app/CHintMap.h"
#include "game/app/HintRoomList.h"
#include "tests/support/ClassesUpToGame.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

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

void BM_PlainReaders(benchmark::State& state)
{
    if (!MakeFiles())
    {
        state.SkipWithError("files not written");
        return;
    }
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
    if (!MakeFiles())
    {
        state.SkipWithError("files not written");
        return;
    }
    double seconds = 0.0;
    double plainSeconds = 0.0;
    for (auto _ : state)
    {
        bool complete = false;
        {
            // Freed before the plain reading, which then meets the same heap.
            Records records;
            seconds += vorn::bench::ProcessorTimeIteration(state, [&] { records.Load(); });
            complete = records.Complete();
        }
        size_t sections = 0;
        plainSeconds += vorn::bench::ProcessorSeconds([&] { sections = ReadPlain(); });
        if (!complete || sections != 3u * kRooms)
        {
            state.SkipWithError("records not read");
            return;
        }
    }
    if (plainSeconds > 0.0)
    {
        state.counters["ratio"] = seconds / plainSeconds;
        state.counters["goal"] = 2.0;
    }
}

} // namespace

BENCHMARK(BM_PlainReaders)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HintRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
