// What the engine calls a script can make cost a byte, so that their charges
// (quest/script/LuaEngineWork.h) are near the real cost:
// - loading an archive entry whole (read and inflate), for text-like bytes and
//   for bytes that deflate a thousandfold (a silent sound), in ns a byte;
// - reading and splitting a text file into lines (a list), in ns a byte;
// - asking an entry's size: from the archive's directory, against the baseline
//   of opening the entry (which inflates it whole) and asking the handle;
// - asking whether a folder exists as a chapter's script asks it: ordinary
//   paths, and one-letter folders to the longest path a script may name, in
//   time a call, a component and a component's byte.
#include "bench/BenchPak.h"
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aPakWriter.h"
#include "quest/script/LuaEngineWork.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace vorn::aFileSystem;

namespace
{

constexpr uint32_t ENTRY_SIZE = 8u << 20;

struct Fixture
{
    Fixture()
    {
        vorn::RegisterCoreClasses();
        core = std::make_unique<aFSCore>();
        if (!core->RegisterPlugins())
            std::abort();
        aPakWriter writer;
        vorn::bench::AddDeflated(writer, "text.txt", vorn::bench::TextLikeBytes(1, ENTRY_SIZE, false));
        vorn::bench::AddDeflated(writer, "silence.ogg", std::vector<uint8_t>(ENTRY_SIZE, 0));
        core->SetAssign(L"pak", aPath(L"temp:mount"));
        if (!writer.Save(aPath(L"temp:work.pak")) || !AddContainer(L"pak:", aPath(L"temp:work.pak")))
            std::abort();
    }

    std::unique_ptr<aFSCore> core;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void PerByte(benchmark::State& state, uint64_t bytesPerIteration)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
    // Seconds a byte: shown as "per_byte=2.1ns".
    state.counters["per_byte"] =
        benchmark::Counter(static_cast<double>(state.iterations() * bytesPerIteration),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LoadEntry(benchmark::State& state, const wchar_t* name)
{
    GetFixture();
    const aPath path(name);
    for (auto _ : state)
    {
        WholeFileBuffer data;
        uint32_t size = 0;
        if (!LoadWholeFile(path, data, size, L"bench"))
        {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(data.get());
    }
    PerByte(state, ENTRY_SIZE);
}
BENCHMARK_CAPTURE(BM_LoadEntry, text, L"pak:text.txt")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_LoadEntry, silence, L"pak:silence.ogg")
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

void BM_SplitTextIntoLines(benchmark::State& state)
{
    GetFixture();
    for (auto _ : state)
    {
        AnsiFile file;
        if (!file.Load(aPath(L"pak:text.txt"), true))
        {
            state.SkipWithError("load failed");
            return;
        }
        benchmark::DoNotOptimize(file.GetLineCount());
    }
    PerByte(state, ENTRY_SIZE);
}
BENCHMARK(BM_SplitTextIntoLines)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The baseline: the size asked of an opened entry, which inflates it whole.
void BM_SizeByOpening(benchmark::State& state)
{
    GetFixture();
    const aPath path(L"pak:silence.ogg");
    for (auto _ : state)
    {
        FileHandle* handle = nullptr;
        uint32_t size = 0;
        if (!OpenFileRead(path, handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ) || !GetFileSize(handle, size) ||
            !CloseFile(handle))
        {
            state.SkipWithError("open failed");
            return;
        }
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_SizeByOpening)->Unit(benchmark::kMicrosecond);

void BM_SizeFromDirectory(benchmark::State& state)
{
    GetFixture();
    const aPath path(L"pak:silence.ogg");
    for (auto _ : state)
    {
        uint32_t size = 0;
        if (!GetFileSizeByPath(path, size) || size != ENTRY_SIZE)
        {
            state.SkipWithError("size failed");
            return;
        }
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_SizeFromDirectory)->Unit(benchmark::kMicrosecond);

// A path of components folders, each named by letters letters, under an
// assign of a real folder holding the first few of them.
void BM_FolderExists(benchmark::State& state)
{
    GetFixture();
    const int components = static_cast<int>(state.range(0));
    const int letters = static_cast<int>(state.range(1));
    const std::filesystem::path root = std::filesystem::temp_directory_path() / "vorn-bench-folders";
    std::wstring tail;
    for (int i = 0; i < components; ++i)
        tail += (i > 0 ? L"/" : L"") +
                std::wstring(static_cast<size_t>(letters), static_cast<wchar_t>(L'a' + i % 26));
    std::error_code error;
    std::filesystem::create_directories(
        root / std::filesystem::path(tail.substr(0, std::min<size_t>(tail.size(), 64))), error);
    GetFixture().core->SetAssign(L"folders", aPath(root.wstring()));
    const aPath path(L"folders:" + tail);
    const aChapterFiles chapter;
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    for (auto _ : state)
        benchmark::DoNotOptimize(FolderExists(path));
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    const double calls = static_cast<double>(state.iterations());
    const double seconds =
        static_cast<double>(end.tv_sec - start.tv_sec) + 1e-9 * static_cast<double>(end.tv_nsec - start.tv_nsec);
    // What resm:IsDirExists charges for the path, over this thread's time a call.
    state.counters["charged_over_cost"] = qe::LuaPathSeconds(path.GetText(false)) / (seconds / calls);
    state.counters["per_component"] =
        benchmark::Counter(calls * components, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["per_byte"] =
        benchmark::Counter(calls * static_cast<double>(path.GetLength(false)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["bytes"] = static_cast<double>(path.GetLength(false));
}
// Ordinary: 5 components of 6 letters (40 bytes), 12 of 6; long: 2,044
// one-letter folders (the longest a script may name), 500 of 7 letters.
BENCHMARK(BM_FolderExists)
    ->Args({5, 6})
    ->Args({12, 6})
    ->Args({500, 7})
    ->Args({2044, 1})
    ->Unit(benchmark::kMicrosecond);

} // namespace
