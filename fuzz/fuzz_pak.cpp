// ".pak" archives from untrusted bytes: the data folder may hold anything. The
// bytes become an archive file, which is mounted through the file-system core;
// then every folder is listed and every entry found is opened and read whole.
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace vorn::aFileSystem;

namespace
{

// Made once per process; the core's own temp folder is private to the process.
aFSCore& Core()
{
    static aFSCore* const core = []
    {
        vorn::RegisterCoreClasses();
        return new aFSCore();
    }();
    return *core;
}

void ReadWhole(const aPath& path)
{
    FileHandle* handle = nullptr;
    if (!OpenFileRead(path, handle, FILE_OPEN_EXISTING, FILE_ACCESS_READ))
        return;
    uint32_t size = 0;
    GetFileSize(handle, size);
    static uint8_t buffer[4096];
    uint32_t position = 0;
    while (ReadFile(handle, buffer, sizeof(buffer), position))
    {
    }
    CloseFile(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    aFSCore& core = Core();
    // Fresh plug-ins drop the archive of the previous input.
    if (!core.RegisterPlugins())
        return 0;
    // The mount folder does not exist: only the archive answers under it.
    core.SetAssign(L"fuzzdata", aPath(L"temp:mount"));
    const aPath archive(L"temp:fuzz.pak");
    if (!SaveFile(archive, data, static_cast<uint32_t>(size)) || !AddContainer(L"fuzzdata:", archive))
        return 0;

    // Iterative: names may nest thousands of folders deep.
    std::vector<std::wstring> folders{L"fuzzdata:"};
    while (!folders.empty())
    {
        const std::wstring folder = folders.back();
        folders.pop_back();
        const aPath folderPath(folder);
        FolderExists(folderPath);
        std::vector<std::wstring> names;
        ListFiles(folderPath, names, L"");
        FindFilesByName(folderPath, names, L"a", L"txt|png");
        for (const std::wstring& name : names)
        {
            const aPath file(folderPath.Combine(name));
            FileExists(file);
            ReadWhole(file);
        }
        std::vector<std::wstring> subFolders;
        ListFolders(folderPath, subFolders);
        for (const std::wstring& name : subFolders)
        {
            const std::wstring path = folderPath.Combine(name);
            ReadWhole(aPath(path));
            folders.push_back(path);
        }
    }
    return 0;
}
