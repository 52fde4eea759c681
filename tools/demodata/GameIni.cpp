#include "tools/demodata/GameIni.h"

#include "tools/fontbuild/PngFile.h"

namespace vorn::tools
{
namespace
{

// A game in play is saved on leaving whatever this file says: no key for it.
const char* const kGameIni = "; Read beside the program at every start.\n"
                             "[Graphics]\n"
                             "ScrWidth=1024\n"
                             "ScrHeight=768\n"
                             "ShowFPS=0\n"
                             "[Game]\n"
                             "Language=INT\n"
                             "SplashScrEnabled=1\n"
                             "FastStart=0\n";

} // namespace

bool MakeGameIni(const std::filesystem::path& folder, std::string& error)
{
    return WriteText(folder / "Game.ini", kGameIni, error);
}

} // namespace vorn::tools
