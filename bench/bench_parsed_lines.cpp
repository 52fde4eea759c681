// What a line costs the loaders whose work follows their lines, not their
// bytes, so that their charges (kScriptParsedLineSeconds and its kin in
// quest/script/LuaEngineWork.h) are near the real cost: each kind reports
// "charged_over_cost", what the game charges that file (its bytes read and
// parsed, its lines and sections) over the processor time its load took in
// the same run (near 1, a little above, is the goal). Each file is many
// short lines of the kind that costs its loader most (a section that makes an
// object, a key kept). The baseline, run alongside: a font's kerning pairs,
// whose 4 us a line was measured in the game. Besides: a chapter's rooms list
// read as its start reads it, and a chapters list's names looked at. The loaders that keep an object
// a section also show what a section holds once loaded ("held_per_line", in
// bytes of the heap), against what they charge the memory account.
#include "bench/BenchTiming.h"
#include "engine/core/CoreClasses.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aMemFile.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/GraphicsClasses.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/media/MediaClasses.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/sound/AmbientPlayer.h"
#include "game/app/CRoomMoveSounds.h"
#include "game/app/HintRoomList.h"
#include "quest/script/LuaEngineWork.h"

#include <benchmark/benchmark.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_BENCH_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VORN_BENCH_ASAN 1
#endif
#ifdef VORN_BENCH_ASAN
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace vorn;
using namespace vorn::aFileSystem;

namespace
{

constexpr int kLines = 20000;

// What a file written by the fixture holds, as the charges count it.
struct PFileShape
{
    uint64_t bytes = 0;
    uint64_t lines = 0;
    uint64_t sections = 0;
};

std::map<std::wstring, PFileShape>& Shapes()
{
    static std::map<std::wstring, PFileShape> shapes;
    return shapes;
}

void PWrite(const wchar_t* path, const std::string& text)
{
    PFileShape& shape = Shapes()[path];
    shape.bytes = text.size();
    shape.lines = 1;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++shape.lines;
        else if (text[i] == '[' && (i == 0 || text[i - 1] == '\n'))
            ++shape.sections;
    }
    aMemFile file;
    std::memcpy(file.Allocate(static_cast<uint32_t>(text.size())), text.data(), text.size());
    if (!file.Save(aPath(path)))
        std::abort();
}

std::string PLines(const std::string& head, const std::function<std::string(int)>& line)
{
    std::string text = head;
    for (int i = 0; i < kLines; ++i)
        text += line(i) + "\n";
    return text;
}

struct Fixture
{
    Fixture()
    {
        RegisterCoreClasses();
        RegisterGraphicsClasses();
        RegisterMediaClasses();
        core = std::make_unique<aFSCore>();
        if (!core->RegisterPlugins())
            std::abort();
        manager = std::make_unique<aResManager>();
        if (!CreateFolder(aPath(L"temp:lines")))
            std::abort();
        core->SetAssign(L"ambients", aPath(L"temp:lines"));
        PWrite(L"temp:lines/pairs.font",
               PLines("[General]\nTexture=none\n[Charlist]\n41=0 0 2 2 0 0\n[KerningPairs]\n",
                      [](int i) { return std::to_string(i) + "=" + std::to_string(i) + " 41 1"; }));
        PWrite(L"temp:lines/texts.strings",
               PLines("", [](int i) { return "k" + std::to_string(i) + "=\"x\""; }));
        PWrite(L"temp:lines/keys.psys", PLines("", [](int i) { return "k" + std::to_string(i) + " 1"; }));
        PWrite(L"temp:lines/sections.psys_group",
               PLines("", [](int i) { return "[s" + std::to_string(i) + "]"; }));
        PWrite(L"temp:lines/blocks.anim", PLines("", [](int i) { return "[b" + std::to_string(i) + "]"; }));
        PWrite(L"temp:lines/sounds.ambient",
               PLines("", [](int i) { return "[s" + std::to_string(i) + "]"; }));
        PWrite(L"temp:lines/offsets.pos", PLines("", [](int) { return "1 2"; }));
        PWrite(L"temp:lines/_rooms.list", PLines("", [](int i) { return "Gate" + std::to_string(i) + "\r"; }));
        PWrite(L"temp:lines/long.ini", PLines("[Room]\n", [](int i)
                                               { return i % 10 == 0 ? "k" + std::to_string(i) + "=" + std::string(1000, 'v') : std::string(); }));
        // A chapter's folder with nothing in it: each name of a chapters list
        // that has one is looked at as this one is.
        if (!CreateFolder(aPath(L"temp:lines/chapter")))
            std::abort();
        PWrite(L"temp:lines/room.ini",
               PLines("[Room]\nClass=CRoomBase\n", [](int i) { return "k" + std::to_string(i) + "=1"; }));
    }

    std::unique_ptr<aFSCore> core;
    std::unique_ptr<aResManager> manager;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void PerLine(benchmark::State& state)
{
    // Seconds a line: shown as "per_line=1.2us".
    state.counters["per_line"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kLines),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// What the game charges for a file, by its bytes (read, and parsed where the
// charge asks it), its lines and its sections.
struct PCharge
{
    const wchar_t* file;
    double perByte;
    double perLine;
    double perSection = 0.0;
};

double PChargedSeconds(const PCharge& charge)
{
    const PFileShape& shape = Shapes().at(charge.file);
    return static_cast<double>(shape.bytes) * charge.perByte + static_cast<double>(shape.lines) * charge.perLine +
           static_cast<double>(shape.sections) * charge.perSection;
}

template <typename Load> void PRun(benchmark::State& state, Load load, const double charged = 0.0)
{
    GetFixture();
    double seconds = 0.0;
    for (auto _ : state)
    {
        bool loaded = false;
        seconds += bench::ThreadSeconds([&] { loaded = load(); });
        if (!loaded)
        {
            state.SkipWithError("load failed");
            return;
        }
    }
    PerLine(state);
    if (charged > 0.0 && seconds > 0.0)
        state.counters["charged_over_cost"] = charged / (seconds / static_cast<double>(state.iterations()));
}

template <typename Load> void PRun(benchmark::State& state, Load load, const PCharge& charge)
{
    GetFixture();
    PRun(state, load, PChargedSeconds(charge));
}

uint64_t PAllocated()
{
#ifdef VORN_BENCH_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// What a resource loaded from file holds on the heap, a line.
template <typename Resource> void PHeld(benchmark::State& state, const wchar_t* file)
{
    const uint64_t before = PAllocated();
    {
        auto resource = std::make_unique<Resource>();
        resource->Load(aPath(file), "g", nullptr, nullptr);
        state.counters["held_per_line"] =
            static_cast<double>(PAllocated() - before) / static_cast<double>(kLines);
    }
}

void BM_FontPairs(benchmark::State& state)
{
    // Queued: its reading charged with the queue, then its lines.
    PRun(state, [] { return aFont().Load(aPath(L"temp:lines/pairs.font"), "g", nullptr, nullptr); },
         PCharge{L"temp:lines/pairs.font", qe::kScriptLoadSecondsPerByte, qe::kScriptParsedLineSeconds});
}
BENCHMARK(BM_FontPairs)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A string table's texts, each a key found and kept.
void BM_StringTableTexts(benchmark::State& state)
{
    // Its texts go to the manager (the file's own object is none): the group
    // they made is deleted before the next load, outside the time.
    double seconds = 0.0;
    for (auto _ : state)
    {
        GetFixture().manager->DeleteGroup("g");
        seconds += bench::ThreadSeconds([] { aStringResource().Load(aPath(L"temp:lines/texts.strings"), "g", nullptr, nullptr); });
    }
    if (GetFixture().manager->GetTyped<aStringResource>("k1", "g", false) == nullptr)
        state.SkipWithError("load failed");
    GetFixture().manager->DeleteGroup("g");
    PerLine(state);
    state.counters["charged_over_cost"] =
        PChargedSeconds(PCharge{L"temp:lines/texts.strings", qe::kScriptLoadSecondsPerByte, qe::kScriptParsedLineSeconds}) /
        (seconds / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StringTableTexts)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ParticleKeys(benchmark::State& state)
{
    PRun(state, [] { return aParticleSystem().Load(aPath(L"temp:lines/keys.psys"), "g", nullptr, nullptr); },
         PCharge{L"temp:lines/keys.psys", qe::kScriptLoadSecondsPerByte, qe::kScriptParsedLineSeconds});
}
BENCHMARK(BM_ParticleKeys)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_ParticleGroupSections(benchmark::State& state)
{
    PRun(state, []
         { return aParticlesGroup().Load(aPath(L"temp:lines/sections.psys_group"), "g", nullptr, nullptr); },
         PCharge{L"temp:lines/sections.psys_group", qe::kScriptLoadSecondsPerByte, qe::kScriptParsedLineSeconds,
                 qe::kScriptParticleSectionSeconds});
    PHeld<aParticlesGroup>(state, L"temp:lines/sections.psys_group");
}
BENCHMARK(BM_ParticleGroupSections)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_AnimationBlocks(benchmark::State& state)
{
    PRun(state, [] { return aAdvAnim().Load(aPath(L"temp:lines/blocks.anim"), "g", nullptr, nullptr); },
         PCharge{L"temp:lines/blocks.anim", qe::kScriptLoadSecondsPerByte, qe::kScriptParsedLineSeconds,
                 qe::kScriptAnimationSectionSeconds});
    PHeld<aAdvAnim>(state, L"temp:lines/blocks.anim");
}
BENCHMARK(BM_AnimationBlocks)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// An ambient's description is parsed for its sounds, each looked for by name,
// then again by its load, which queues each sound (none is there).
void BM_AmbientSections(benchmark::State& state)
{
    PRun(state,
         []
         {
             std::vector<aPath> files;
             ambient_detail::AmbientSystem system;
             return AmbientPlayer::GetSoundFiles("sounds", files) && system.Load("sounds");
         },
         // Read for its sounds and again by the load, each line twice.
         PCharge{L"temp:lines/sounds.ambient",
                 2 * qe::kScriptLoadSecondsPerByte + qe::kScriptParseSecondsPerByte,
                 2 * qe::kScriptParsedLineSeconds, qe::kScriptAmbientSectionSeconds});
}
BENCHMARK(BM_AmbientSections)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_OffsetLines(benchmark::State& state)
{
    PRun(state,
         []
         {
             AnsiFile lines;
             if (!lines.Load(aPath(L"temp:lines/offsets.pos"), false))
                 return false;
             std::vector<aVector2> offsets;
             for (const std::string& line : lines.GetLines())
             {
                 aVector2 offset;
                 offset.FromString(line);
                 offsets.push_back(offset);
             }
             return offsets.size() == kLines;
         },
         PCharge{L"temp:lines/offsets.pos", qe::kScriptLoadSecondsPerByte + qe::kScriptParseSecondsPerByte,
                 qe::kScriptOffsetLineSeconds});
}
BENCHMARK(BM_OffsetLines)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_RoomIniKeys(benchmark::State& state)
{
    PRun(state, [] { return aOptionsFile().Load(aPath(L"temp:lines/room.ini")); },
         PCharge{L"temp:lines/room.ini", qe::kScriptLoadSecondsPerByte + qe::kScriptParseSecondsPerByte,
                 qe::kScriptRoomLineSeconds});
}
BENCHMARK(BM_RoomIniKeys)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A room.ini of long values: what a parse costs a byte beyond its lines
// (kScriptParseSecondsPerByte, with the reading's kScriptLoadSecondsPerByte).
void BM_RoomIniLongValues(benchmark::State& state)
{
    PRun(state, [] { return aOptionsFile().Load(aPath(L"temp:lines/long.ini")); },
         PCharge{L"temp:lines/long.ini", qe::kScriptLoadSecondsPerByte + qe::kScriptParseSecondsPerByte,
                 qe::kScriptRoomLineSeconds});
    state.counters["per_byte"] = benchmark::Counter(static_cast<double>(state.iterations()) *
                                                        static_cast<double>(Shapes().at(L"temp:lines/long.ini").bytes),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoomIniLongValues)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A chapter's rooms list as a chapter's start reads it: the chapter keeps its
// names, the hints index them, the room move sounds take them as a set.
void BM_RoomsListLines(benchmark::State& state)
{
    PRun(state,
         []
         {
             AnsiFile lines;
             if (!lines.Load(aPath(L"temp:lines/_rooms.list"), false))
                 return false;
             std::vector<std::string> names(lines.GetLines().begin(), lines.GetLines().end());
             HintRoomList hints;
             if (!hints.Load(aPath(L"temp:lines")))
                 return false;
             AnsiFile again;
             if (!again.Load(aPath(L"temp:lines/_rooms.list"), false))
                 return false;
             CRoomMoveSounds sounds;
             sounds.BuildTable(std::vector<std::string>(again.GetLines().begin(), again.GetLines().end()),
                               aOptionsFile(), std::vector<std::wstring>());
             return names.size() == kLines;
         },
         PCharge{L"temp:lines/_rooms.list", qe::kScriptLoadSecondsPerByte + qe::kScriptParseSecondsPerByte,
                 qe::kScriptRoomNameSeconds});
}
BENCHMARK(BM_RoomsListLines)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The files a chapter's start reads, looked for by one name of a chapters list:
// its folder, its script, its rooms list, its string tables' folder. A line a
// name, the names alternately there and not.
void BM_ChapterLookups(benchmark::State& state)
{
    PRun(state,
         []
         {
             int found = 0;
             for (int i = 0; i < kLines; ++i)
             {
                 const aPath folder(i % 2 == 0 ? L"temp:lines/chapter" : L"temp:lines/C" + std::to_wstring(i));
                 if (!FolderExists(folder))
                     continue;
                 uint32_t size = 0;
                 found += GetFileSizeByPath(aPath(folder.Combine(L"_chapter.lua")), size) ? 1 : 0;
                 found += GetFileSizeByPath(aPath(folder.Combine(L"_rooms.list")), size) ? 1 : 0;
                 found += static_cast<int>(CountEntries(aPath(folder.Combine(L"Locale")), 100));
             }
             benchmark::DoNotOptimize(found);
             return true;
         },
         kLines * qe::kScriptChapterLookupSeconds);
}
BENCHMARK(BM_ChapterLookups)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
