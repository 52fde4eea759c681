/*
 * Holds the GUI texts and the fixture behind the options and profile dialog tests. The tests load
 * kOptionsGui and kProfilesGui through the inherited Load, usually joined, because DialogOk, whose
 * Caption the tests read, lives in kOptionsGui. The constructor registers the classes, installs
 * the manual audio output, starts the sound engine with three main groups and registers the game's
 * profile properties; the destructor undoes this in reverse order. Tests start the profile manager
 * over the temporary folder with InitProfiles, store profiles with StoreProfile, and inspect the
 * folder through ProfileFile and ReadBytes.
 */
#pragma once

#include "engine/core/fs/aPath.h"
#include "engine/media/sound/aSound.h"
#include "game/app/GameProfile.h"
#include "game/ui/CGameSettings.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/script/CProfileManager.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/Doubles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace game::test
{

// The options screen with its hint, the profile dialogs and "DialogOk", as
// the game's GUI file lays them out.
inline const char* const kOptionsGui =
    "window DialogOptions\n{\n  AreaRect 200 100 600 500\n"
    "  slider sld_sound\n  {\n    AreaRect 20 40 300 20\n  }\n"
    "  slider sld_music\n  {\n    AreaRect 20 80 300 20\n  }\n"
    "  slider sld_ambients\n  {\n    AreaRect 20 120 300 20\n  }\n"
    "  checkbox chk_fullscreen\n  {\n    AreaRect 20 160 20 20\n  }\n"
    "  checkbox chk_cursor\n  {\n    AreaRect 20 190 20 20\n  }\n"
    "  checkbox chk_vsync\n  {\n    AreaRect 20 220 20 20\n  }\n"
    "  checkbox chk_wide\n  {\n    AreaRect 20 250 20 20\n  }\n"
    "  stylebutton opt_ok\n  {\n    AreaRect 20 440 100 30\n  }\n"
    "  stylebutton opt_cancel\n  {\n    AreaRect 200 440 100 30\n  }\n}\n"
    "window PopUpHint\n{\n  AreaRect 0 0 300 40\n"
    "  statictext info_text\n  {\n    AreaRect 8 4 284 32\n  }\n}\n"
    "window DialogOk\n{\n  AreaRect 300 300 400 150\n  Modal 1\n"
    "  statictext Caption\n  {\n    AreaRect 10 10 380 30\n  }\n}\n";

// The list, new-profile and delete-profile windows. The hidden row template carries Tag 30 and
// text colour FF102030, which the list tests read back as the row step and as an unselected row's
// colour. The new-profile window's Tag 312 is the x the tests expect it at on a first start.
inline const char* const kProfilesGui =
    "window DialogProfiles\n{\n  AreaRect 300 100 400 500\n"
    "  widget ProfilesView\n  {\n    AreaRect 20 40 360 300\n"
    "    statictext ProfileCopyTemplate\n    {\n      AreaRect 30 0 300 24\n      Tag 30\n"
    "      Visible 0\n      TextNormalColor FF102030\n    }\n  }\n"
    "  stylebutton new_profile\n  {\n    AreaRect 20 440 100 30\n  }\n"
    "  stylebutton del_profile\n  {\n    AreaRect 140 440 100 30\n  }\n"
    "  stylebutton close\n  {\n    AreaRect 260 440 100 30\n  }\n}\n"
    "window DialogProfileNew\n{\n  AreaRect 100 200 400 200\n  Tag 312\n"
    "  editbox profile_edit_name\n  {\n    AreaRect 20 40 360 30\n  }\n"
    "  statictext profile_exist_msg\n  {\n    AreaRect 20 80 360 30\n  }\n"
    "  stylebutton dlg_new_prof_ok\n  {\n    AreaRect 20 150 100 30\n  }\n"
    "  stylebutton dlg_new_prof_cancel\n  {\n    AreaRect 200 150 100 30\n  }\n}\n"
    "window DialogProfileDel\n{\n  AreaRect 250 220 400 200\n"
    "  statictext profile_del_name\n  {\n    AreaRect 20 40 360 30\n  }\n"
    "  stylebutton dlg_del_prof_ok\n  {\n    AreaRect 20 150 100 30\n  }\n"
    "  stylebutton dlg_del_prof_cancel\n  {\n    AreaRect 200 150 100 30\n  }\n}\n";

// Returns the file's whole content as bytes, read in binary so line endings stay as written. A
// file that cannot be opened yields an empty string, so a prefix check against it fails instead of
// throwing.
inline std::string ReadBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The dialog manager with the game's dialogs, a profile manager over a fresh
// folder holding the game's properties, the game settings, the sound engine on
// a manual output with its three main groups, and the preferences the graphics
// server asks.
class ProfileDialogsTest : public qe::test::DialogTest
{
protected:
    ProfileDialogsTest()
    {
        // Classes are registered before any GUI is loaded, and the output is installed before the
        // sound engine's Init.
        vorn::test::RegisterClassesUpToGame();
        vorn::platform::audio::SetAudioOutput(&output);
        vorn::aSound::GetEngine().Init();
        // Each group is asked for with true here; GroupVolume asks with false and treats a null
        // answer as a missing group.
        for (const char* group : {"~SFX~", "~Music~", "~Ambients~"})
            vorn::aSound::GetMainGroupInterface(group, true);
        // The game's properties are registered on the manager before any test calls InitProfiles.
        RegisterGameProfileProperties(profiles);
    }

    ~ProfileDialogsTest() override
    {
        // The dialogs go first, while the sound engine still runs. The output is unhooked last,
        // before the member output itself is destroyed after this body.
        ui.reset();
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    // The profile manager's start over the profiles written so far.
    void InitProfiles() { profiles.Init(vorn::aFileSystem::aPath(folder.Path().wstring())); }

    // A stored profile with the given values.
    void StoreProfile(const std::string& name, const std::vector<std::pair<std::string, std::string>>& values = {})
    {
        qe::CUserProfile profile;
        profile.Reset(name, nullptr);
        for (const auto& [key, value] : values)
            profile.SetProperty(key, value);
        // A failed ASSERT returns only from this helper, so the calling test goes on unless it
        // checks for a fatal failure.
        ASSERT_TRUE(profile.Save()) << name;
    }

    // The profile file's path is the folder, then a subfolder named after the profile, then the
    // name with .profile, e.g. folder/Anna/Anna.profile.
    std::filesystem::path ProfileFile(const std::string& name) const
    {
        return folder.Path() / name / (name + ".profile");
    }

    static float GroupVolume(const char* group)
    {
        // Returns -1 when the group was never created, so a missing group shows up as -1 rather
        // than as a volume.
        auto* const channels = vorn::aSound::GetMainGroupInterface(group, false);
        return channels != nullptr ? channels->GetVolume() : -1.0f;
    }

    vorn::test::TestPreferences preferences;
    vorn::platform::audio::ManualAudioOutput output{48000};
    vorn::test::TempDir folder;
    // The settings the dialogs read. Tests change ProfilesCount on it to change how many rows the
    // list holds.
    CGameSettings settings;
    // Not started until InitProfiles points it at the folder; calling InitProfiles again rereads
    // the folder.
    qe::CProfileManager profiles;
};

} // namespace game::test
