// vorn-demodata: makes the demo game's data: pictures drawn from nothing,
// fonts rendered from DejaVu (fonts-dejavu-core), the texts, and the archive.
//
//   vorn-demodata [--fonts <folder>] [--pak-only] <output folder>
//
// Writes the loose tree <output folder>/gamedata/, its archive
// <output folder>/gamedata.pak and the splashes in <output folder>/Branding/;
// with --pak-only the tree is made in a temporary folder and only the archive
// and the splashes are left.

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "tools/common/ToolSupport.h"
#include "tools/demodata/DemoData.h"
#include "tools/demodata/GameIni.h"
#include "tools/demodata/GameQuest.h"
#include "tools/fontbuild/FontBaker.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

namespace fs = std::filesystem;

const char* const kUsage = "usage: vorn-demodata [--fonts <folder>] [--pak-only] <output folder>\n"
                           "Makes the bundled game's data in the output folder: the loose tree gamedata/, its\n"
                           "archive gamedata.pak and the splashes in Branding/ (with --pak-only, the archive and\n"
                           "the splashes only). Exit status: 0 made, 1 failed, 2 wrong use.\n";

int PUsage()
{
    std::fputs(kUsage, stderr);
    return 2;
}

// A fresh private folder for the loose tree; empty when none can be made.
fs::path PStagingFolder()
{
    std::error_code ec;
    std::string pattern = (fs::temp_directory_path(ec) / "vorn-demodata-XXXXXX").string();
    return mkdtemp(pattern.data()) != nullptr ? fs::path(pattern) : fs::path();
}

} // namespace

int main(int argc, char** argv)
{
    if (const int help = vorn::tools::AnswerHelp(argc, argv, kUsage); help >= 0)
        return help;
    fs::path fonts = vorn::tools::kDejaVuFolder;
    bool pakOnly = false;
    int arg = 1;
    for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg)
    {
        if (std::strcmp(argv[arg], "--fonts") == 0 && arg + 1 < argc)
            fonts = argv[++arg];
        else if (std::strcmp(argv[arg], "--pak-only") == 0)
            pakOnly = true;
        else
            return PUsage();
    }
    if (argc - arg != 1)
        return PUsage();
    const fs::path output = argv[arg];
    const fs::path staging = pakOnly ? PStagingFolder() : output;
    if (staging.empty())
    {
        std::fprintf(stderr, "vorn-demodata: cannot make a temporary folder\n");
        return 1;
    }
    const fs::path tree = staging / "gamedata";
    const fs::path archive = output / "gamedata.pak";

    std::string error;
    bool done = false;
    {
        const vorn::tools::ConsoleLog log;
        vorn::RegisterCoreClasses();
        vorn::aFileSystem::aFSCore core;
        std::error_code ec;
        fs::create_directories(output, ec);
        done = core.RegisterPlugins() && vorn::tools::MakeDemoData(tree, fonts, error) &&
               vorn::tools::MakeGameQuest(tree, error) && vorn::tools::PackFolder(tree, archive, error) &&
               vorn::tools::MakeBranding(output / "Branding", error) &&
               vorn::tools::MakeGameIni(output, error);
    }
    if (pakOnly)
    {
        std::error_code ec;
        fs::remove_all(staging, ec);
    }
    if (!done)
    {
        std::fprintf(stderr, "vorn-demodata: %s\n",
                     error.empty() ? "the file system did not start" : error.c_str());
        return 1;
    }
    std::printf("%s: %ju bytes\n", archive.string().c_str(), std::uintmax_t(fs::file_size(archive)));
    return 0;
}
