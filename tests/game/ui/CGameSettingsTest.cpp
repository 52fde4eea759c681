/*
 * Checks how CGameSettings reads an INI-style settings file and what it keeps. Each test writes
 * text under one fixed file name through the fixture's Load, which builds a fresh CGameSettings,
 * loads that path and hands it back; the test then inspects its public fields. LogCapture records
 * the error lines the loader reports. The cases cover the defaults left by a missing file, every
 * section, the task-width check, how game mode sections are counted, particle system sections,
 * memory accounting, and picking the current mode from the profile.
 */
#include "game/ui/CGameSettings.h"

#include "engine/core/aMemoryAccount.h"
#include "quest/script/CProfileManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/HeapBytes.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

class CGameSettingsTest : public testing::Test
{
protected:
    // The constructor runs before each test body, so the classes are registered before any
    // settings object is built.
    CGameSettingsTest() { vorn::test::RegisterClassesUpToGame(); }

    std::unique_ptr<CGameSettings> Load(const std::string& text)
    {
        // Every call writes to the same name, so a loop can load new text for each case.
        files.dir.Write("game_settings.ini", text);
        auto settings = std::make_unique<CGameSettings>();
        // The object is returned even if loading failed, so a test can still check its defaults
        // and the log.
        settings->Load(vorn::test::TestFileSystem::Path(L"game_settings.ini"));
        return settings;
    }

    vorn::test::LogCapture log;
    vorn::test::TestFileSystem files;
};

} // namespace

// Nothing is written first, so Load fails, logs an error and leaves every field at its constructor
// default.
TEST_F(CGameSettingsTest, AMissingFileLeavesTheDefaults)
{
    CGameSettings settings;
    settings.Load(vorn::test::TestFileSystem::Path(L"game_settings.ini"));
    EXPECT_TRUE(log.Contains("CGameSettings::Load - Error."));
    // GetInstance points at the object just built, even after a failed load.
    EXPECT_EQ(CGameSettings::GetInstance(), &settings);
    EXPECT_TRUE(settings.GameModes.empty());
    EXPECT_TRUE(settings.SpeakerColorsMap.empty());
    EXPECT_TRUE(settings.Psys.empty());
    EXPECT_EQ(settings.ProfilesCount, 10);
    EXPECT_EQ(settings.ShowMessageTime, 0.0f);
    EXPECT_EQ(settings.TaskPanel.TaskLineSpacing, 4);
    EXPECT_EQ(settings.TaskPanel.TaskRowSpacing, 10);
    EXPECT_EQ(settings.TaskPanel.TaskMaxHeight, 20);
    EXPECT_FALSE(settings.TaskPanel.AutoExpandSize);
    EXPECT_EQ(settings.GamePanel.CP_HeaderHeight, 8);
    EXPECT_EQ(settings.GamePanel.CP_ScrollTime, 1.0f);
    EXPECT_EQ(settings.HintEffect.FlySpeed, 50.0f);
    EXPECT_EQ(settings.HintEffect.FlyIncInSec, 50.0f);
    EXPECT_EQ(settings.HintEffect.MinRadius, 1.0f);
    EXPECT_EQ(settings.PersComment.MinimalTime, 1.0f);
    EXPECT_EQ(settings.Journal.TaskTextDeltaX, 1.0f);
    EXPECT_EQ(settings.GetCurrentGameMode(), nullptr);
}

// One file that fills each section, to check both the parsing rules and which fields keep their
// defaults.
TEST_F(CGameSettingsTest, ReadsEverySection)
{
    const auto settings = Load("[Dialog_PersSpeak_ColorsMap]\nAnna=ff112233\nanna=0x01\nGuard=0xFF00FF00\n"
                               "Rat=zz\n"
                               "[TaskPanel]\nTaskMinWidth=100\nTaskMaxWidth=300\nTaskLineSpacing=-2\n"
                               "TaskRowSpacing=12\nBorderSize=3\nAutoExpandSize=1\nTaskMaxHeight=40\n"
                               "[GamePanel]\nCP_IdleTimeForHide=2.5\nCP_ScrollTime=0.25\nCP_HeaderHeight=16\n"
                               "RP_HintWaitAnimPos0=12 34\nRP_HintWaitAnimPos1=1   2\nRP_PsysPos=-5.5 7\n"
                               "LP_BookVideoPos=9\n"
                               "[Effect_Hint]\nShowTime=3\nFlySpeed=120\n"
                               "[PersComment]\nAppearTime=0.5\n"
                               "[Journal]\nTaskMark0CenterPos=10 20\nTaskTextDeltaX=4\n"
                               "[Profiles]\nCount=3\n[FastLoading]\nShowMessageTime=1.5\n");
    // "Anna" keeps its first value, so the later "anna" line does not replace it. "ff112233" with
    // no 0x prefix reads as the same hex as the prefixed form. "Rat=zz" still adds the key, with
    // colour 0.
    const CGameSettings::SpeakerColors colours = {{"Anna", 0xFF112233u}, {"Guard", 0xFF00FF00u}, {"Rat", 0u}};
    EXPECT_EQ(settings->SpeakerColorsMap, colours);
    EXPECT_EQ(settings->TaskPanel.TaskMinWidth, 100u);
    EXPECT_EQ(settings->TaskPanel.TaskMaxWidth, 300u);
    EXPECT_EQ(settings->TaskPanel.TaskLineSpacing, -2);
    EXPECT_EQ(settings->TaskPanel.TaskRowSpacing, 12);
    EXPECT_EQ(settings->TaskPanel.BorderSize, 3);
    EXPECT_TRUE(settings->TaskPanel.AutoExpandSize);
    EXPECT_EQ(settings->TaskPanel.TaskMaxHeight, 40);
    EXPECT_EQ(settings->GamePanel.CP_IdleTimeForHide, 2.5f);
    EXPECT_EQ(settings->GamePanel.CP_ScrollTime, 0.25f);
    EXPECT_EQ(settings->GamePanel.CP_HeaderHeight, 16);
    EXPECT_EQ(settings->GamePanel.RP_HintWaitAnimPos0, vorn::aVector2(12, 34));
    // Runs of spaces between the two numbers are accepted.
    EXPECT_EQ(settings->GamePanel.RP_HintWaitAnimPos1, vorn::aVector2(1, 2));
    EXPECT_EQ(settings->GamePanel.RP_PsysPos, vorn::aVector2(-5.5f, 7));
    // A single number fills x only; y stays 0.
    EXPECT_EQ(settings->GamePanel.LP_BookVideoPos, vorn::aVector2(9, 0));
    EXPECT_EQ(settings->HintEffect.ShowTime, 3.0f);
    EXPECT_EQ(settings->HintEffect.FlySpeed, 120.0f);
    // Keys missing from a section that is present keep their defaults: MaxRadius 1, MinimalTime 1,
    // TaskMark1CenterPos (0, 0).
    EXPECT_EQ(settings->HintEffect.MaxRadius, 1.0f);
    EXPECT_EQ(settings->PersComment.AppearTime, 0.5f);
    EXPECT_EQ(settings->PersComment.MinimalTime, 1.0f);
    EXPECT_EQ(settings->Journal.TaskMark0CenterPos, vorn::aVector2(10, 20));
    EXPECT_EQ(settings->Journal.TaskMark1CenterPos, vorn::aVector2(0, 0));
    EXPECT_EQ(settings->Journal.TaskTextDeltaX, 4.0f);
    EXPECT_EQ(settings->ProfilesCount, 3);
    EXPECT_EQ(settings->ShowMessageTime, 1.5f);
    // Min 100 is not above max 300, so no width error is logged.
    EXPECT_FALSE(log.Contains("TaskMinWidth > TaskMaxWidth"));
}

TEST_F(CGameSettingsTest, TaskWidthsOutOfOrderAreLoggedAndKept)
{
    struct Case
    {
        const char* ini;
        bool logged;
        uint32_t min;
        uint32_t max;
    };
    // A TaskMaxWidth of 0 logs nothing even under a min of 300, and equal widths pass. In every
    // case both widths stay as read, logged or not.
    const Case cases[] = {
        {"[TaskPanel]\nTaskMinWidth=300\nTaskMaxWidth=0\n", false, 300, 0},
        {"[TaskPanel]\nTaskMinWidth=300\nTaskMaxWidth=200\n", true, 300, 200},
        {"[TaskPanel]\nTaskMinWidth=200\nTaskMaxWidth=200\n", false, 200, 200},
        // Compared unsigned: -1 is the largest width.
        {"[TaskPanel]\nTaskMinWidth=-1\nTaskMaxWidth=200\n", true, 0xFFFFFFFFu, 200},
    };
    for (const Case& c : cases)
    {
        log.Clear();
        const auto settings = Load(c.ini);
        EXPECT_EQ(log.Contains("Error in task panel settings, TaskMinWidth > TaskMaxWidth!"), c.logged) << c.ini;
        EXPECT_EQ(settings->TaskPanel.TaskMinWidth, c.min) << c.ini;
        EXPECT_EQ(settings->TaskPanel.TaskMaxWidth, c.max) << c.ini;
    }
}

// Modes are read from GameMode0 upward and stop at the first missing number, keeping at most five.
TEST_F(CGameSettingsTest, GameModesRunFromZeroToTheFirstGapAndAtMostFive)
{
    struct Case
    {
        const char* name;
        std::string ini;
        size_t count;
    };
    std::string six;
    for (int n = 0; n < 6; ++n)
        six += "[GameMode" + std::to_string(n) + "]\nHintTime=" + std::to_string(n + 1) + "\n";
    const Case cases[] = {
        {"0, 1 and 3", "[GameMode0]\n[GameMode1]\n[GameMode3]\n", 2},
        {"six sections", six, 5},
        {"no GameMode0", "[GameMode1]\n[GameMode2]\n", 0},
        {"names ignore case", "[gamemode0]\n", 1},
        {"no leading zeros", "[GameMode0]\n[GameMode01]\n", 1},
    };
    for (const Case& c : cases)
    {
        const auto settings = Load(c.ini);
        EXPECT_EQ(settings->GameModes.size(), c.count) << c.name;
    }
    // With six sections, GameMode5 (HintTime 6) is dropped, so the last mode kept is GameMode4,
    // with HintTime 4 + 1 = 5.
    const auto settings = Load(six);
    EXPECT_EQ(settings->GameModes.back().HintTime, 5.0f);
}

// A later mode starts from the defaults, not from the values of the mode before it.
TEST_F(CGameSettingsTest, AGameModeStartsFromItsDefaults)
{
    const auto settings = Load("[GameMode0]\nHintTime=30\nSolveTime=60\nPS_HO=0\nPS_Inset=0\nPS_Item=0\n"
                               "PS_Transition=0\n[GameMode1]\nEnableSolve=0\n");
    ASSERT_EQ(settings->GameModes.size(), 2u);
    const GameModeSettings& first = settings->GameModes[0];
    EXPECT_EQ(first.HintTime, 30.0f);
    EXPECT_EQ(first.SolveTime, 60.0f);
    EXPECT_FALSE(first.PS_HO || first.PS_Inset || first.PS_Item || first.PS_Transition);
    // EnableSolve defaults to true, since GameMode0 never sets it.
    EXPECT_TRUE(first.EnableSolve);
    const GameModeSettings& second = settings->GameModes[1];
    EXPECT_EQ(second.HintTime, 1.0f);
    EXPECT_EQ(second.SolveTime, 1.0f);
    EXPECT_TRUE(second.PS_HO && second.PS_Inset && second.PS_Item && second.PS_Transition);
    EXPECT_FALSE(second.EnableSolve);
}

// Section names must start with "Psys_" in that exact case and have a non-empty suffix. So
// "[Psys_]" and "[psys_low]" are skipped, and only Star and Glow remain.
TEST_F(CGameSettingsTest, ParticleSystemsComeFromPsysSections)
{
    const auto settings = Load("[Psys_]\nResource=none\n[psys_low]\nResource=none\n[Psys_Star]\nResource=star\n"
                               "Position=12 34\n[Psys_Glow]\nPosition=1 2\n[Psys_Star]\nResource=star2\n"
                               "Position=5 6\n");
    ASSERT_EQ(settings->Psys.size(), 2u);
    // The second [Psys_Star] replaces the first one's values.
    EXPECT_EQ(settings->Psys.at("Star").Resource, "star2");
    EXPECT_EQ(settings->Psys.at("Star").Position, "5 6");
    // A missing Resource leaves an empty string and logs the missing key. Position is kept as raw
    // text, not parsed into numbers.
    EXPECT_EQ(settings->Psys.at("Glow").Resource, "");
    EXPECT_EQ(settings->Psys.at("Glow").Position, "1 2");
    EXPECT_TRUE(log.Contains("Cannot find key \"Resource\" in section [Psys_Glow] !"));
}

// The speakers' colours and the particle systems are kept for as long as the
// game runs: held in the game's one memory account, as what the file's reader
// held while it read is.
TEST_F(CGameSettingsTest, WhatTheSettingsKeepIsHeldInTheAccount)
{
    // 100000 speakers and 20000 particle sections make the growth large enough to measure.
    std::string text = "[Dialog_PersSpeak_ColorsMap]\n";
    for (int i = 0; i < 100000; ++i)
        text += "Speaker_" + std::to_string(i) + "=FF00FF\n";
    for (int i = 0; i < 20000; ++i)
        text += "[Psys_" + std::to_string(i) + "]\nResource=sparks_of_the_title\nPosition=10,20\n";
    files.dir.Write("game_settings.ini", text);
    CGameSettings settings;
    // Both baselines are taken after the file is written, so only what Load allocates is counted.
    const uint64_t heap = vorn::test::HeapBytes();
    const uint64_t account = vorn::aMemoryAccount::GetUsed();
    settings.Load(vorn::test::TestFileSystem::Path(L"game_settings.ini"));
    ASSERT_EQ(settings.SpeakerColorsMap.size(), 100000u);
    const int64_t held = static_cast<int64_t>(vorn::test::HeapBytes()) - static_cast<int64_t>(heap);
    const int64_t charged = static_cast<int64_t>(vorn::aMemoryAccount::GetUsed()) - static_cast<int64_t>(account);
    // More than 1 MiB must have been held, so the ratio below compares real growth.
    EXPECT_GT(held, 1 << 20);
    // At least half of the heap growth must show up in the account.
    EXPECT_GE(charged, held / 2) << held << " bytes held, " << charged << " in the account";
}

TEST_F(CGameSettingsTest, TheCurrentGameModeFollowsTheProfile)
{
    const auto settings = Load("[GameMode0]\nHintTime=10\n[GameMode1]\nHintTime=20\n[GameMode2]\nHintTime=30\n");
    // No CProfileManager exists yet at this point.
    EXPECT_EQ(settings->GetCurrentGameMode(), nullptr); // no profile manager

    qe::CProfileManager profiles;
    // Adds the "GameMode" property with "0" as its starting value.
    profiles.RegisterProfileProperty("GameMode", "0", 1);
    struct Case
    {
        const char* value;
        float hintTime; // 0: none
    };
    // With three modes, "7", "3" and "-1" give no mode. "easy" picks mode 0, " +1x" picks mode 1
    // and "4294967297" also picks mode 1, so odd text is read leniently rather than rejected.
    const Case cases[] = {
        {"0", 10}, {"2", 30}, {"7", 0}, {"-1", 0}, {"3", 0}, {"easy", 10}, {" +1x", 20}, {"4294967297", 20},
    };
    for (const Case& c : cases)
    {
        profiles.GetCurrentProfile().SetProperty("GameMode", c.value);
        const GameModeSettings* const mode = settings->GetCurrentGameMode();
        EXPECT_EQ(mode != nullptr ? mode->HintTime : 0.0f, c.hintTime) << c.value;
    }
}

// Values are not clamped or checked when read.
TEST_F(CGameSettingsTest, NumbersFromTheFileAreTakenAsWritten)
{
    const auto settings = Load("[Effect_Hint]\nShowTime=nan\nFlySpeed=inf\nMinPoints=-1e40\n"
                               "[Profiles]\nCount=2147483648\n[TaskPanel]\nTaskMaxHeight=-2147483648\n");
    EXPECT_TRUE(std::isnan(settings->HintEffect.ShowTime));
    EXPECT_TRUE(std::isinf(settings->HintEffect.FlySpeed));
    // -1e40 lies outside float range and ends up as an infinity.
    EXPECT_TRUE(std::isinf(settings->HintEffect.MinPoints));
    // 2147483648 is one past INT32_MAX and ends up as INT32_MIN, while the TaskMaxHeight text is
    // INT32_MIN read exactly.
    EXPECT_EQ(settings->ProfilesCount, INT32_MIN);
    EXPECT_EQ(settings->TaskPanel.TaskMaxHeight, INT32_MIN);
}
