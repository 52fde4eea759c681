// Opening and reading 512 small files of the game's data, four folders deep,
// through the file system: with the check that each file lies inside the folder
// it was found under ("checked": one look-up of the opened file, the folder's own
// looked up once), against the same opens under a player's folder, which are not
// checked ("unchecked", the baseline), and against the unchecked opens plus the
// check the engine made before, which followed the links of the folder and the
// file a component at a time ("per component"). The check costs one system call
// an open, none per component: the goal is "checked" within 1.5 times
// "unchecked" (an open and read here is about eight calls) and well below "per
// component".
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "engine/core/fs/aFileSystem.h"
#include "platform/fs/Files.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

using namespace vorn::aFileSystem;

namespace
{

constexpr int kFiles = 512;

struct OpenFixture
{
    OpenFixture()
    {
        folder = std::filesystem::temp_directory_path() /
                 ("bench_open_check_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
        vorn::RegisterCoreClasses();
        core.RegisterPlugins();
        core.SetAssign(L"gamedata", aPath(folder.wstring()));
        core.SetAssign(L"userdocs", aPath(folder.wstring()));
        for (int i = 0; i < kFiles; ++i)
        {
            const std::wstring name = L"Chapter1\\Rooms\\Room" + std::to_wstring(i % 16) + L"\\Images\\file" +
                                      std::to_wstring(i) + L".txt";
            const std::filesystem::path real =
                folder / "Chapter1/Rooms" / ("Room" + std::to_string(i % 16)) / "Images" /
                ("file" + std::to_string(i) + ".txt");
            std::filesystem::create_directories(real.parent_path());
            std::ofstream(real) << "data";
            names.push_back(name);
        }
    }
    ~OpenFixture()
    {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }

    std::filesystem::path folder;
    aFSCore core;
    std::vector<std::wstring> names;
};

OpenFixture& Fixture()
{
    static OpenFixture fixture;
    return fixture;
}

void ReadAll(benchmark::State& state, const wchar_t* assign, bool perComponent)
{
    OpenFixture& fixture = Fixture();
    std::vector<aPath> paths;
    for (const std::wstring& name : fixture.names)
        paths.emplace_back(assign + name);
    const std::wstring rootText = fixture.core.ResolveAssignFolder(aPath(L"gamedata:"), true);
    for (auto _ : state)
    {
        for (const aPath& path : paths)
        {
            if (perComponent)
            {
                const std::wstring root = vorn::platform::FollowLinks(aFileSysWin32Plugin::ToRealName(rootText));
                const std::wstring file = vorn::platform::FollowLinks(
                    aFileSysWin32Plugin::ToRealName(fixture.core.ResolvePath(path, true)));
                benchmark::DoNotOptimize(file.compare(0, root.size(), root));
            }
            FileHandle* handle = nullptr;
            if (!OpenFileRead(path, handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ))
            {
                state.SkipWithError("a file did not open");
                return;
            }
            char bytes[8];
            uint32_t position = 0;
            ReadFile(handle, bytes, sizeof bytes, position);
            CloseFile(handle);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_OpenUnchecked(benchmark::State& state) { ReadAll(state, L"userdocs:", false); }
void BM_OpenChecked(benchmark::State& state) { ReadAll(state, L"gamedata:", false); }
void BM_OpenPerComponent(benchmark::State& state) { ReadAll(state, L"userdocs:", true); }

BENCHMARK(BM_OpenUnchecked)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenChecked)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenPerComponent)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace
