#include "game/ui/CSolve.h"

#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/gui/ImageButton.h"
#include "game/app/CGameRoom.h"
#include "game/ui/CGameSettings.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/CProfileManager.h"
#include "quest/script/CQeSetup.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace
{

const char* const kSolveGui = "imagebutton Solve\n{\n  AreaRect 900 20 100 40\n  Image skipbtn\n  GlyphCount 2\n}\n";

// The button on a GUI file, two game modes (the second without skipping) and a
// profile whose "GameMode" picks one.
class SkipButtonTest : public qe::test::DialogTest
{
protected:
    SkipButtonTest()
    {
        vorn::test::RegisterClassesUpToGame();
        profiles.RegisterProfileProperty("GameMode", "0", 1);
        GameModeSettings skipping;
        skipping.SolveTime = 2.0f;
        skipping.EnableSolve = true;
        GameModeSettings without = skipping;
        without.EnableSolve = false;
        settings.GameModes = {skipping, without};
        room = std::make_shared<CGameRoom>();
    }

    // opaque: the columns from the left drawn in gold, the rest left clear.
    void AddPicture(const std::string& name, uint32_t w, uint32_t h, uint32_t opaque = 0)
    {
        vorn::aImage picture;
        picture.Create(w, h);
        vorn::ImageLockInfo locked;
        if (opaque > 0 && picture.Lock(locked, nullptr, false))
        {
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < opaque; ++x)
                    locked.pixels[size_t(y) * locked.pitch + x] = 0xFFD8A040u;
            picture.Unlock();
        }
        resources.AddResource(name, "",
                              std::make_shared<vorn::Sprite>(
                                  picture, vorn::Rect(0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h))));
    }

    CSolve* LoadSolve(const std::string& gui = kSolveGui, uint32_t opaque = 0)
    {
        AddPicture("skipbtn", 100, 80, opaque);
        Load(gui, "solve.gui");
        auto* const dialog = dynamic_cast<CSolve*>(ui->GetDialog("Solve"));
        EXPECT_NE(dialog, nullptr);
        return dialog;
    }

    void SetMode(const char* mode) { profiles.GetCurrentProfile().SetProperty("GameMode", mode); }
    SolveData& Data() { return room->GetSolveData(); }

    static int Count(const vorn::test::LogCapture& log, const std::string& text)
    {
        const std::wstring wide(text.begin(), text.end());
        int count = 0;
        for (const std::wstring& line : log.Lines())
            count += line.find(wide) != std::wstring::npos ? 1 : 0;
        return count;
    }

    // "hidden", "disabled" or "enabled".
    static std::string Look(const CSolve& dialog)
    {
        if (!dialog.IsShown())
            return "hidden";
        return dialog.IsButtonEnabled() ? "enabled" : "disabled";
    }

    vorn::test::LogCapture log;
    qe::CProfileManager profiles;
    CGameSettings settings;
    std::shared_ptr<CGameRoom> room;
};

} // namespace

TEST_F(SkipButtonTest, RefreshFollowsRoomModeAndRecharge)
{
    CSolve* const dialog = LoadSolve();
    ASSERT_NE(dialog, nullptr);
    struct Case
    {
        bool bound;
        bool allowed;
        const char* mode;
        float time;
        const char* look;
    };
    const Case cases[] = {
        {false, true, "0", 5.0f, "hidden"},   {true, false, "0", 5.0f, "hidden"},
        {true, true, "1", 5.0f, "hidden"},    // the mode offers no skipping
        {true, true, "7", 5.0f, "hidden"},    // no current game mode
        {true, true, "0", 0.0f, "disabled"},  {true, true, "0", 1.99f, "disabled"},
        {true, true, "0", 2.0f, "enabled"},   // charged on entering
        {true, true, "0", 9.0f, "enabled"},
    };
    for (const Case& c : cases)
    {
        SetMode(c.mode);
        Data() = SolveData{c.allowed, c.time};
        dialog->SetRoom(c.bound ? room : nullptr);
        EXPECT_EQ(Look(*dialog), c.look) << c.bound << c.allowed << c.mode << " " << c.time;
    }
}

// A puzzle that judged itself unplayable as it started: its skip shows, ready,
// in every mode and whether or not its script allowed it; once used it goes.
TEST_F(SkipButtonTest, AnUnplayablePuzzlesSkipShowsInEveryMode)
{
    class StuckRoom : public CGameRoom
    {
    public:
        bool IsUnplayable() const override { return !solved; }
        void Solve() override { solved = true; }
        bool solved = false;
    };
    CSolve* const dialog = LoadSolve();
    ASSERT_NE(dialog, nullptr);
    const auto stuck = std::make_shared<StuckRoom>();
    for (const char* mode : {"0", "1", "7"})
        for (const bool allowed : {false, true})
        {
            SetMode(mode);
            stuck->GetSolveData() = SolveData{allowed, 0.0f};
            dialog->SetRoom(stuck);
            EXPECT_EQ(Look(*dialog), "enabled") << mode << allowed;
        }
    dialog->Solve();
    EXPECT_TRUE(stuck->solved);
    EXPECT_EQ(Look(*dialog), "hidden") << "mode 7 offers none once the puzzle is skipped";
}

TEST_F(SkipButtonTest, RechargeContinuesFromTheRoomsTimeAndClampsAtTheEnd)
{
    CSolve* const dialog = LoadSolve();
    ASSERT_NE(dialog, nullptr);
    Data() = SolveData{true, 0.5f};
    dialog->SetRoom(room);
    // Timeline of updates: the time left, the look after the update.
    struct Step
    {
        float dt;
        float time;
        const char* look;
    };
    const Step steps[] = {{0.5f, 1.0f, "disabled"}, {0.75f, 1.75f, "disabled"}, {0.75f, 2.0f, "enabled"},
                          {5.0f, 2.0f, "enabled"}};
    for (const Step& s : steps)
    {
        dialog->Update(s.dt);
        EXPECT_FLOAT_EQ(Data().rechargeTime, s.time);
        EXPECT_EQ(Look(*dialog), s.look) << s.time;
    }

    // With a time of 0 the first update charges.
    settings.GameModes[0].SolveTime = 0.0f;
    dialog->Enable(true);
    EXPECT_EQ(Look(*dialog), "enabled") << "time 0 is charged already";
    settings.GameModes[0].SolveTime = 3.0f;
    dialog->Enable(true);
    EXPECT_EQ(Look(*dialog), "disabled");
    settings.GameModes[0].SolveTime = 0.0f;
    dialog->Update(0.0f);
    EXPECT_EQ(Look(*dialog), "enabled");
    EXPECT_EQ(Data().rechargeTime, 0.0f);
}

// The in-game menu pauses the puzzle: the skip button does not charge under it.
TEST_F(SkipButtonTest, TheInGameMenuHoldsTheRecharge)
{
    CSolve* const dialog = LoadSolve(std::string(kSolveGui) + "window InGameMenu\n{\n  AreaRect 0 0 400 300\n}\n");
    ASSERT_NE(dialog, nullptr);
    qe::CDialogBase* const menu = Dialog("InGameMenu");
    ASSERT_NE(menu, nullptr);
    Data() = SolveData{true, 0.5f};
    dialog->SetRoom(room);
    menu->Show();
    dialog->Update(5.0f);
    EXPECT_FLOAT_EQ(Data().rechargeTime, 0.5f);
    EXPECT_EQ(Look(*dialog), "disabled");
    menu->Close();
    dialog->Update(0.5f);
    EXPECT_FLOAT_EQ(Data().rechargeTime, 1.0f);
}

TEST_F(SkipButtonTest, DebugKeyChargesAtOnceOnlyInDebugMode)
{
    CSolve* const dialog = LoadSolve();
    ASSERT_NE(dialog, nullptr);
    qe::CQeSetup setup;
    Data() = SolveData{true, 0.0f};
    dialog->SetRoom(room);
    const auto pressH = [&](bool held)
    {
        vorn::platform::HeadlessInputSystem::Frame frame;
        if (held)
            frame.keys = {vorn::platform::Key::H};
        devices.Push(frame);
        input->Update();
    };
    pressH(true);
    pressH(false); // released in this frame
    dialog->Update(0.1f);
    EXPECT_EQ(Look(*dialog), "disabled") << "no debug mode";
    for (const char c : std::string("MEDLY"))
        setup.AddTypedChar(c);
    ASSERT_TRUE(setup.IsDebugMode());
    pressH(true);
    dialog->Update(0.1f);
    EXPECT_EQ(Look(*dialog), "disabled") << "held, not released";
    pressH(false);
    dialog->Update(0.1f);
    EXPECT_EQ(Look(*dialog), "enabled");
    EXPECT_FLOAT_EQ(Data().rechargeTime, 2.0f);
}

TEST_F(SkipButtonTest, ScriptCallsEnableSolveAndChangeMode)
{
    CSolve* const dialog = LoadSolve();
    ASSERT_NE(dialog, nullptr);
    Data() = SolveData{true, 2.0f};
    dialog->SetRoom(room);
    ASSERT_EQ(Look(*dialog), "enabled");

    // A mode change judges the old time, then restarts the recharge.
    dialog->OnChangeGameMode();
    EXPECT_EQ(Look(*dialog), "enabled");
    EXPECT_EQ(Data().rechargeTime, 0.0f);
    dialog->SetRoom(room);
    EXPECT_EQ(Look(*dialog), "disabled") << "the next refresh sees the reset";

    // A click only reports; the script's Solve skips and forbids skipping.
    Data().rechargeTime = 2.0f;
    dialog->Refresh();
    trace.Take();
    Click(dialog->GetWindow());
    EXPECT_TRUE(Data().allowed) << "a click skips nothing by itself";
    EXPECT_EQ(dialog->GetUserAction(), 1);
    dialog->Solve();
    EXPECT_FALSE(Data().allowed);
    EXPECT_TRUE(log.Contains("skip_puzzle")) << "the missing sound is logged, the skip still happens";
    EXPECT_EQ(Look(*dialog), "enabled") << "left open until the next refresh";
    dialog->Refresh();
    EXPECT_EQ(Look(*dialog), "hidden");

    dialog->Enable(true);
    EXPECT_TRUE(Data().allowed);
    EXPECT_EQ(Data().rechargeTime, 0.0f) << "enabling restarts the recharge";
    EXPECT_EQ(Look(*dialog), "disabled");
    dialog->Enable(false);
    EXPECT_EQ(Look(*dialog), "hidden");

    // Without a room nothing changes, and a refresh closes.
    dialog->SetRoom(nullptr);
    dialog->Enable(true);
    dialog->OnChangeGameMode();
    dialog->Solve();
    dialog->Update(1.0f);
    EXPECT_EQ(Look(*dialog), "hidden");
    EXPECT_EQ(dialog->RechargeWidth(), 0);
}

TEST_F(SkipButtonTest, RechargeWidthRoundsHalfUpAndIsWholeOnlyOnAChargedButton)
{
    CSolve* const dialog = LoadSolve();
    ASSERT_NE(dialog, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float solveTime;
        float time;
        int width;
    };
    // The picture is 100 pixels wide.
    const Case cases[] = {
        {2.0f, 0.0f, 0},     {2.0f, 0.005f, 0},  {2.0f, 0.01f, 1},   {8.0f, 0.02f, 0},  {8.0f, 0.04f, 1},
        {3.0f, 1.0f, 33},    {2.0f, 1.0f, 50},   {2.0f, 1.98f, 99},  {2.0f, 1.99f, 99}, {2.0f, -1.0f, 0},
        {2.0f, nan, 0},
        {2.0f, 50.0f, 99}, // a recharge left from a slower mode, on a button not yet enabled
    };
    for (const Case& c : cases)
    {
        settings.GameModes[0].SolveTime = c.solveTime;
        Data() = SolveData{true, c.time};
        dialog->SetRoom(room);
        // A time past the end shows the button charged; draw as if disabled.
        dialog->GetWindow()->SetEnabled(false);
        EXPECT_EQ(dialog->RechargeWidth(), c.width) << c.solveTime << " " << c.time;
    }
    dialog->GetWindow()->SetEnabled(true);
    EXPECT_EQ(dialog->RechargeWidth(), 0) << "nothing drawn on a charged button";
    dialog->GetWindow()->SetEnabled(false);
    RenderFrame();
}

// In game time, frame by frame, the player clicking the button over and over
// (down one frame, up the next): a click begun once the button is drawn whole
// (its normal picture filled in, or shown by the button itself) skips, and
// none before.
TEST_F(SkipButtonTest, TheButtonDrawnReadyAnswersTheNextClick)
{
    CSolve* const dialog = LoadSolve();
    ASSERT_NE(dialog, nullptr);
    // A long charge, where one column of the picture is more than a second.
    settings.GameModes[0].SolveTime = 150.0f;
    Data() = SolveData{true, 149.0f};
    dialog->SetRoom(room);
    bool drawnReady = false;
    const auto frame = [&](bool down)
    {
        vorn::platform::HeadlessInputSystem::Frame mouse;
        mouse.moveCursor = true;
        mouse.cursorX = 950;
        mouse.cursorY = 40;
        mouse.buttons[0] = down;
        devices.Push(mouse);
        input->Update();
        ui->Update(1.0f / 60.0f);
        RenderFrame();
        drawnReady = dialog->IsButtonEnabled() || dialog->RechargeWidth() == 100;
    };
    frame(false);
    bool skipped = false;
    for (int click = 0; click < 200 && !skipped; ++click)
    {
        const bool readyAtPress = drawnReady;
        frame(true);
        frame(false);
        skipped = dialog->GetUserAction() == 1;
        EXPECT_EQ(skipped, readyAtPress) << "click " << click << ", charged " << Data().rechargeTime;
    }
    EXPECT_TRUE(skipped);
}

// The game's button picture has a clear margin at its right, beyond its frame:
// a fill that reaches the margin has drawn the whole frame, seconds of a long
// charge before the click answers. Ready is drawn only by the enabled button.
TEST_F(SkipButtonTest, AClearMarginIsNoPartOfTheCharge)
{
    constexpr int kDrawn = 90;
    CSolve* const dialog = LoadSolve(kSolveGui, kDrawn);
    ASSERT_NE(dialog, nullptr);
    settings.GameModes[0].SolveTime = 180.0f;
    Data() = SolveData{true, 150.0f};
    dialog->SetRoom(room);
    int previous = 0;
    for (int frame = 0; frame < 200 && !dialog->IsButtonEnabled(); ++frame)
    {
        ui->Update(0.25f);
        const int width = dialog->RechargeWidth();
        if (dialog->IsButtonEnabled())
            break;
        ASSERT_LT(width, kDrawn) << "the frame is drawn whole at " << Data().rechargeTime << " s of 180";
        EXPECT_GE(width, previous);
        previous = width;
    }
    EXPECT_TRUE(dialog->IsButtonEnabled());
    EXPECT_EQ(previous, kDrawn - 1) << "the fill runs over the drawn part only";
}

TEST_F(SkipButtonTest, AWindowThatIsNoImageButtonIsLoggedOnceAndNeverCharges)
{
    CSolve* const dialog = LoadSolve("window Solve\n{\n  AreaRect 900 20 100 40\n}\n");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Count(log, "CSolve::Init(). Dialog \"Solve\" is not an ImageButton."), 1);
    Data() = SolveData{true, 5.0f};
    dialog->SetRoom(room);
    dialog->Update(1.0f);
    EXPECT_EQ(Look(*dialog), "disabled");
    EXPECT_EQ(dialog->RechargeWidth(), 0);
    RenderFrame();
}

TEST_F(SkipButtonTest, SavesTheBasePartAndTheRoomName)
{
    CSolve* const dialog = LoadSolve();
    ASSERT_NE(dialog, nullptr);
    vorn::aSerialize::aSerializeUnit unit(vorn::aSerialize::aSerializeUnit::ModeWrite);
    dialog->SetRoom(nullptr);
    dialog->SetUserAction(1);
    dialog->Serialize(unit, 0);
    unit.Finish();
    dialog->SetUserAction(-1);
    unit.Rewind();
    dialog->Serialize(unit, 0);
    unit.Finish();
    EXPECT_EQ(dialog->GetUserAction(), 1);
    EXPECT_EQ(dialog->GetRoom(), nullptr);
}

TEST_F(SkipButtonTest, TheScriptClassTakesOnlyABooleanAndReachesTheDialogMethods)
{
    CSolve* const dialog = LoadSolve();
    ASSERT_NE(dialog, nullptr);
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    Data() = SolveData{false, 0.0f};
    dialog->SetRoom(room);
    qe::LuaPushObject(L, dialog);
    lua_setglobal(L, "solve");
    const qe::test::LuaCase cases[] = {
        {"solve:Enable(1)", "error: bad argument"},
        {"solve:Enable('true')", "error: bad argument"},
        {"solve:Enable()", "error: bad argument"},
        {"solve:Enable(true) return solve:IsShown()", "true"},
        {"solve:OnChangeGameMode() return solve:GetName(), solve:GetUserAction()", "Solve,-1"},
        {"solve:Solve() return solve:IsShown()", "true"},
        {"solve:Enable(false) return solve:IsShown()", "false"},
    };
    qe::test::ExpectLuaCases(L, cases);
    EXPECT_FALSE(Data().allowed);
}
