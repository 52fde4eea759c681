// Saving a game of 20 loaded rooms of 100 items each through the quest engine:
// the engine's section, the room manager with every room's section, the
// chapter, ambient and music, the CRC and the file. The file write alone (the
// same bytes through the file system's temporary-file-and-rename) is the
// baseline, run first; the save without it is reported as "ms", and over the
// 16 ms goal as "ratio" (goal at most 1). Then the save with 8 MiB of the
// chapter's values, and what keeping that section costs as its "share" of it.
// Last, the largest saves the bounds on scripts' values and on the stores
// allow, each alone and both at once, and the first save
// after loading the largest; each against the same save with the stores'
// sections written anew ("rewritten_s"), as before they were kept.
#include "bench/BenchTiming.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/CLuaSerializer.h"
#include "quest/script/CProfileManager.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQuestEngine.h"
#include "quest/world/CStoreChangeLog.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/support/ClassesUpToQuest.h"
#include "tests/support/LargestSave.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;

namespace
{

constexpr int kRooms = 20;
constexpr int kItems = 100;
constexpr double kGoalSeconds = 0.016;

std::string RoomName(int i)
{
    char name[16];
    std::snprintf(name, sizeof name, "Room%02d", i);
    return name;
}

struct Fixture
{
    Fixture() : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        test::RegisterClassesUpToQuest();
        test::InstallHeadlessMachine(machine, windows, cursors);
        server = std::make_unique<aGraphServer>(1024, 768, false, false, true, false, true);
        resources.EnableLoadOnMultiThreads(false);
        files.core.SetAssign(L"gamedata", aFileSystem::aPath(L"testdir:data"));

        std::string roomsList;
        std::string objects = "[background]\nClass=rectangle\nPosition=0 0\nSize=1024 768\nClickable=0\n";
        std::string items;
        for (int i = 0; i < kItems; ++i)
        {
            const std::string name = "item" + std::to_string(i);
            objects += "[" + name + "]\nClass=rectangle\nPosition=" + std::to_string(i % 10 * 90) + " " +
                       std::to_string(i / 10 * 70) + "\nSize=40 40\n";
            items += "[" + name + "]\nIsISpyItem=" + std::to_string(i % 2) + "\n";
        }
        for (int r = 0; r < kRooms; ++r)
        {
            const std::string folder = "data/_Locations/Manor/" + RoomName(r) + "/";
            files.dir.Write(folder + "room.ini", "[Room]\nClass=RoomBase\n");
            files.dir.Write(folder + "objects.ini", objects);
            files.dir.Write(folder + "items.ini", items);
            roomsList += RoomName(r) + "\n";
        }
        files.dir.Write("data/qe_setup.ini", "[Room]\nRoomShowEffect=None\n");
        files.dir.Write("data/_Chapters/bench.list", "bench\n");
        files.dir.Write("data/_Chapters/bench/_rooms.list", roomsList);
        files.dir.Write("data/_Chapters/bench/_chapter.lua",
                        "visits = 0\nledger = ''\ncopies = 1\n"
                        "function OnSerialize(a) visits = a:Serialize(visits) copies = a:Serialize(copies) ledger = a:Serialize(ledger)\n"
                        "  for i = 2, copies do a:Serialize(ledger) end end\n");
        std::filesystem::create_directories(files.dir.Path() / "Profiles");
        profiles.Init(aFileSystem::aPath((files.dir.Path() / "Profiles").wstring()));
        if (!profiles.CreateProfile("Bench", true))
            std::abort();

        engine = std::make_unique<qe::CQuestEngine>();
        if (!engine->OneTimeInit())
            std::abort();
        engine->StartEngine();
        if (!engine->PlayGame("bench.list", "ChapterBase", true))
            std::abort();
        qe::CChapterBase& chapter = *engine->GetCurrentChapter();
        for (int r = 0; r < kRooms; ++r)
            if (!chapter.AddRoomToLoadTask(RoomName(r)))
                std::abort();
        chapter.StartLoadingRooms();
        for (int frame = 0; frame < 100000 && chapter.GetTopState() != qe::CChapterBase::CS_Work; ++frame)
            engine->Update(1.0f / 60);
        for (int r = 0; r < kRooms; ++r)
            if (!chapter.GetRoomManager().IsRoomLoaded(RoomName(r)))
                std::abort();
        chapter.SetCurrentRoom(chapter.GetRoom(RoomName(0), true), true);

        path = engine->GetSaveFilePath();
        if (!engine->SaveGameToProfile())
            std::abort();
        std::ifstream in(std::filesystem::path(aFileSystem::GetRealName(path)), std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        copyPath = aFileSystem::aPath((files.dir.Path() / "copy.save").wstring());
    }

    ~Fixture() { engine.reset(); }

    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::unique_ptr<aGraphServer> server;
    test::TestFileSystem files;
    aResManager resources;
    qe::CProfileManager profiles;
    std::unique_ptr<qe::CQuestEngine> engine;
    aFileSystem::aPath path;
    aFileSystem::aPath copyPath;
    std::vector<char> bytes;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

double g_flushSeconds = 0.0;

void BM_SaveFileFlush(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    for (auto _ : state)
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            if (!aFileSystem::SaveFile(fixture.copyPath, fixture.bytes.data(),
                                                                       uint32_t(fixture.bytes.size())))
                                                std::abort();
                                        });
    g_flushSeconds = seconds / double(state.iterations());
    state.counters["bytes"] = double(fixture.bytes.size());
}

void BM_SaveGame(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    double seconds = 0.0;
    bool saved = true;
    for (auto _ : state)
        seconds += bench::TimeIteration(state, [&] { saved = fixture.engine->SaveGameToProfile() && saved; });
    if (!saved || g_flushSeconds <= 0.0)
    {
        state.SkipWithError("the save failed, or the baseline did not run");
        return;
    }
    const double withoutFlush = seconds / double(state.iterations()) - g_flushSeconds;
    state.counters["ms"] = withoutFlush * 1000.0;
    state.counters["ratio"] = withoutFlush / kGoalSeconds;
    state.counters["goal"] = 1.0;
}

constexpr int kLedgerBytes = 8 << 20;
double g_largeChapterSeconds = 0.0;

// The same save with 8 MiB of the chapter's own values: the chapter also keeps
// the section it saved whole, to write again when its script cannot.
void BM_SaveGameLargeChapter(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    lua_State* const L = fixture.engine->GetChapterScript()->GetState();
    const std::string set = "ledger = string.rep('x', " + std::to_string(kLedgerBytes) + ")";
    if (luaL_loadstring(L, set.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
    {
        state.SkipWithError("the chapter's values could not be set");
        return;
    }
    double seconds = 0.0;
    bool saved = true;
    for (auto _ : state)
        seconds += bench::TimeIteration(state, [&] { saved = fixture.engine->SaveGameToProfile() && saved; });
    if (luaL_loadstring(L, "ledger = ''") != 0 || lua_pcall(L, 0, 0, 0) != 0 || !saved)
    {
        state.SkipWithError("the save failed");
        return;
    }
    g_largeChapterSeconds = seconds / double(state.iterations());
    state.counters["ms"] = g_largeChapterSeconds * 1000.0;
}

// What keeping the section adds to each save: the section written goes into
// the save shared, not copied, and is counted; against the whole save above
// (run first) as "share".
void BM_ChapterSectionKept(benchmark::State& state)
{
    auto section = std::make_shared<aSerialize::aSerializeUnit>(aSerialize::aSerializeUnit::ModeWrite);
    std::string ledger(size_t(kLedgerBytes), 'x');
    section->SerializeBytes(ledger.data(), kLedgerBytes);
    section->Finish();
    double seconds = 0.0;
    for (auto _ : state)
        seconds += bench::TimeIteration(state,
                                        [&]
                                        {
                                            aSerialize::aSerializeUnit save(aSerialize::aSerializeUnit::ModeWrite);
                                            save.AppendChild(section);
                                            benchmark::DoNotOptimize(section->GetWrittenTreeBytes());
                                        });
    state.counters["ms"] = seconds / double(state.iterations()) * 1000.0;
    if (g_largeChapterSeconds > 0.0)
        state.counters["share"] = seconds / double(state.iterations()) / g_largeChapterSeconds;
}

constexpr double kLargestGoalSeconds = 0.3;

// The chapter's values at the most a save may bring: the stores are held at
// the most they may write, the rest of the bound is the chapter's, which
// saves its longest text three times (the longest with which a save is still
// written). The text's bytes; 0 when none fitted.
uint64_t FillChapterValues(Fixture& fixture)
{
    lua_State* const L = fixture.engine->GetChapterScript()->GetState();
    const uint64_t share = qe::CLuaSerializer::kMaxSavedBytes - 2 * qe::CGameDataStore::kMostSavedBytes;
    for (uint64_t text = share / 3; text > share / 6; text -= share / 3 / 64)
    {
        const std::string code = "ledger = string.rep('x', " + std::to_string(text) + ") copies = 3";
        if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 0, 0) == 0 &&
            fixture.engine->SaveGameToProfile())
            return text;
    }
    return 0;
}

bool EmptyChapterValues(Fixture& fixture)
{
    lua_State* const L = fixture.engine->GetChapterScript()->GetState();
    return luaL_loadstring(L, "ledger = '' copies = 1") == 0 && lua_pcall(L, 0, 0, 0) == 0;
}

// Lets go of both stores' sections kept from the last save or read, so that
// the next save writes every key again, as saves did before they were kept.
void DropStoreSections(Fixture& fixture)
{
    fixture.engine->GetGlobalStore().DropSavedSection();
    fixture.engine->GetCurrentChapter()->GetChapterStore().DropSavedSection();
}

// Times saves of the chapter's values at their most, each after prepare when
// given, with both stores full first when fullStores. Processor seconds a save,
// against the 0.3 s goal as "ratio". The baseline, in the same iteration: the
// same save after the same prepare with the stores' kept sections let go
// ("rewritten_s"), as every save was written before they were kept, timed
// alike in every other iteration (the reported time mixes both).
void TimeLargestValuesSaves(benchmark::State& state, const bool fullStores,
                            const std::function<void(Fixture&)>& prepare = nullptr)
{
    Fixture& fixture = GetFixture();
    // Once before the values are set to the most a save still takes: what
    // prepare adds to a save (a change noted) is in it.
    if (prepare)
        prepare(fixture);
    const uint64_t text = FillChapterValues(fixture);
    if (text == 0 || (fullStores && fixture.engine->GetGlobalStore().GetValues().size() < 1000))
    {
        state.SkipWithError("the stores are not full, or no text the chapter saved fitted");
        return;
    }
    double seconds = 0.0;
    double rewritten = 0.0;
    double faults = 0.0;
    double system = 0.0;
    bool saved = true;
    double keptCount = 0.0;
    int turn = 0;
    for (auto _ : state)
    {
        // Every other iteration is the baseline, timed the same way.
        const bool rewrite = turn++ % 2 == 1;
        state.PauseTiming();
        if (prepare)
            prepare(fixture);
        if (rewrite)
            DropStoreSections(fixture);
        state.ResumeTiming();
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const double one =
            bench::ProcessorTimeIteration(state, [&] { saved = fixture.engine->SaveGameToProfile() && saved; });
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        if (rewrite)
        {
            rewritten += one;
            continue;
        }
        seconds += one;
        keptCount += 1.0;
        faults += double(after.ru_minflt - before.ru_minflt);
        system += double(after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                  double(after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
        std::error_code error;
        state.counters["bytes"] =
            double(std::filesystem::file_size(std::filesystem::path(aFileSystem::GetRealName(fixture.path)), error));
    }
    if (!EmptyChapterValues(fixture) || !saved)
    {
        state.SkipWithError("the save failed");
        return;
    }
    const double perSave = seconds / keptCount;
    state.counters["s"] = perSave;
    state.counters["rewritten_s"] = rewritten / (double(state.iterations()) - keptCount);
    // Fresh memory and memory handed back show in the system's share.
    state.counters["faults"] = faults / keptCount;
    state.counters["sys_s"] = system / keptCount;
    state.counters["values_MiB"] = double(3 * text) / double(1 << 20);
    state.counters["ratio"] = perSave / kLargestGoalSeconds;
    state.counters["goal"] = 1.0;
}

// The largest save the bound on scripts' values allows.
void BM_SaveGameLargestScriptValues(benchmark::State& state)
{
    TimeLargestValuesSaves(state, false);
}

// The largest save the stores' bounds allow: the global store and the
// chapter's each hold as many keys as their bytes allow (the most entries, the
// costliest shape to write), as a save brings them in. Processor seconds a save, against the 0.3 s goal as "ratio";
// the plain file write of the same bytes in the same iteration is the
// baseline ("flush_s").
void BM_SaveGameLargestStores(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    qe::CGameDataStore& global = fixture.engine->GetGlobalStore();
    qe::CGameDataStore& chapter = fixture.engine->GetCurrentChapter()->GetChapterStore();
    // Read as a save brings them in: the stores' events would time the listeners, not the save.
    if (global.GetValues().size() < 1000)
    {
        test::FillLargestStore(global);
        test::FillLargestStore(chapter);
    }
    double seconds = 0.0;
    double flush = 0.0;
    bool saved = true;
    for (auto _ : state)
    {
        seconds += bench::ProcessorTimeIteration(state, [&] { saved = fixture.engine->SaveGameToProfile() && saved; });
        std::ifstream in(std::filesystem::path(aFileSystem::GetRealName(fixture.path)), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        flush += bench::ProcessorSeconds(
            [&] { saved = aFileSystem::SaveFile(fixture.copyPath, bytes.data(), uint32_t(bytes.size())) && saved; });
        state.counters["bytes"] = double(bytes.size());
    }
    if (!saved)
    {
        state.SkipWithError("the save failed");
        return;
    }
    const double perSave = seconds / double(state.iterations());
    state.counters["s"] = perSave;
    state.counters["flush_s"] = flush / double(state.iterations());
    state.counters["keys"] = double(global.GetValues().size() + chapter.GetValues().size());
    state.counters["ratio"] = perSave / kLargestGoalSeconds;
    state.counters["goal"] = 1.0;
}

// The largest save of all: the stores full, as the row above left them, and
// the chapter's values at their most.
void BM_SaveGameLargest(benchmark::State& state)
{
    TimeLargestValuesSaves(state, true);
}

// The first save after the largest save of all was loaded (the close of a game
// just restored): the chapter's values go into memory no save wrote before.
void BM_SaveGameLargestAfterLoad(benchmark::State& state)
{
    TimeLargestValuesSaves(state, true,
                           [](Fixture& fixture)
                           {
                               fixture.engine->ExitGame();
                               for (int frame = 0; frame < 100 && fixture.engine->GetTopState() != qe::QES_Started;
                                    ++frame)
                                   fixture.engine->Update(1.0f / 60);
                               if (!fixture.engine->PlayGame("bench.list", "ChapterBase", false))
                                   std::abort();
                               for (int frame = 0;
                                    frame < 100000 && fixture.engine->GetTopState() == qe::QES_RestoringRooms; ++frame)
                                   fixture.engine->Update(1.0f / 60);
                               if (fixture.engine->GetTopState() != qe::QES_Playing)
                                   std::abort();
                           });
}

// A store's section at its largest, written by the store (a run of entries at
// a time) against the same bytes written a field at a time, as the store wrote
// them before, as "baseline_s" in the same iteration; processor seconds each.
void BM_StoreSectionLargest(benchmark::State& state)
{
    qe::CGameDataStore store;
    test::FillLargestStore(store);
    double seconds = 0.0;
    double baseline = 0.0;
    bool same = true;
    for (auto _ : state)
    {
        aSerialize::aSerializeUnit fields(aSerialize::aSerializeUnit::ModeWrite);
        baseline += bench::ProcessorSeconds([&] { test::WriteLargestStore(fields); });
        aSerialize::aSerializeUnit runs(aSerialize::aSerializeUnit::ModeWrite);
        seconds += bench::ProcessorTimeIteration(state, [&] { store.Serialize(runs, 0); });
        same = same && runs.GetData() == fields.GetData();
    }
    if (!same)
    {
        state.SkipWithError("the store wrote other bytes");
        return;
    }
    state.counters["s"] = seconds / double(state.iterations());
    state.counters["baseline_s"] = baseline / double(state.iterations());
    state.counters["ratio"] = seconds / baseline;
}

// The largest save a game may bring back: the stores at their bounds with
// every chapter key changed (the change log at its most too), the chapter's
// values taking what the stores leave beside the rooms. Processor seconds of
// each frame of the restore: the start's own (the save read, the rooms queued)
// as "start_s", the costliest later frame as "frame_s", against the frame's
// bound of 2 s as "ratio"; the whole restore as "restore_s", and its baseline,
// the plain read of the save's bytes in the same iteration, as "read_s".
void BM_LoadGameLargest(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    lua_State* const L = fixture.engine->GetChapterScript()->GetState();
    qe::CGameDataStore& global = fixture.engine->GetGlobalStore();
    qe::CGameDataStore& chapter = fixture.engine->GetCurrentChapter()->GetChapterStore();
    // Set as play sets them: each chapter key is a change no room has heard.
    for (qe::CGameDataStore* const store : {&global, &chapter})
        for (uint32_t i = 0; i < test::LargestStoreKeyCount(); ++i)
        {
            aVariant value;
            value.SetInt(int32_t(i));
            store->SetValue(test::LargestStoreKey(i), value);
        }
    const std::string ledger = "ledger = string.rep('x', " + std::to_string(state.range(0) << 10) + ") copies = 1";
    if (luaL_loadstring(L, ledger.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0 || !fixture.engine->SaveGameToProfile())
    {
        state.SkipWithError("the largest save could not be written");
        return;
    }
    const auto size = std::filesystem::file_size(std::filesystem::path(aFileSystem::GetRealName(fixture.path)));
    double start = 0.0;
    double frame = 0.0;
    double whole = 0.0;
    double read = 0.0;
    bool restored = true;
    for (auto _ : state)
    {
        state.PauseTiming();
        read += bench::ProcessorSeconds(
            [&]
            {
                std::ifstream in(std::filesystem::path(aFileSystem::GetRealName(fixture.path)), std::ios::binary);
                std::vector<char> bytes(static_cast<size_t>(size));
                in.read(bytes.data(), std::streamsize(size));
                restored = in.gcount() == std::streamsize(size) && restored;
            });
        fixture.engine.reset();
        fixture.engine = std::make_unique<qe::CQuestEngine>();
        if (!fixture.engine->OneTimeInit())
            std::abort();
        fixture.engine->StartEngine();
        state.ResumeTiming();
        const auto play = [&] { restored = fixture.engine->PlayGame("bench.list", "ChapterBase", false) && restored; };
        double most = bench::ProcessorSeconds(play);
        start = std::max(start, most);
        whole += most;
        for (int step = 0; step < 100000 && fixture.engine->GetTopState() == qe::QES_RestoringRooms; ++step)
        {
            const double one = bench::ProcessorSeconds([&] { fixture.engine->Update(1.0f / 60); });
            whole += one;
            most = std::max(most, one);
        }
        frame = std::max(frame, most);
        state.SetIterationTime(most);
        restored = restored && fixture.engine->GetStartGameResult() == qe::START_RoomsRestoring &&
                   fixture.engine->GetTopState() == qe::QES_Playing;
    }
    if (!restored)
    {
        state.SkipWithError("the largest save did not restore");
        return;
    }
    state.counters["bytes"] = double(size);
    state.counters["start_s"] = start;
    state.counters["frame_s"] = frame;
    state.counters["restore_s"] = whole / double(state.iterations());
    state.counters["read_s"] = read / double(state.iterations());
    state.counters["ratio"] = frame / 2.0;
    state.counters["goal"] = 1.0;
}

} // namespace

// The change log of the largest chapter store, every key changed out of its
// order (the ranks are sorted), as the log writes it now against the form it
// wrote before (each key's gap, then its number in two fields, no ranking) as
// "numbered_s" in the same iteration; processor seconds each.
void BM_ChangeLogLargest(benchmark::State& state)
{
    qe::CGameDataStore store;
    test::FillLargestStore(store);
    qe::CStoreChangeLog log;
    std::vector<uint64_t> numbers;
    for (auto key = store.GetValues().rbegin(); key != store.GetValues().rend(); ++key)
        log.NoteChange(key->first);
    for (const auto& entry : store.GetValues())
        numbers.push_back(log.ChangeOf(entry.first));
    double seconds = 0.0;
    double numbered = 0.0;
    size_t bytes = 0;
    size_t numberedBytes = 0;
    for (auto _ : state)
    {
        aSerialize::aSerializeUnit old(aSerialize::aSerializeUnit::ModeWrite);
        numbered += bench::ProcessorSeconds(
            [&]
            {
                uint32_t form = 0xFFFFFFFFu;
                old.SerializeSize(form);
                for (uint64_t number : {uint64_t(numbers.size()), uint64_t(numbers.size())})
                {
                    uint32_t low = uint32_t(number);
                    old.SerializeSize(low);
                }
                for (const uint64_t number : numbers)
                {
                    uint32_t gap = 0;
                    uint32_t low = uint32_t(number);
                    uint32_t high = uint32_t(number >> 32);
                    old.SerializeSize(gap);
                    old.SerializeSize(low);
                    old.SerializeSize(high);
                }
                uint32_t rooms = 0;
                old.SerializeSize(rooms);
            });
        aSerialize::aSerializeUnit unit(aSerialize::aSerializeUnit::ModeWrite);
        seconds += bench::ProcessorTimeIteration(state, [&] { log.Serialize(unit, store); });
        bytes = unit.GetData().size();
        numberedBytes = old.GetData().size();
    }
    state.counters["s"] = seconds / double(state.iterations());
    state.counters["numbered_s"] = numbered / double(state.iterations());
    state.counters["ratio"] = seconds / numbered;
    state.counters["MB"] = double(bytes) / 1e6;
    state.counters["numbered_MB"] = double(numberedBytes) / 1e6;
    state.counters["held_MB"] = double(log.GetSavedBytes(store)) / 1e6;
}

BENCHMARK(BM_SaveFileFlush)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SaveGame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SaveGameLargeChapter)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ChapterSectionKept)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ChangeLogLargest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StoreSectionLargest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SaveGameLargestScriptValues)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
// Last: its stores stay full, for the largest save of all.
BENCHMARK(BM_SaveGameLargestStores)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveGameLargest)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_SaveGameLargestAfterLoad)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);
// Last of all: the fixture's engine is made anew by each restore.
BENCHMARK(BM_LoadGameLargest)->Arg(int64_t(test::kLargestSaveValuesBytes >> 10))->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
