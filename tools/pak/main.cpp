// vorn-pak: packs a data folder into a ".pak" archive that the game mounts
// under an assign. Every file is deflated; names are lower-case with '/'
// between folders, and each folder's entry comes before its contents.
//
//   vorn-pak [--scrambled] <data folder> <archive.pak>

#include "engine/core/ILog.h"
#include "engine/core/fs/Utf.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aPakWriter.h"
#include "platform/fs/Files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

namespace fs = std::filesystem;

// The engine's log lines go to the console.
class PConsoleLog : public vorn::ILog
{
public:
    void LineW(const std::wstring& text) override
    {
        std::fprintf(stderr, "%s\n", vorn::Utf16ToUtf8(text).c_str());
    }
    void FileLineW(const std::wstring&) override {}
};

int PUsage()
{
    std::fprintf(stderr, "usage: vorn-pak [--scrambled] <data folder> <archive.pak>\n");
    return 2;
}

// An absolute name as the file system takes it.
vorn::aFileSystem::aPath PRealPath(const fs::path& path)
{
    return vorn::aFileSystem::aPath(
        vorn::platform::FromNativeName(fs::absolute(path).lexically_normal().string()));
}

bool PIsInside(const fs::path& file, const fs::path& folder)
{
    std::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    const fs::path target = fs::weakly_canonical(file, error);
    const auto mismatch = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return mismatch.first == base.end();
}

} // namespace

int main(int argc, char** argv)
{
    bool scrambled = false;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--scrambled") == 0)
    {
        scrambled = true;
        ++arg;
    }
    if (argc - arg != 2)
        return PUsage();
    const fs::path folder = argv[arg];
    const fs::path archive = argv[arg + 1];
    if (PIsInside(archive, folder))
    {
        std::fprintf(stderr, "vorn-pak: the archive must lie outside the data folder\n");
        return 1;
    }

    PConsoleLog log;
    vorn::SetLog(&log);
    int result = 1;
    {
        vorn::aFileSystem::aFSCore core;
        vorn::aFileSystem::aPakWriter writer(scrambled);
        if (core.RegisterPlugins() && writer.AddFolderTree(PRealPath(folder)) &&
            writer.Save(PRealPath(archive)))
        {
            std::printf("%s: %u entries, %zu bytes%s\n", archive.string().c_str(), writer.GetEntryCount(),
                        writer.GetBytes().size(), scrambled ? ", scrambled" : "");
            result = 0;
        }
    }
    vorn::SetLog(nullptr);
    return result;
}
