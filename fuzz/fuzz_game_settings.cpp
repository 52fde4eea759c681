// game_settings.ini from untrusted bytes, and the profile's "GameMode" value
// read against it: the input's first line is that value, the rest the file.
// At most five game modes, and the current mode is one of them or none.
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "game/ui/CGameSettings.h"
#include "quest/script/CProfileManager.h"
#include "tests/support/ClassesUpToGame.h"

#include <cstddef>
#include <cstdint>
#include <string>

using vorn::aFileSystem::aPath;

namespace
{

qe::CProfileManager& Profiles()
{
    static qe::CProfileManager* const profiles = []
    {
        vorn::test::RegisterClassesUpToGame();
        (new vorn::aFileSystem::aFSCore())->RegisterPlugins();
        auto* made = new qe::CProfileManager();
        made->RegisterProfileProperty("GameMode", "0", 1);
        return made;
    }();
    return *profiles;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qe::CProfileManager& profiles = Profiles();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t newline = input.find('\n');
    const std::string mode = input.substr(0, newline);
    const std::string text = newline == std::string::npos ? std::string() : input.substr(newline + 1);

    const aPath file(L"temp:game_settings.ini");
    if (size > (1u << 20) ||
        !vorn::aFileSystem::SaveFile(file, text.data(), static_cast<uint32_t>(text.size())))
        return 0;
    CGameSettings settings;
    settings.Load(file);
    if (settings.GameModes.size() > CGameSettings::kMaxGameModes)
        __builtin_trap();
    for (const auto& entry : settings.Psys)
        if (entry.first.empty())
            __builtin_trap();

    profiles.GetCurrentProfile().SetProperty("GameMode", mode);
    const GameModeSettings* const current = settings.GetCurrentGameMode();
    if (current != nullptr && (current < settings.GameModes.data() ||
                               current >= settings.GameModes.data() + settings.GameModes.size()))
        __builtin_trap();
    return 0;
}
