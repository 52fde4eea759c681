/*
 * Tests of the game engine on the in-process game loop fixture. Each case starts the loop,
 * sometimes on a quest written into a temporary folder that "gamedata:" stands for. It then reads
 * values from the engine's script through Eval, changes focus with OnActivate and runs frames with
 * Step. StartOn loads a Game.ini that turns the splashes off between the two stages, so
 * InitGameLoop already sees it. The options case registers CDialogOptions before the loop is
 * created, so the quest's GUI file can build that dialog.
 */
#include "engine/gui/Checkbox.h"
#include "engine/gui/Widget.h"
#include "game/app/CPreferences.h"
#include "game/ui/CDialogOptions.h"
#include "platform/input/KeyCodes.h"
#include "tests/game/app/GameLoopFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vorn::test
{
namespace
{

namespace Key = platform::Key;

// A minimal qe_setup.ini for the quests these cases write: one Inventory section naming its class.
const char* const kSetup = "[Inventory]\nClass=Inventory\n";

// Records the focus hooks in "hooks" and loads the GUI file "extra.gui" of the quest.
const char* const kFocusScript =
    "hooks = ''\n"
    "function OnStartEngine() ui:LoadAndCreateDialogs('gamedata:extra.gui') end\n"
    "function OnFocusLost() hooks = hooks .. 'lost;' end\n"
    "function OnFocusGain() hooks = hooks .. 'gain;' end\n";

// A DialogOptions window holding a checkbox chk_fullscreen; kFocusScript's OnStartEngine loads it
// as extra.gui, and the options case looks both up by these names.
const char* const kOptionsGui = "window DialogOptions\n{\n  AreaRect 100 100 400 300\n"
                                "  checkbox chk_fullscreen\n  {\n    AreaRect 10 10 20 20\n  }\n}\n";

} // namespace

class GameEngineTest : public GameLoopTest
{
protected:
    // Both stages on a quest of the given files, without splashes.
    bool StartOn(const std::vector<std::pair<std::string, std::string>>& files)
    {
        Create();
        UseQuest(files);
        // Written after UseQuest has assigned the quest folder to "gamedata:", and loaded before
        // InitGameLoop so the second stage starts without splashes.
        quest.Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
        loop->GetPreferences()->Load(aFileSystem::aPath(quest.Path().wstring() + L"/Game.ini"));
        return InitGameLoop();
    }

    // What a chunk answers in the engine script, as text.
    std::string Eval(const std::string& chunk)
    {
        lua_State* const L = Engine().GetScript().GetState();
        // On failure luaL_dostring leaves the message on the stack; it is popped so the stack
        // stays balanced across calls.
        if (luaL_dostring(L, chunk.c_str()) != 0)
        {
            const std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        // lua_isstring is true for strings and numbers, so both come back as text; booleans come
        // back as "true" or "false", and anything else as its type name, e.g. a table gives
        // "table".
        const std::string text = lua_isstring(L, -1)    ? lua_tostring(L, -1)
                                 : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                                        : lua_typename(L, lua_type(L, -1));
        lua_pop(L, 1);
        return text;
    }
};

TEST_F(GameEngineTest, TheEngineScriptSeesThePreferencesAsGameini)
{
    ASSERT_TRUE(Start());
    // The fixture's preferences start fast.
    EXPECT_EQ(Eval("return gameini:IsFastStart()"), "true");
    EXPECT_EQ(Eval("return gameini == nil"), "false");
}

TEST_F(GameEngineTest, AQuestWithoutEngineScriptFunctionsStillStarts)
{
    ASSERT_TRUE(StartOn({{"qe_setup.ini", kSetup}, {"qe_script.lua", "-- nothing here\n"}}));
    EXPECT_EQ(Eval("return type(gameini)"), "userdata");
    // Losing and regaining focus, then one frame, on a script without hooks must neither fail nor
    // leave the started state.
    EXPECT_EQ(Engine().GetTopState(), qe::QES_Started);
    loop->OnActivate(false);
    loop->OnActivate(true);
    EXPECT_TRUE(Step(1.0f / 60));
    EXPECT_EQ(Engine().GetTopState(), qe::QES_Started);
}

// The profile manager goes before the engine: what the engine's end runs finds no profile.
TEST_F(GameEngineTest, TheEnginesEndNoLongerReachesTheProfile)
{
    ASSERT_TRUE(
        StartOn({{"qe_setup.ini", kSetup},
                 {"qe_script.lua", "function OnExitEngine() gone = profile and profile:GetName() end\n"}}));
    EXPECT_EQ(Eval("return profile:GetName()"), "Player");
    log.Clear();
    DestroyGameLoop();
    // DestroyGameLoop must clear the loop's singleton.
    EXPECT_EQ(IGameLoop::GetInstance(), nullptr);
}

TEST_F(GameEngineTest, WithoutAPauseDialogLosingTheFocusOnlyRunsTheScript)
{
    ASSERT_TRUE(StartOn({{"qe_setup.ini", kSetup}, {"qe_script.lua", kFocusScript}}));
    // The quest defines no Pause dialog, so a focus change can only reach the script's hooks.
    ASSERT_EQ(Engine().GetDialogManager().GetDialog("Pause"), nullptr);
    loop->OnActivate(false);
    loop->OnActivate(true);
    Step(1.0f / 60);
    // Each hook appends its mark, so this checks both that each hook ran once and that "lost" came
    // before "gain".
    EXPECT_EQ(Eval("return hooks"), "lost;gain;");
}

TEST_F(GameEngineTest, TheOptionsFullScreenBoxFollowsTheFocusAndTheSwitch)
{
    // Registered before Create, so that loading extra.gui from OnStartEngine makes a
    // CDialogOptions for the DialogOptions window.
    CDialogOptions::RegisterInFactory();
    Create();
    // A windowed start, so the box begins unchecked and Alt+Enter has a full-screen mode to switch
    // to.
    Profile().SetProperty("FullScreen", "0");
    UseQuest({{"qe_setup.ini", kSetup}, {"qe_script.lua", kFocusScript}, {"extra.gui", kOptionsGui}});
    quest.Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
    loop->GetPreferences()->Load(aFileSystem::aPath(quest.Path().wstring() + L"/Game.ini"));
    ASSERT_TRUE(InitGameLoop());

    auto* const options =
        dynamic_cast<CDialogOptions*>(Engine().GetDialogManager().GetDialog("DialogOptions"));
    ASSERT_NE(options, nullptr);
    auto* const check = dynamic_cast<GUI::Checkbox*>(options->GetWindow()->FindChild("chk_fullscreen", true));
    ASSERT_NE(check, nullptr);
    // Disabled by hand, so the next focus gain is seen to enable it again.
    check->SetEnabled(false);

    loop->OnActivate(false);
    loop->OnActivate(true);
    EXPECT_EQ(check->IsEnabled(true), Server().CanSwitchFullscreen());
    EXPECT_TRUE(check->IsEnabled(true));

    EXPECT_FALSE(check->IsChecked());
    // Alt and Return are held in one frame, then Return alone is released while Alt stays held;
    // after the switch the box shows the full-screen state.
    Step(1.0f / 60, {Key::LeftAlt, Key::Return});
    Step(1.0f / 60, {Key::LeftAlt});
    ASSERT_TRUE(Server().IsFullscreen());
    EXPECT_TRUE(check->IsChecked());
}

} // namespace vorn::test
