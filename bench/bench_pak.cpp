// Reading every entry of a ~100 MB ".pak" through the file system, against
// plain zlib inflate of the same deflated entries from memory. The file-system
// path adds the archive file reads, the header checks, the handle and the copy
// out; the goal is at most 1.2 times the plain inflate.
//
// Mounting an archive whose sixteen names hold about 32,000 components each,
// against one whose names hold half as many: filing a name stays linear in its
// length, so twice the depth costs about twice the time ("ratio", goal at most
// 2.5; filing that rescans the name for every component would take four times).
#include "bench/BenchPak.h"
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/TZipFile.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aPakWriter.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace vorn::aFileSystem;

namespace
{

constexpr uint32_t ENTRY_COUNT = 300;
constexpr uint32_t ENTRY_SIZE = 1u << 20;

// The archive in the core's private temp folder, built once, mounted on "pak:".
struct Fixture
{
    Fixture()
    {
        vorn::RegisterCoreClasses();
        core = std::make_unique<aFSCore>();
        if (!core->RegisterPlugins())
            std::abort();
        aPakWriter writer;
        for (uint32_t i = 0; i < ENTRY_COUNT; ++i)
        {
            // Text-like bytes that deflate to about a third: about 100 MB in all.
            const aPakWriter::Record record = vorn::bench::AddDeflated(
                writer, "entry" + std::to_string(i) + ".txt", vorn::bench::TextLikeBytes(i + 1, ENTRY_SIZE, true));
            compressed.push_back(record.data);
            names.push_back(L"pak:entry" + std::to_wstring(i) + L".txt");
        }
        core->SetAssign(L"pak", aPath(L"temp:mount"));
        if (!writer.Save(aPath(L"temp:bench.pak")) || !AddContainer(L"pak:", aPath(L"temp:bench.pak")))
            std::abort();
        archiveSize = writer.GetBytes().size();
    }

    std::unique_ptr<aFSCore> core;
    size_t archiveSize = 0;
    std::vector<std::vector<uint8_t>> compressed;
    std::vector<std::wstring> names;
};

Fixture& GetFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_ReadThroughFileSystem(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    std::vector<uint8_t> buffer(ENTRY_SIZE);
    std::vector<aPath> paths(fixture.names.begin(), fixture.names.end());
    for (auto _ : state)
    {
        for (const aPath& path : paths)
        {
            FileHandle* handle = nullptr;
            uint32_t size = 0;
            uint32_t position = 0;
            if (!OpenFileRead(path, handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ) ||
                !GetFileSize(handle, size) || !ReadFile(handle, buffer.data(), size, position) ||
                !CloseFile(handle))
            {
                state.SkipWithError("read failed");
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ENTRY_COUNT * ENTRY_SIZE);
    state.counters["pak_MB"] = static_cast<double>(fixture.archiveSize) / 1e6;
}

void BM_PlainInflate(benchmark::State& state)
{
    Fixture& fixture = GetFixture();
    std::vector<uint8_t> buffer(ENTRY_SIZE);
    for (auto _ : state)
    {
        for (const std::vector<uint8_t>& input : fixture.compressed)
        {
            z_stream stream{};
            inflateInit2(&stream, -MAX_WBITS);
            stream.next_in = const_cast<Bytef*>(input.data());
            stream.avail_in = static_cast<uInt>(input.size());
            stream.next_out = buffer.data();
            stream.avail_out = ENTRY_SIZE;
            const int result = inflate(&stream, Z_FINISH);
            inflateEnd(&stream);
            if (result != Z_STREAM_END)
            {
                state.SkipWithError("inflate failed");
                return;
            }
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * ENTRY_COUNT * ENTRY_SIZE);
}

constexpr int NAME_COUNT = 16;
constexpr size_t DEEP_NAME_LENGTH = 0xFFF0;

// An archive of sixteen names of about length bytes, two bytes a component,
// saved in temp:.
aPath DeepNameArchive(size_t length)
{
    GetFixture();
    aPakWriter writer;
    for (int i = 0; i < NAME_COUNT; ++i)
    {
        const std::string file = "f" + std::to_string(i) + ".txt";
        std::string name;
        while (name.size() + 2 + file.size() < length)
            name += "d/";
        name += file;
        if (!writer.AddFile(name, file.data(), static_cast<uint32_t>(file.size()), false))
            std::abort();
    }
    const aPath path(L"temp:deep" + std::to_wstring(length) + L".pak");
    if (!writer.Save(path))
        std::abort();
    return path;
}

double g_halfDepthSeconds = 0;

void MountDeepNames(benchmark::State& state, size_t length)
{
    const aPath archive = DeepNameArchive(length);
    // The ratio compares processor time: on a busy machine wall time says more
    // about the neighbours than about the filing.
    const std::clock_t start = std::clock();
    for (auto _ : state)
    {
        TZipFile zip;
        if (!zip.InitZip(archive, L"names:") || zip.GetEntryCount() != NAME_COUNT)
            std::abort();
    }
    const double perMount = double(std::clock() - start) / CLOCKS_PER_SEC / double(state.iterations());
    state.counters["components"] = double(length / 2);
    if (length < DEEP_NAME_LENGTH)
        g_halfDepthSeconds = perMount;
    else if (g_halfDepthSeconds > 0)
    {
        state.counters["ratio"] = perMount / g_halfDepthSeconds;
        state.counters["goal"] = 2.5;
    }
}

void BM_MountHalfDepthNames(benchmark::State& state)
{
    MountDeepNames(state, DEEP_NAME_LENGTH / 2);
}

void BM_MountDeepNames(benchmark::State& state)
{
    MountDeepNames(state, DEEP_NAME_LENGTH);
}

} // namespace

BENCHMARK(BM_MountHalfDepthNames)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_MountDeepNames)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadThroughFileSystem)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PlainInflate)->Unit(benchmark::kMillisecond)->MinTime(3.0);
