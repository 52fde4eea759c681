// Marrowfield Gate: the game's entry point. Runs the application shell with the
// game's two start-up stages; the exit code is 1 for a failed start and for an
// end asked for by the game, 0 for a closed window.

#include "engine/core/CoreClasses.h"
#include "engine/core/WinApplication.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/graphics/GraphicsClasses.h"
#include "engine/gui/GuiClasses.h"
#include "engine/media/MediaClasses.h"
#include "game/app/CGameLoop.h"
#include "game/app/GameClasses.h"
#include "quest/script/QuestClasses.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    vorn::RegisterCoreClasses();
    vorn::RegisterGraphicsClasses();
    vorn::RegisterMediaClasses();
    vorn::RegisterGuiClasses();
    qe::RegisterQuestClasses();
    RegisterGameClasses();

    // Tests lower the memory account's total to show its refusals at a small
    // scale in the real program; nothing raises it.
    if (const char* const total = std::getenv("VORN_MEMORY_TOTAL_MIB"))
    {
        const unsigned long long mib = std::strtoull(total, nullptr, 10);
        if (mib > 0 && mib < (vorn::aMemoryAccount::kDefaultTotal >> 20))
            vorn::aMemoryAccount::SetTotal(static_cast<uint64_t>(mib) << 20);
    }

    std::string commandLine;
    for (int i = 1; i < argc; ++i)
        commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    vorn::GameStages stages{CreateGameLoop, InitGameLoop, DestroyGameLoop};
    stages.endAtOnce = true;
    return vorn::ApplicationMain(stages, nullptr, commandLine.c_str(), vorn::SHOW_NORMAL);
}
