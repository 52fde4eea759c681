// vorn-pak: packs a data folder into a ".pak" archive that the game mounts
// under an assign. Every file is deflated; names are lower-case with '/'
// between folders, and each folder's entry comes before its contents.
//
//   vorn-pak [--scrambled] <data folder> <archive.pak>

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aPakWriter.h"
#include "tools/common/ToolSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

namespace fs = std::filesystem;

const char* const kUsage = "usage: vorn-pak [--scrambled] <data folder> <archive.pak>\n"
                           "Packs the folder into a new archive (it replaces one of that name); the archive must\n"
                           "lie outside the folder. Exit status: 0 packed, 1 failed, 2 wrong use.\n";

int PUsage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// Returns 2, the status the usage text gives for wrong use.
bool PIsInside(const fs::path& file, const fs::path& folder)
{
    std::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    const fs::path target = fs::weakly_canonical(file, error);
    // Paths are compared element by element, not character by character, so the folder "data"
    // contains "data/x.pak" but not "data2/x.pak"; weakly_canonical lets the archive not exist
    // yet.
    const auto mismatch = std::mismatch(base.begin(), base.end(), target.begin(), target.end());
    return mismatch.first == base.end();
}

} // namespace

int main(int argc, char** argv)
{
    // A non-negative result is an exit status that ends the run at once.
    if (const int help = vorn::tools::AnswerHelp(argc, argv, kUsage); help >= 0)
        return help;
    bool scrambled = false;
    int arg = 1;
    // The flag is recognised only as the first argument; after it, exactly two arguments must
    // remain.
    if (arg < argc && std::strcmp(argv[arg], "--scrambled") == 0)
    {
        scrambled = true;
        ++arg;
    }
    if (argc - arg != 2)
        return PUsage();
    const fs::path folder = argv[arg];
    const fs::path archive = argv[arg + 1];
    // This is checked before any plugin or writer is set up, so a refused call leaves nothing
    // behind.
    if (PIsInside(archive, folder))
    {
        std::fprintf(stderr, "vorn-pak: the archive must lie outside the data folder\n");
        return 1;
    }

    const vorn::tools::ConsoleLog log;
    vorn::RegisterCoreClasses();
    vorn::aFileSystem::aFSCore core;
    vorn::aFileSystem::aPakWriter writer(scrambled);
    // The short-circuit keeps the order: plugins first, then the folder walk, then Save only if
    // both succeeded; any failure gives status 1.
    if (!core.RegisterPlugins() || !writer.AddFolderTree(vorn::tools::RealPath(folder)) ||
        !writer.Save(vorn::tools::RealPath(archive)))
        return 1;
    std::printf("%s: %u entries, %zu bytes%s\n", archive.string().c_str(), writer.GetEntryCount(),
                writer.GetBytes().size(), scrambled ? ", scrambled" : "");
    return 0;
}
