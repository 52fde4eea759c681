// Loading 400 small files of a cheap resource type through the resource manager
// (mode 0) with one loader (the caller), two workers and one worker per
// processor. Only the load is timed, queuing is not. The speed-up over one
// loader is reported as a counter; the goal is at least 0.75 times the number
// of workers, up to the number of processors.
#include "bench/BenchTiming.h"
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aResource.h"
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

// A table of "key=number" lines, parsed: a text resource's work in small. It
// keeps only a sum, so that what is timed is the loading and not the growth of
// the allocator's per-thread heaps.
class BenchRes : public aResource
{
    VORN_FACTORY_CLASS(BenchRes, aResource, "BenchRes")

public:
    const wchar_t* GetExtensions() const override { return L"bres"; }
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

    std::unique_ptr<aFileSystem::aFSCore> core;
    const aPath folder{L"temp:bench_resources"};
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

} // namespace

BENCHMARK(BM_LoadFolder)->Apply(WorkerCounts)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
