/*
 * Checks the game-mode dialog against a GUI text holding two mode buttons, each with a caption and
 * a description, plus a Close button. The fixture keeps a profile whose GameMode the dialog reads
 * on Show and writes on ApplyGameMode, and routes dialog events into a Lua state so script
 * handlers can drive it. Looks turns the enabled state of each entry's three widgets into a short
 * string, so one comparison covers the whole dialog. The tests cover preselection by user tag, the
 * rules of SelectMode, clicks handled by a script, the GameModeChosen mark, Lua argument checks
 * and a window missing widgets.
 */
#include "game/ui/CGameMode.h"

#include "engine/gui/ButtonBase.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/CProfileManager.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// The two mode buttons with their caption and description, and a close button.
const char* const kGameModeGui =
    "window GameMode\n{\n  AreaRect 200 100 600 400\n"
    "  widget Frame\n  {\n"
    "    stylebutton btn_gmode0\n    {\n      AreaRect 10 10 200 100\n"
    "      statictext cap\n      {\n        AreaRect 0 0 200 20\n      }\n"
    "      statictext desc\n      {\n        AreaRect 0 20 200 60\n      }\n    }\n"
    "    stylebutton btn_gmode1\n    {\n      AreaRect 300 10 200 100\n"
    "      statictext cap\n      {\n        AreaRect 0 0 200 20\n      }\n"
    "      statictext desc\n      {\n        AreaRect 0 20 200 60\n      }\n    }\n"
    "  }\n"
    "  stylebutton Close\n  {\n    AreaRect 10 350 80 30\n  }\n}\n";

// The dialog on a GUI file, a profile whose "GameMode" the test sets, and a
// script that selects the clicked mode as the game's scripts do.
class CGameModeTest : public qe::test::DialogTest, public vorn::Utils::aEventReceiver
{
protected:
    // Classes are registered before any GUI is loaded; the GameMode property starts at "0"; the
    // state is taken only after Init; and Connect sends every dialog event to OnDialog.
    CGameModeTest()
    {
        vorn::test::RegisterClassesUpToGame();
        profiles.RegisterProfileProperty("GameMode", "0", 1);
        script.Init();
        L = script.GetState();
        CDialogBase::Connect(this, &CGameModeTest::OnDialog);
    }

    // The cast yields null when the window named GameMode is not a CGameMode; the EXPECT records
    // that, and callers stop on it with ASSERT_NE.
    CGameMode* LoadMode(const std::string& gui = kGameModeGui)
    {
        Load(gui, "mode.gui");
        auto* const dialog = dynamic_cast<CGameMode*>(ui->GetDialog("GameMode"));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    // Clicks reach the script as "OnDialogClick_GameMode".
    int OnDialog(qe::CDialogBase* dialog, int32_t code, void* data)
    {
        // Handing each event to the fixture's Lua state is what lets the script's
        // OnDialogClick_GameMode react to clicks.
        qe::CDialogBase::FireScriptEvent(L, dialog, code, data);
        return 0;
    }

    // Enabled flags of button, caption and description of both entries: "111 000".
    static std::string Looks(const CGameMode& dialog)
    {
        std::string out;
        for (int32_t index = 0; index < CGameMode::kModeCount; ++index)
        {
            const CGameMode::ModeEntry& entry = dialog.GetEntry(index);
            out += index == 0 ? "" : " ";
            for (const vorn::GUI::Widget* widget :
                 {static_cast<vorn::GUI::Widget*>(entry.button), entry.caption, entry.description})
                out += widget == nullptr ? "-" : widget->IsEnabled(true) ? "1" : "0";
        }
        return out;
    }

    using CDialogBase = qe::CDialogBase;
    vorn::test::LogCapture log;
    qe::CProfileManager profiles;
    qe::CLuaScript script;
    lua_State* L = nullptr;
};

} // namespace

TEST_F(CGameModeTest, ShowPreselectsTheProfilesModeOnlyFromTheInGameMenu)
{
    CGameMode* const dialog = LoadMode();
    ASSERT_NE(dialog, nullptr);
    // Before the first Show nothing is preselected or selected, and both entries are enabled.
    EXPECT_EQ(dialog->GetInitialMode(), -1);
    EXPECT_EQ(dialog->GetSelectedMode(), -1);
    EXPECT_EQ(Looks(*dialog), "111 111");

    struct Case
    {
        const char* tag;
        const char* profileMode;
        int32_t initial;
        const char* looks;
    };
    // Only the exact tag "InGameMenu" takes the profile's mode, lower-case included; any other tag
    // gives 0. A negative mode enables both entries, and 7 is kept as the initial mode without
    // touching the looks.
    const Case cases[] = {
        {"InGameMenu", "1", 1, "111 000"},
        {"InGameMenu", "0", 0, "000 111"},
        {"", "1", 0, "000 111"},
        {"ingamemenu", "1", 0, "000 111"},
        {"Title", "1", 0, "000 111"},
        {"InGameMenu", "7", 7, "000 111"},
        {"InGameMenu", "-3", -3, "111 111"},
    };
    // A mode above 1 leaves the looks of the previous case.
    for (const Case& c : cases)
    {
        profiles.GetCurrentProfile().SetProperty("GameMode", c.profileMode);
        dialog->SetUserTag(c.tag);
        dialog->Show();
        EXPECT_EQ(dialog->GetInitialMode(), c.initial) << c.tag << " " << c.profileMode;
        EXPECT_EQ(Looks(*dialog), c.looks) << c.tag << " " << c.profileMode;
        EXPECT_FALSE(dialog->IsModeChange()) << c.tag << " " << c.profileMode;
        EXPECT_EQ(dialog->GetUserAction(), -1);
        // Closing between cases makes each Show start again from the profile.
        dialog->Close();
    }
}

TEST_F(CGameModeTest, SelectModeMarksTheChosenEntryAndIgnoresModesAboveOne)
{
    CGameMode* const dialog = LoadMode();
    ASSERT_NE(dialog, nullptr);
    profiles.GetCurrentProfile().SetProperty("GameMode", "1");
    dialog->SetUserTag("InGameMenu");
    dialog->Show();

    struct Step
    {
        int32_t mode;
        int32_t selected;
        bool changed;
        const char* looks;
    };
    // Starting from initial mode 1: 0 counts as a change; 2 and INT32_MAX are ignored; 1, -1 and
    // INT32_MIN are taken, but none of them counts as a change, and the negatives enable both
    // entries.
    const Step steps[] = {
        {0, 0, true, "000 111"},    {2, 0, true, "000 111"},
        {1, 1, false, "111 000"},   {INT32_MAX, 1, false, "111 000"},
        {-1, -1, false, "111 111"}, {INT32_MIN, INT32_MIN, false, "111 111"},
        {0, 0, true, "000 111"},
    };
    for (const Step& step : steps)
    {
        dialog->SelectMode(step.mode);
        EXPECT_EQ(dialog->GetSelectedMode(), step.selected) << step.mode;
        EXPECT_EQ(dialog->IsModeChange(), step.changed) << step.mode;
        EXPECT_EQ(Looks(*dialog), step.looks) << step.mode;
    }
}

TEST_F(CGameModeTest, ClicksDriveTheScriptThatSelectsAndAppliesTheMode)
{
    CGameMode* const dialog = LoadMode();
    ASSERT_NE(dialog, nullptr);
    // RunLua returns an empty string when the chunk runs without error.
    ASSERT_EQ(
        qe::test::RunLua(L, "function OnDialogClick_GameMode(dialog, name)\n"
                            "  if name == 'btn_gmode0' then dialog:SelectMode(0) end\n"
                            "  if name == 'btn_gmode1' then dialog:SelectMode(1) end\n"
                            "  if name == 'Close' and dialog:IsModeChange() then dialog:ApplyGameMode() end\n"
                            "end\n"),
        "");
    profiles.GetCurrentProfile().SetProperty("GameMode", "0");
    dialog->SetUserTag("InGameMenu");
    dialog->Show();

    // The click only selects; the profile keeps "0" until Close applies the change.
    Click(Part("GameMode", "btn_gmode1"));
    EXPECT_EQ(dialog->GetSelectedMode(), 1);
    EXPECT_TRUE(dialog->IsModeChange());
    EXPECT_EQ(profiles.GetCurrentProfile().GetProperty("GameMode"), "0");
    Click(Part("GameMode", "Close"));
    EXPECT_EQ(profiles.GetCurrentProfile().GetProperty("GameMode"), "1");

    // Opened again from the menu the applied mode is preselected and nothing changed.
    dialog->Close();
    // Reopened from the menu, the applied 1 is the initial mode, so Close finds no change and the
    // profile stays "1".
    dialog->Show();
    EXPECT_EQ(dialog->GetInitialMode(), 1);
    Click(Part("GameMode", "Close"));
    EXPECT_EQ(profiles.GetCurrentProfile().GetProperty("GameMode"), "1");
}

// A new profile's question marks the profile not chosen until a mode is
// applied, so a game closed over it asks again; the in-game menu's question
// and a profile from before the mark count as chosen.
TEST_F(CGameModeTest, OnlyAnUnansweredNewProfileQuestionLeavesTheModeNotChosen)
{
    // Default "1": a profile saved before the mark existed counts as chosen.
    profiles.RegisterProfileProperty("GameModeChosen", "1", 0);
    CGameMode* const dialog = LoadMode();
    ASSERT_NE(dialog, nullptr);
    qe::CUserProfile& profile = profiles.GetCurrentProfile();
    EXPECT_EQ(profile.GetProperty("GameModeChosen"), "1");

    // An empty tag is the new-profile question: showing it sets the mark to "0", reopening from
    // the in-game menu leaves it, and only ApplyGameMode sets it back to "1".
    dialog->SetUserTag("");
    dialog->Show();
    EXPECT_EQ(profile.GetProperty("GameModeChosen"), "0");
    dialog->Close();
    dialog->SetUserTag("InGameMenu");
    dialog->Show();
    EXPECT_EQ(profile.GetProperty("GameModeChosen"), "0");
    dialog->SelectMode(1);
    dialog->ApplyGameMode();
    EXPECT_EQ(profile.GetProperty("GameModeChosen"), "1");
    EXPECT_EQ(profile.GetProperty("GameMode"), "1");
    dialog->Close();
    dialog->Show();
    EXPECT_EQ(profile.GetProperty("GameModeChosen"), "1");
}

TEST_F(CGameModeTest, TheScriptClassChecksItsArgumentsAndSaturatesNumbers)
{
    CGameMode* const dialog = LoadMode();
    ASSERT_NE(dialog, nullptr);
    dialog->Show();
    // Pushes the dialog as a Lua object under the global gm, so the cases call its methods
    // directly.
    qe::LuaPushObject(L, dialog);
    lua_setglobal(L, "gm");
    // Initial mode is 0 here. 1.9 becomes 1, a change; 1e30 saturates to INT32_MAX and is ignored,
    // leaving 1; -1e30 saturates to INT32_MIN; NaN becomes 0. A string or a missing argument is
    // refused.
    const qe::test::LuaCase cases[] = {
        {"gm:SelectMode(1.9) return gm:IsModeChange()", "true"},
        {"gm:SelectMode(1e30) return gm:IsModeChange()", "true"},
        {"gm:SelectMode(-1e30) return gm:IsModeChange()", "false"},
        {"gm:SelectMode(0/0) return gm:IsModeChange()", "false"},
        {"gm:SelectMode('1')", "error: bad argument"},
        {"gm:SelectMode()", "error: bad argument"},
        {"return gm:GetName(), gm:IsShown()", "GameMode,true"},
    };
    qe::test::ExpectLuaCases(L, cases);
    EXPECT_EQ(dialog->GetSelectedMode(), 0); // NaN counts as 0
}

TEST_F(CGameModeTest, AWindowLackingItsWidgetsIsLoggedOnceAndWorksWithTheRest)
{
    // btn_gmode0 is a static text, not a button; btn_gmode1's cap is nested one widget deeper, and
    // it has no desc.
    const std::string gui =
        "window GameMode\n{\n  AreaRect 0 0 600 400\n"
        "  statictext btn_gmode0\n  {\n    AreaRect 0 0 10 10\n  }\n"
        "  stylebutton btn_gmode1\n  {\n    AreaRect 20 0 10 10\n"
        "    widget inner\n    {\n      statictext cap\n      {\n        AreaRect 0 0 5 5\n"
        "      }\n    }\n  }\n}\n";
    CGameMode* const dialog = LoadMode(gui);
    ASSERT_NE(dialog, nullptr);
    // All the missing widgets must be reported in a single Init line.
    int lines = 0;
    for (const std::wstring& line : log.Lines())
        lines += line.find(L"CGameMode::Init()") != std::wstring::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log.Contains("CGameMode::Init(). Dialog \"GameMode\" lacks btn_gmode0 (not a button), "
                             "btn_gmode1/cap, btn_gmode1/desc."));
    dialog->Show();
    // Entry 0 has no button, so its caption and description are missing too; entry 1 keeps only
    // its button.
    EXPECT_EQ(Looks(*dialog), "--- 1--");
    dialog->SelectMode(1);
    EXPECT_EQ(Looks(*dialog), "--- 0--");
    // Applying still writes the profile even though most of the widgets are missing.
    dialog->ApplyGameMode();
    EXPECT_EQ(profiles.GetCurrentProfile().GetProperty("GameMode"), "1");
}
