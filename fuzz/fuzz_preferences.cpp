// Game.ini from untrusted bytes (it lies beside the game, where players edit
// it): loading never fails once the file is read, and the screen size always
// fits the graphics server's 16-bit sizes.
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "game/app/CPreferences.h"
#include "tests/support/ClassesUpToGame.h"

#include <cstddef>
#include <cstdint>

using vorn::aFileSystem::aPath;

namespace
{

void Setup()
{
    static const bool done = []
    {
        vorn::test::RegisterClassesUpToGame();
        (new vorn::aFileSystem::aFSCore())->RegisterPlugins();
        return true;
    }();
    (void)done;
}

bool Fits(int32_t size)
{
    return size >= 1 && size <= 65535;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup();
    const aPath file(L"temp:Game.ini");
    if (size > (1u << 20) || !vorn::aFileSystem::SaveFile(file, data, static_cast<uint32_t>(size)))
        return 0;
    CPreferences preferences;
    if (!preferences.Load(file))
        __builtin_trap();
    const auto screen = preferences.GetScreenSize();
    if (!Fits(screen.first) || !Fits(screen.second) || !preferences.GetAutoSave())
        __builtin_trap();
    // A second read of the same file changes nothing.
    CPreferences again;
    again.Load(file);
    again.Load(file);
    if (again.GetScreenSize() != screen || again.GetLanguage() != preferences.GetLanguage() ||
        again.GetFastStart() != preferences.GetFastStart())
        __builtin_trap();
    return 0;
}
