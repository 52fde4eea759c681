// Loading 400 small files of a cheap resource type through the resource manager
// (mode 0) with one loader (the caller), two workers and one worker per
// processor. Only the load is timed, queuing is not; queuing a folder of 400
// and of 4000 such files is timed on its own, each file checked against the
// queue, and so is queuing 400 pictures or videos in a folder of their own and
// among 3600 other files (what a script's folder queue is charged by). The
// speed-up over one loader is reported as a counter; the goal is at least 0.75
// times the number of workers, up to the number of processors. Saving 400 new
// files into an empty folder and into one of 3600 others is timed too: each
// new name is matched ignoring case against what the folder holds.
#include "bench/BenchTiming.h"
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/GraphicsClasses.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aResource.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/media/MediaClasses.h"
#include "engine/media/video/aTheoraVideo.h"
#include "platform/sysinfo/SystemInfo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using vorn::aFileSystem::aPath;

namespace
{

constexpr uint32_t FILE_COUNT = 400;
constexpr uint32_t FILE_SIZE = 8 * 1024;
constexpr uint32_t LARGER_COUNT = 4000;
// Files of no queued kind beside the pictures or videos of a crowded folder.
constexpr uint32_t CROWD_COUNT = 3600;

// A table of "key=number" lines, parsed: a text resource's work in small. It
// keeps only a sum, so that what is timed is the loading and not the growth of
// the allocator's per-thread heaps.
class BenchRes : public aResource
{
    VORN_FACTORY_CLASS(BenchRes, aResource, "BenchRes")

public:
    const wchar_t* GetExtensions() const override { return L"bres"; }
    uint64_t GetHeldBytes() const override { return 0; }
    uint32_t GetAvgCreationSpeed(const std::wstring&) const override { return 4000; }
    bool Load(const aPath& file, const std::string&, const ResourceProperties*, void*) override
    {
        uint8_t* bytes = nullptr;
        uint32_t size = 0;
        if (!aFileSystem::LoadFile(file, bytes, size))
            return false;
        // Parsed a few times over: a text resource's work, in small.
        for (int pass = 0; pass < 8; ++pass)
        {
            uint32_t value = 0;
            bool inValue = false;
            for (uint32_t i = 0; i < size; ++i)
            {
                const char c = static_cast<char>(bytes[i]);
                if (c == '=')
                {
                    inValue = true;
                    value = 0;
                }
                else if (c == '\n')
                {
                    if (inValue)
                    {
                        m_sum += value;
                        ++m_count;
                    }
                    inValue = false;
                }
                else if (inValue && c >= '0' && c <= '9')
                {
                    value = value * 10 + static_cast<uint32_t>(c - '0');
                }
            }
        }
        delete[] bytes;
        return m_count != 0;
    }

private:
    uint64_t m_sum = 0;
    uint32_t m_count = 0;
};

std::string FileContent(uint32_t seed)
{
    std::string text;
    uint32_t x = seed;
    while (text.size() < FILE_SIZE)
    {
        x = x * 214013 + 2531011;
        text += "key" + std::to_string(text.size()) + "=" + std::to_string((x >> 16) & 0x7FFF) + "\n";
    }
    text.resize(FILE_SIZE);
    return text;
}

// The files in the core's private temp folder, written once.
struct Fixture
{
    Fixture()
    {
        BenchRes::RegisterInFactory();
        RegisterCoreClasses();
        RegisterGraphicsClasses();
        RegisterMediaClasses();
        core = std::make_unique<aFileSystem::aFSCore>();
        if (!core->RegisterPlugins() || !aFileSystem::CreateFolder(folder))
            std::abort();
        for (uint32_t i = 0; i < FILE_COUNT; ++i)
        {
            const std::string content = FileContent(i + 1);
            if (!aFileSystem::SaveFile(aPath(folder.Combine(L"f" + std::to_wstring(i) + L".bres")), content.data(),
                                       static_cast<uint32_t>(content.size())))
                std::abort();
        }
    }

    // The larger folder, written when first asked for.
    const aPath& Larger()
    {
        if (!largerWritten)
        {
            if (!aFileSystem::CreateFolder(larger))
                std::abort();
            for (uint32_t i = 0; i < LARGER_COUNT; ++i)
                if (!aFileSystem::SaveFile(aPath(larger.Combine(L"f" + std::to_wstring(i) + L".bres")),
                                           "k=1\n", 4))
                    std::abort();
            largerWritten = true;
        }
        return larger;
    }

    // FILE_COUNT files of one kind (0 pictures, 1 videos), alone or among
    // CROWD_COUNT others, written when first asked for. The queue reads none.
    const aPath& OfKind(int kind, bool crowded)
    {
        const aPath& made = ofKind[kind][crowded ? 1 : 0];
        if (written[kind][crowded ? 1 : 0])
            return made;
        if (!aFileSystem::CreateFolder(made))
            std::abort();
        const wchar_t* const extension = kind == 0 ? L".png" : L".ogv";
        for (uint32_t i = 0; i < FILE_COUNT; ++i)
            if (!aFileSystem::SaveFile(aPath(made.Combine(L"f" + std::to_wstring(i) + extension)), "x", 1))
                std::abort();
        for (uint32_t i = 0; crowded && i < CROWD_COUNT; ++i)
            if (!aFileSystem::SaveFile(aPath(made.Combine(L"other" + std::to_wstring(i) + L".txt")), "x", 1))
                std::abort();
        written[kind][crowded ? 1 : 0] = true;
        return made;
    }

    std::unique_ptr<aFileSystem::aFSCore> core;
    const aPath ofKind[2][2] = {{aPath(L"temp:bench_queue_pictures"), aPath(L"temp:bench_queue_pictures_crowded")},
                                {aPath(L"temp:bench_queue_videos"), aPath(L"temp:bench_queue_videos_crowded")}};
    bool written[2][2] = {};
    const aPath folder{L"temp:bench_resources"};
    const aPath larger{L"temp:bench_resources_larger"};
    bool largerWritten = false;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

// Those this run may use: pinned to fewer cores, the machine's count set goals no run could meet.
uint32_t Processors() { return platform::UsableProcessorCount(); }

double g_oneLoaderSeconds = 0.0;

// Argument: the number of workers; 1 is the caller loading alone.
void BM_LoadFolder(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const uint32_t workers = static_cast<uint32_t>(state.range(0));
    double seconds = 0.0;
    for (auto _ : state)
    {
        aResManager manager;
        manager.EnableLoadOnMultiThreads(workers > 1);
        manager.SetProcessorCountSource([workers] { return workers; });
        if (!manager.AddDirToTask(fixture.folder, BenchRes::ClassTypeName(), "bench", nullptr, nullptr, true, true))
        {
            state.SkipWithError("queuing failed");
            return;
        }
        seconds += bench::TimeIteration(state, [&] { manager.LoadTasks(LOAD_MODE_AT_ONCE); });
        if (manager.GetLoadingProgress() != 1.0f)
        {
            state.SkipWithError("load incomplete");
            return;
        }
    }
    const double perLoad = seconds / static_cast<double>(state.iterations());
    if (workers == 1)
        g_oneLoaderSeconds = perLoad;
    if (g_oneLoaderSeconds > 0.0)
    {
        state.counters["speedup"] = g_oneLoaderSeconds / perLoad;
        state.counters["goal"] = 0.75 * std::min(workers, Processors());
    }
    state.counters["files/s"] = benchmark::Counter(static_cast<double>(FILE_COUNT) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

void WorkerCounts(benchmark::internal::Benchmark* bench)
{
    bench->Arg(1)->Arg(2);
    if (Processors() > 2)
        bench->Arg(static_cast<int64_t>(Processors()));
}

// Argument: the folder's file count. Reported per file queued.
void BM_QueueFolder(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    const aPath& folder = count == FILE_COUNT ? fixture.folder : fixture.Larger();
    for (auto _ : state)
    {
        aResManager manager;
        if (!manager.AddDirToTask(folder, BenchRes::ClassTypeName(), "bench", nullptr, nullptr, true, true) ||
            manager.GetQueuedCount() != count)
        {
            state.SkipWithError("queuing failed");
            return;
        }
        state.PauseTiming();
        manager.CancelGroupTasks("bench");
        state.ResumeTiming();
    }
    state.counters["per_file"] =
        benchmark::Counter(static_cast<double>(count) * state.iterations(),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Argument: the kind (0 pictures, 1 videos). Each picture queues its image and
// looks for a sheet; each video looks for its mask, sound track and subtitles,
// none there. Each iteration queues the folder of the kind alone (the
// baseline: "per_file") and the one crowded with other files (timed):
// "per_entry" is what each other file adds.
void BM_QueueFolderOf(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    const int kind = static_cast<int>(state.range(0));
    const aPath& alone = fixture.OfKind(kind, false);
    const aPath& crowded = fixture.OfKind(kind, true);
    const std::string type = kind == 0 ? Sprite::ClassTypeName() : aTheoraVideo::ClassTypeName();
    const size_t tasks = kind == 0 ? 2 * FILE_COUNT : FILE_COUNT;
    const auto queue = [&](const aPath& folder)
    {
        aResManager manager;
        if (!manager.AddDirToTask(folder, type, "bench", nullptr, nullptr, false, false) ||
            manager.GetQueuedCount() != tasks)
            state.SkipWithError("queuing failed");
        manager.CancelGroupTasks("bench");
    };
    double aloneSeconds = 0.0;
    double crowdedSeconds = 0.0;
    for (auto _ : state)
    {
        aloneSeconds += bench::ProcessorSeconds([&] { queue(alone); });
        crowdedSeconds += bench::ProcessorTimeIteration(state, [&] { queue(crowded); });
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["per_file"] = aloneSeconds / iterations / FILE_COUNT;
    state.counters["per_entry"] = (crowdedSeconds - aloneSeconds) / iterations / CROWD_COUNT;
    state.SetLabel(kind == 0 ? "pictures" : "videos");
}

// A group of 200,000 texts (a string table's entries) deleted at once: what a
// script's resm:DeleteResourceGroup is charged by, reported per entry.
void BM_DeleteGroup(benchmark::State& state)
{
    GetFixture();
    constexpr int kEntries = 200000;
    double seconds = 0.0;
    for (auto _ : state)
    {
        aResManager manager;
        for (int i = 0; i < kEntries; ++i)
            manager.AddResource("k" + std::to_string(i), "bench", std::make_shared<aStringResource>(L"text"));
        seconds += bench::ProcessorTimeIteration(state, [&] { manager.DeleteGroup("bench"); });
    }
    state.counters["per_entry"] = seconds / static_cast<double>(state.iterations()) / kEntries;
}

// Each iteration saves FILE_COUNT new files into a fresh folder (the baseline:
// "per_file") and into a fresh one holding CROWD_COUNT other files (timed):
// "per_entry" is what each other file adds to making one file, near 0 when
// making n files costs n and not n squared.
void BM_SaveFilesAmong(benchmark::State& state)
{
    GetFixture();
    double aloneSeconds = 0.0;
    double crowdedSeconds = 0.0;
    int run = 0;
    const auto save = [&](const aPath& folder)
    {
        for (uint32_t i = 0; i < FILE_COUNT; ++i)
            if (!aFileSystem::SaveFile(aPath(folder.Combine(L"n" + std::to_wstring(i) + L".dat")), "x", 1))
                state.SkipWithError("saving failed");
    };
    for (auto _ : state)
    {
        const aPath alone(L"temp:bench_save_alone" + std::to_wstring(run));
        const aPath crowded(L"temp:bench_save_crowded" + std::to_wstring(run++));
        if (!aFileSystem::CreateFolder(alone) || !aFileSystem::CreateFolder(crowded))
            std::abort();
        for (uint32_t i = 0; i < CROWD_COUNT; ++i)
            if (!aFileSystem::SaveFile(aPath(crowded.Combine(L"other" + std::to_wstring(i) + L".txt")), "x", 1))
                std::abort();
        aloneSeconds += bench::ProcessorSeconds([&] { save(alone); });
        crowdedSeconds += bench::ProcessorTimeIteration(state, [&] { save(crowded); });
        aFileSystem::RemoveFolder(alone);
        aFileSystem::RemoveFolder(crowded);
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["per_file"] = aloneSeconds / iterations / FILE_COUNT;
    state.counters["per_entry"] = (crowdedSeconds - aloneSeconds) / iterations / FILE_COUNT / CROWD_COUNT;
}

} // namespace

BENCHMARK(BM_SaveFilesAmong)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_QueueFolderOf)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(BM_DeleteGroup)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_QueueFolder)
    ->Arg(FILE_COUNT)
    ->Arg(LARGER_COUNT)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();
BENCHMARK(BM_LoadFolder)->Apply(WorkerCounts)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Rows of the bytes a deleted group frees (resm:DeleteResourceGroup's charge
// by aResource::GetHeldBytes): four texts of 64 MiB deleted with their group,
// against the baseline of freeing the same texts as plain strings in the same
// iteration. Reported per MiB held.
namespace
{

void BM_DeleteGroupBytes(benchmark::State& state)
{
    GetFixture();
    constexpr size_t kTexts = 4;
    constexpr size_t kChars = size_t{16} << 20;
    double seconds = 0.0;
    double baseline = 0.0;
    uint64_t held = 0;
    for (auto _ : state)
    {
        aResManager manager;
        for (size_t i = 0; i < kTexts; ++i)
            manager.AddResource("k" + std::to_string(i), "bench",
                                std::make_shared<aStringResource>(std::wstring(kChars, L'x')));
        held = manager.GetGroupHeldBytes("bench");
        seconds += bench::ProcessorTimeIteration(state, [&] { manager.DeleteGroup("bench"); });
        std::vector<std::wstring> plain(kTexts, std::wstring(kChars, L'x'));
        baseline += bench::ProcessorSeconds([&] { std::vector<std::wstring>().swap(plain); });
    }
    const double mib = static_cast<double>(held) / (1 << 20);
    state.counters["per_mib"] = seconds / static_cast<double>(state.iterations()) / mib;
    state.counters["baseline_per_mib"] = baseline / static_cast<double>(state.iterations()) / mib;
}

} // namespace

BENCHMARK(BM_DeleteGroupBytes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(8);
