#pragma once

#include "engine/core/aRandom.h"
#include "game/ui/CGameSettings.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/CProfileManager.h"
#include "tests/engine/media/effects/ParticlesFromText.h"
#include "tests/quest/objects/VizFixture.h"
#include "tests/support/ClassesUpToGame.h"

#include <memory>
#include <string>

namespace game::test
{

using qe::CLogicItem;
using vorn::aVector2;

// A room "Hall" whose items come from objects ini text, the game settings from
// ini text, a player profile with a game mode, particle resources made from
// ".psys" lines, and the graphics server on the recording device.
class ItemEffectsTest : public qe::test::VizTest
{
protected:
    ItemEffectsTest()
    {
        vorn::test::RegisterClassesUpToGame();
        vorn::SeedRandom(1);
        profiles.RegisterProfileProperty("GameMode", "0", 1);
    }

    void Settings(const std::string& text)
    {
        files.dir.Write("game_settings.ini", text);
        settings.Load(vorn::test::TestFileSystem::Path(L"game_settings.ini"));
    }
    void SetGameMode(const std::string& mode) { profiles.GetCurrentProfile().SetProperty("GameMode", mode); }

    // The room's items from the objects' sections (pictures written beforehand).
    void Items(const std::string& objects)
    {
        Write("objects.ini", objects);
        LoadRoom();
        items.CreateRoomItems(qe::test::kRoom);
    }
    CLogicItem& Item(const std::string& name)
    {
        CLogicItem* const item = items.GetItem(name, true);
        EXPECT_NE(item, nullptr) << name;
        return *item;
    }
    qe::CItemEffectManager& Effects(const std::string& name) { return *Item(name).GetEffectManager(); }

    void AddSystem(const std::string& name, const std::string& lines)
    {
        resources.AddResource(name, "", vorn::test::SystemFromLines(lines));
    }
    void AddGroup(const std::string& name, const std::string& ini)
    {
        resources.AddResource(name, "", vorn::test::GroupFromIni(ini));
    }

    CGameSettings settings;
    qe::CProfileManager profiles;
    qe::CLogicItemManager items;
};

// Steady emitters: 20 particles a second for ever, living 10 seconds, standing still.
inline const char* const kSteady = "fps 20\nemitter_type 1\nemitter_life -1 -1\nemit_per_sec 20 20\n"
                                   "particle_life 10 10\nvelocity 0 0\nmax_particles 2000\n";

} // namespace game::test
