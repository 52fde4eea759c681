/*
 * Tests the options dialog by storing a profile, making it current, loading the options GUI text
 * and then driving the dialog's sliders, boxes and buttons. The checks cover the sound group
 * volumes, the in-memory profile, the profile file read back from disk and the display server's
 * mode. Tests that depend on the screen rebuild the display server and dialog manager for each
 * case: reset ui and server, set the desktop and mode list, call Make, then create a new
 * CDialogManager. The serialization test writes a section with aSerializeUnit, rewinds it and
 * reads it back. It also feeds damaged sections, which must throw aSerializeException and leave
 * the dialog's state as it was.
 */
#include "game/ui/CDialogOptions.h"

#include "engine/core/fs/Utf.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/gui/Checkbox.h"
#include "engine/gui/Slider.h"
#include "game/ui/CPopUpHint.h"
#include "quest/script/CLuaScript.h"
#include "tests/game/ui/ProfileDialogsFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/SoundFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

using vorn::aSerialize::aSerializeUnit;

// The fixture fills the profile store in its constructor, so every test can store and select
// "Anna" without further setup.
class DialogOptionsTest : public ProfileDialogsTest
{
protected:
    DialogOptionsTest() { InitProfiles(); }

    // A stored profile made current, then the options GUI loaded.
    CDialogOptions& Open(const std::vector<std::pair<std::string, std::string>>& values = {})
    {
        // Anna is selected before the GUI loads, and Stored and OnDisk read the profile under this
        // same name.
        StoreProfile("Anna", values);
        EXPECT_TRUE(profiles.SelectProfile("Anna", true));
        return LoadOptions();
    }

    CDialogOptions& LoadOptions(const std::string& gui = kOptionsGui)
    {
        Load(gui, "options.gui");
        // dynamic_cast yields null when the manager has no "DialogOptions" dialog or holds it as
        // another class, and the expectation below reports that.
        options = dynamic_cast<CDialogOptions*>(ui->GetDialog("DialogOptions"));
        EXPECT_NE(options, nullptr);
        return *options;
    }

    // Both lookups return null when the named part is missing or is of another class, because they
    // use dynamic_cast.
    vorn::GUI::Slider* Slider(const char* name) { return dynamic_cast<vorn::GUI::Slider*>(Part("DialogOptions", name)); }
    vorn::GUI::Checkbox* Check(const char* name)
    {
        return dynamic_cast<vorn::GUI::Checkbox*>(Part("DialogOptions", name));
    }
    // Stored reads the current profile in memory, while OnDisk loads a fresh CUserProfile from its
    // file. Comparing the two tells a value that was only set from one that was also written.
    std::string Stored(const char* property) { return profiles.GetCurrentProfile().GetProperty(property); }
    // The current profile as read back from its file.
    std::string OnDisk(const std::string& name, const char* property)
    {
        qe::CUserProfile profile;
        EXPECT_TRUE(profile.Load(name));
        return profile.GetProperty(property);
    }

    // Set by LoadOptions each time the GUI is loaded.
    CDialogOptions* options = nullptr;
};

TEST_F(DialogOptionsTest, DraggingMusicActsAtOnceCancelRestoresAndOkStoresAndWrites)
{
    // Each stored volume belongs to its own sound group: music to "~Music~", sound to "~SFX~" and
    // ambient to "~Ambients~".
    CDialogOptions& dialog = Open({{"MusicVolume", "0.25"}, {"SoundVolume", "0.5"}, {"AmbientVolume", "0.75"}});
    dialog.Show();
    EXPECT_FLOAT_EQ(GroupVolume("~Music~"), 0.25f) << "the slider takes the profile and the group follows";
    EXPECT_FLOAT_EQ(GroupVolume("~SFX~"), 0.5f);
    EXPECT_FLOAT_EQ(GroupVolume("~Ambients~"), 0.75f);

    Slider("sld_music")->SetPosition(0.75f);
    EXPECT_FLOAT_EQ(GroupVolume("~Music~"), 0.75f) << "a drag acts on the sound at once";
    // Cancel returns user action 0 and must undo the drag's effect on the group without touching
    // the stored value.
    Click(Part("DialogOptions", "opt_cancel"));
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(dialog.GetUserAction(), 0);
    EXPECT_FLOAT_EQ(GroupVolume("~Music~"), 0.25f) << "Cancel puts the profile's value back";
    EXPECT_EQ(Stored("MusicVolume"), "0.25");

    // A second round moves two sliders, so OK has to store and write both of them, not only the
    // last one moved.
    dialog.Show();
    Slider("sld_music")->SetPosition(0.75f);
    Slider("sld_sound")->SetPosition(0.125f);
    Click(Part("DialogOptions", "opt_ok"));
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(Stored("MusicVolume"), "0.75");
    EXPECT_EQ(OnDisk("Anna", "MusicVolume"), "0.75") << "OK writes the profile";
    EXPECT_EQ(OnDisk("Anna", "SoundVolume"), "0.125");
    EXPECT_FLOAT_EQ(GroupVolume("~Music~"), 0.75f);
    EXPECT_FLOAT_EQ(GroupVolume("~SFX~"), 0.125f);
}

TEST_F(DialogOptionsTest, OkRunsTheScriptsEventFirstAndClosesTheHint)
{
    CDialogOptions& dialog = Open();
    dialog.Show();
    ui->GetDialog("PopUpHint")->Show();
    // Take discards the lines left by the two Show calls, so only what the OK click causes is left
    // to check.
    trace.Take();
    Click(Part("DialogOptions", "opt_ok"));
    std::vector<std::string> lines;
    for (const std::string& line : trace.Take())
        if (line.rfind("DialogOptions.3:", 0) != 0) // the click itself
            lines.push_back(line);
    // The order is pinned: the entry with argument 1 comes first, then the options dialog's own
    // entry, and the hint's entry comes last.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "DialogOptions.4:1");
    EXPECT_EQ(lines[1], "DialogOptions.2");
    EXPECT_EQ(lines[2], "PopUpHint.2");
}

TEST_F(DialogOptionsTest, TheAmbientMultiplierStackFollowsTheScripts)
{
    CDialogOptions& dialog = Open({{"AmbientVolume", "0.5"}});
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    // The dialog is pushed as the Lua global "options", so the script cases call its methods
    // directly.
    qe::LuaPushObject(L, &dialog);
    lua_setglobal(L, "options");
    // A string and a missing argument are both rejected. The two calls that succeed leave 0.2, the
    // latest multiplier, in force.
    const qe::test::LuaCase cases[] = {
        {"options:ChangeAmbientVolMult('0.5')", "error: bad argument"},
        {"options:ChangeAmbientVolMult()", "error: bad argument"},
        {"options:ChangeAmbientVolMult(0.5) options:ChangeAmbientVolMult(0.2) return options:GetName()",
         "DialogOptions"},
    };
    qe::test::ExpectLuaCases(L, cases);
    EXPECT_FLOAT_EQ(dialog.GetAmbientMultiplier(), 0.2f);
    // The ambient group plays the profile's volume times the multiplier: 0.5 × 0.2 = 0.1.
    EXPECT_FLOAT_EQ(GroupVolume("~Ambients~"), 0.5f * 0.2f);
    struct Step
    {
        const char* code;
        float multiplier;
        size_t depth;
    };
    // Each change pushes the previous multiplier. After the 0.5 and 0.2 calls the stack holds 0.5
    // and 1.0, so two restores give 0.5 and then 1.0, and a third restore on the empty stack
    // changes nothing. A change to 2 is clamped to 1.0 and a change to -3 to 0.0, and both are
    // still pushed. Reset empties the stack and sets 1.0.
    const Step steps[] = {
        {"options:RestoreAmbientVol()", 0.5f, 1},    {"options:RestoreAmbientVol()", 1.0f, 0},
        {"options:RestoreAmbientVol()", 1.0f, 0},    {"options:ChangeAmbientVolMult(2)", 1.0f, 1},
        {"options:ChangeAmbientVolMult(-3)", 0.0f, 2}, {"options:ResetAmbientVol()", 1.0f, 0},
    };
    for (const Step& s : steps)
    {
        ASSERT_EQ(luaL_dostring(L, s.code), 0) << s.code;
        EXPECT_FLOAT_EQ(dialog.GetAmbientMultiplier(), s.multiplier) << s.code;
        EXPECT_EQ(dialog.GetMultiplierStack().size(), s.depth) << s.code;
        EXPECT_FLOAT_EQ(GroupVolume("~Ambients~"), 0.5f * s.multiplier) << s.code;
    }
    // The ambient slider acts through the multiplier too.
    dialog.ChangeAmbientVolMult(0.5);
    dialog.Show();
    Slider("sld_ambients")->SetPosition(0.8f);
    EXPECT_FLOAT_EQ(GroupVolume("~Ambients~"), 0.4f);
}

TEST_F(DialogOptionsTest, ReleasingTheSlidersPlaysTheTestSoundsInTheirGroups)
{
    vorn::test::TempDir data;
    const std::vector<uint8_t> ogg = vorn::test::MakeVorbis(48000, 1, 48000);
    // The generated Vorbis file is written under the "gamedata" assign. It is then loaded into the
    // "~SFX~" group as resource "test_volume", which the sound slider plays.
    data.Write("Sounds/test_volume.ogg", std::string(ogg.begin(), ogg.end()));
    vorn::aFileSystem::aFSCore::GetInstance()->SetAssign(L"gamedata", vorn::aFileSystem::aPath(data.Path().wstring()));
    auto effects = std::make_shared<vorn::aSound>();
    ASSERT_TRUE(effects->Load(vorn::aFileSystem::aPath(L"gamedata:Sounds/test_volume.ogg"), "", nullptr,
                              const_cast<char*>("~SFX~")));
    resources.AddResource("test_volume", "", effects);
    CDialogOptions& dialog = Open();
    dialog.Show();
    ASSERT_NE(dialog.GetAmbientTestSound(), nullptr);
    EXPECT_FALSE(effects->IsPlaying());
    // Launching "ThumbTrackFinished" stands for releasing the thumb without a drag. Releasing the
    // sound slider must play only the effects sound and leave the ambient test sound silent.
    vorn::GUI::WidgetEventArgs sound(Slider("sld_sound"));
    Slider("sld_sound")->LaunchEvent("ThumbTrackFinished", sound);
    EXPECT_TRUE(effects->IsPlaying());
    EXPECT_FALSE(dialog.GetAmbientTestSound()->IsPlaying());
    vorn::GUI::WidgetEventArgs ambient(Slider("sld_ambients"));
    Slider("sld_ambients")->LaunchEvent("ThumbTrackFinished", ambient);
    EXPECT_TRUE(dialog.GetAmbientTestSound()->IsPlaying());
}

// One screen setup for the full-screen test. withModes says whether the machine lists any
// full-screen mode. wanted is "1" or "0" for the box set before OK, and reached is the mode the
// server must be in after OK.
struct ScreenCase
{
    const char* what;
    uint32_t desktopW;
    uint32_t desktopH;
    bool withModes;
    const char* wanted;
    bool reached;
    const char* notice; // the caption of "DialogOk" on the first show, "" for none
};

TEST_F(DialogOptionsTest, FullScreenIsWrittenWithTheModeReached)
{
    // The portrait desktop, 768 × 1024, is the one case that shows a notice. Its caption comes
    // from the "options_isportreitmode" string added below.
    const ScreenCase cases[] = {
        {"a landscape desktop switches", 1280, 1024, true, "1", true, ""},
        {"and back", 1280, 1024, true, "0", false, ""},
        {"no full-screen mode: the switch does not take", 1280, 1024, false, "1", false, ""},
        {"a portrait desktop keeps the window", 768, 1024, true, "1", false, "portrait"},
    };
    resources.AddResource("options_isportreitmode", "_Common", std::make_shared<vorn::aStringResource>(L"portrait"));
    resources.AddResource("options_onlyfullscreen", "_Common",
                          std::make_shared<vorn::aStringResource>(L"only full"));
    for (const ScreenCase& c : cases)
    {
        // Each case rebuilds the server and the dialog manager, so no mode and no shown notice
        // carry over from the previous case.
        ui.reset();
        server.reset();
        SetDesktop(c.desktopW, c.desktopH);
        machine->modes = c.withModes ? std::vector<DisplayMode>{Mode(1024, 768), Mode(1280, 1024)}
                                     : std::vector<DisplayMode>{};
        Make();
        ui = std::make_unique<qe::CDialogManager>();
        tracing = false;
        CDialogOptions& dialog = Open();
        dialog.Show();
        qe::CDialogBase* const notice = ui->GetDialog("DialogOk");
        EXPECT_EQ(notice->IsShown(), c.notice[0] != '\0') << c.what;
        EXPECT_EQ(Part("DialogOk", "Caption")->GetText(), vorn::Utf8ToUtf16(c.notice)) << c.what;
        // The box is enabled exactly when the server can switch to full screen.
        EXPECT_EQ(Check("chk_fullscreen")->IsEnabled(false), server->CanSwitchFullscreen()) << c.what;
        // The notice is closed before OK so that the show after OK can check that it does not come
        // back.
        notice->Close();
        Check("chk_fullscreen")->SetChecked(c.wanted[0] == '1');
        Click(Part("DialogOptions", "opt_ok"));
        EXPECT_EQ(server->IsFullscreen(), c.reached) << c.what;
        // The profile and its file record the mode that was reached, not the box's wish. For
        // example, with no full-screen mode "1" is asked and "0" is stored.
        EXPECT_EQ(Stored("FullScreen"), c.reached ? "1" : "0") << c.what;
        EXPECT_EQ(OnDisk("Anna", "FullScreen"), c.reached ? "1" : "0") << c.what;
        // After OK the box is reset to the mode that was reached.
        EXPECT_EQ(Check("chk_fullscreen")->IsChecked(), c.reached) << c.what;
        dialog.Show();
        EXPECT_FALSE(notice->IsShown()) << c.what << ": the notice comes once";
        dialog.Close();
    }
}

// A window manager frames a window only once it is one: a window asked at OK
// that its frame then leaves too little room for goes back to full screen, and
// the player is told so at once, not the next time Options opens.
TEST_F(DialogOptionsTest, AWindowAskedAtOkThatWouldNotFitIsToldAtOnce)
{
    resources.AddResource("options_onlyfullscreen", "_Common",
                          std::make_shared<vorn::aStringResource>(L"only full"));
    ui.reset();
    server.reset();
    SetDesktop(1280, 768);
    machine->modes = {Mode(1024, 768)};
    // With a zero frame, a 1024 × 768 window fits the 1280 × 768 work area exactly, so the
    // full-screen box is enabled.
    windows.SetFrame(vorn::platform::WindowFrame{0, 0, 0, 0});
    windows.SetWorkArea(vorn::platform::WindowRect{0, 0, 1280, 768});
    Make(true);
    ui = std::make_unique<qe::CDialogManager>();
    tracing = false;
    CDialogOptions& dialog = Open();
    qe::CDialogBase* const notice = ui->GetDialog("DialogOk");
    ASSERT_NE(notice, nullptr);
    dialog.Show();
    ASSERT_TRUE(Check("chk_fullscreen")->IsEnabled(false)) << "without a frame the window fits";
    EXPECT_FALSE(notice->IsShown());
    Check("chk_fullscreen")->SetChecked(false);
    Click(Part("DialogOptions", "opt_ok"));
    ASSERT_FALSE(server->IsFullscreen());
    // From here on the window has a frame, so the framed window no longer fits the work area.
    windows.SetFrame(vorn::platform::WindowFrame{1, 20, 1, 1});
    // The game loop follows the frame, then tells the options the mode it reached.
    ASSERT_TRUE(server->FollowWindowFrame());
    dialog.LoadFullScreenCheck();
    EXPECT_TRUE(notice->IsShown());
    EXPECT_EQ(Part("DialogOk", "Caption")->GetText(), L"only full");
    EXPECT_TRUE(Check("chk_fullscreen")->IsChecked());
    notice->Close();
    dialog.Show();
    EXPECT_FALSE(notice->IsShown()) << "told once";
    dialog.Close();

    // A full screen chosen later (Alt+Enter) where a window fits tells nothing.
    ui.reset();
    server.reset();
    windows.SetFrame(vorn::platform::WindowFrame{0, 0, 0, 0});
    Make(true);
    ui = std::make_unique<qe::CDialogManager>();
    tracing = false;
    CDialogOptions& again = LoadOptions();
    again.Show();
    Check("chk_fullscreen")->SetChecked(false);
    Click(Part("DialogOptions", "opt_ok"));
    ASSERT_FALSE(server->IsFullscreen());
    // Switching to full screen where a window fits must not raise the "only full" notice.
    server->SetFullscreen(true);
    again.LoadFullScreenCheck();
    EXPECT_FALSE(ui->GetDialog("DialogOk")->IsShown());
}

TEST_F(DialogOptionsTest, TheFullScreenBoxShowsTheModeTheGameIsInNotTheProfilesWish)
{
    ui.reset();
    server.reset();
    SetDesktop(1280, 1024);
    machine->modes = {Mode(1024, 768), Mode(1280, 1024)};
    Make();
    ui = std::make_unique<qe::CDialogManager>();
    tracing = false;
    // A profile made while the game ran in a window still asks for full screen.
    CDialogOptions& dialog = Open({{"FullScreen", "1"}});
    // Make started the game in a window, so the profile's "1" is not what the box shows.
    ASSERT_FALSE(server->IsFullscreen());
    dialog.Show();
    EXPECT_FALSE(Check("chk_fullscreen")->IsChecked()) << "ticked in a window";
    // The switch (Alt+Enter) tells the open options, which follow the mode.
    server->SetFullscreen(true);
    ASSERT_TRUE(server->IsFullscreen());
    // Setting the profile to false shows that LoadFullScreenCheck follows the server and ignores
    // the profile.
    profiles.GetCurrentProfile().SetPropertyBool("FullScreen", false);
    dialog.LoadFullScreenCheck();
    EXPECT_TRUE(Check("chk_fullscreen")->IsChecked());
    // OK with the box as shown keeps full screen.
    Click(Part("DialogOptions", "opt_ok"));
    EXPECT_TRUE(server->IsFullscreen());
    EXPECT_EQ(Stored("FullScreen"), "1");
}

// A click on a box's label turns the box; without a wide mode the wide row
// is left out and what lies below it closes the gap, back again with one.
TEST_F(DialogOptionsTest, LabelsTurnTheirBoxesAndAMissingWideRowLeavesNoGap)
{
    std::string gui = kOptionsGui;
    // A statictext named chk_cursor_label is inserted before opt_ok. The dialog pairs it with
    // chk_cursor, and the click checks below rely on that pairing.
    gui.insert(gui.find("  stylebutton opt_ok"), "  statictext chk_cursor_label\n  {\n    AreaRect 50 190 100 20\n  }\n");
    StoreProfile("Anna");
    ASSERT_TRUE(profiles.SelectProfile("Anna", true));
    CDialogOptions& dialog = LoadOptions(gui);
    // The default fixture server has no wide mode, so the wide row must be hidden and the rows
    // below it moved up.
    ASSERT_FALSE(server->HasWideMode());
    dialog.Show();
    EXPECT_FALSE(Check("chk_wide")->IsVisible(true));
    // The wide row lay 30 below the sync row.
    EXPECT_EQ(Part("DialogOptions", "opt_ok")->GetArea().y, 440 - 30);
    EXPECT_EQ(Part("DialogOptions", "opt_cancel")->GetArea().y, 440 - 30);
    // The window itself shrinks by the same 30 as the buttons move.
    EXPECT_EQ(dialog.GetWindow()->GetArea().h, 500 - 30);
    dialog.Close();
    dialog.Show();
    // Closing and showing again must not move the rows a second time.
    EXPECT_EQ(Part("DialogOptions", "opt_ok")->GetArea().y, 440 - 30) << "moved once only";

    const bool before = Check("chk_cursor")->IsChecked();
    Click(Part("DialogOptions", "chk_cursor_label"));
    EXPECT_EQ(Check("chk_cursor")->IsChecked(), !before);
    // A right-button click on the label leaves the box as it is.
    vorn::GUI::MouseEventArgs right(Part("DialogOptions", "chk_cursor_label"));
    right.button = vorn::GUI::MOUSE_RIGHT;
    Part("DialogOptions", "chk_cursor_label")->LaunchEvent("Click", right);
    EXPECT_EQ(Check("chk_cursor")->IsChecked(), !before) << "only the left button";
    Click(Part("DialogOptions", "chk_cursor_label"));
    EXPECT_EQ(Check("chk_cursor")->IsChecked(), before);
}

// The wide row shows only where a full-screen mode is wider than the game's
// 4:3: a 5:4 screen has a mode of its own aspect, but filling it fills nothing.
// Nor where the screen has no mode of the game's size: there the wide mode is
// the only full screen.
TEST_F(DialogOptionsTest, TheWideRowShowsOnlyOnAScreenWiderThanTheGame)
{
    struct Case
    {
        const char* what;
        uint32_t w, h;
        bool gameSizeMode;
        bool shown;
    };
    // The rows are 5:4 and 4:3, which are not wider than the game. Then 16:9 and 16:10, which are
    // wider. Last, 16:10 with no 1024 × 768 mode, where the wide mode is the only full screen and
    // the row stays hidden.
    const Case cases[] = {
        {"5:4", 1280, 1024, true, false},
        {"4:3", 1024, 768, true, false},
        {"16:9", 1920, 1080, true, true},
        {"16:10", 1280, 800, true, true},
        {"16:10 alone", 1280, 800, false, false},
    };
    for (const Case& c : cases)
    {
        ui.reset();
        server.reset();
        SetDesktop(c.w, c.h);
        // The game-size mode 1024 × 768 is listed next to the desktop mode unless the case drops
        // it.
        machine->modes = {Mode(1024, 768), Mode(c.w, c.h)};
        if (!c.gameSizeMode)
            machine->modes = {Mode(c.w, c.h)};
        Make();
        ui = std::make_unique<qe::CDialogManager>();
        tracing = false;
        CDialogOptions& dialog = Open({{"WideScreen", "1"}});
        dialog.Show();
        // The static check must agree with the row's visibility and with the OK button's height:
        // 440 when the row is shown, 410 when it is hidden.
        EXPECT_EQ(CDialogOptions::OffersWideScreen(server.get()), c.shown) << c.what;
        EXPECT_EQ(Check("chk_wide")->IsVisible(true), c.shown) << c.what;
        EXPECT_EQ(Part("DialogOptions", "opt_ok")->GetArea().y, c.shown ? 440 : 440 - 30) << c.what;
        dialog.Close();
    }
    // With no server there is nothing to offer.
    EXPECT_FALSE(CDialogOptions::OffersWideScreen(nullptr));
}

// Where the screen has only a wide mode the wide box is left out, so options
// written elsewhere with it unticked must not keep the game out of full screen:
// at the start or from the full-screen box.
TEST_F(DialogOptionsTest, OnlyAWideModeReachesFullScreenWhateverTheHiddenWideBoxSaid)
{
    for (const bool startFull : {true, false})
    {
        ui.reset();
        server.reset();
        SetDesktop(1280, 800);
        machine->modes = {Mode(1280, 800)};
        // The first argument of Make sets whether the game starts in full screen, as the next
        // expectation checks.
        Make(startFull, false);
        EXPECT_EQ(server->IsFullscreen(), startFull) << "started full " << startFull;
        ui = std::make_unique<qe::CDialogManager>();
        tracing = false;
        // The profile carries WideScreen "0" even though the wide box cannot be seen on this
        // screen.
        CDialogOptions& dialog = Open({{"WideScreen", "0"}, {"FullScreen", startFull ? "1" : "0"}});
        dialog.Show();
        ASSERT_FALSE(Check("chk_wide")->IsVisible(true));
        Check("chk_fullscreen")->SetChecked(true);
        Click(Part("DialogOptions", "opt_ok"));
        EXPECT_TRUE(server->IsFullscreen()) << "started full " << startFull;
        EXPECT_EQ(Stored("FullScreen"), "1") << "started full " << startFull;
    }
}

TEST_F(DialogOptionsTest, OkSetsVSyncAndTheSystemCursorFromTheBoxes)
{
    CDialogOptions& dialog = Open({{"VSync", "0"}, {"CustomCursors", "1"}});
    dialog.Show();
    EXPECT_FALSE(Check("chk_vsync")->IsChecked());
    EXPECT_TRUE(Check("chk_cursor")->IsChecked());
    Check("chk_vsync")->SetChecked(true);
    Check("chk_cursor")->SetChecked(false);
    Click(Part("DialogOptions", "opt_ok"));
    // OK applies VSync to the server at once, besides storing it in the profile.
    EXPECT_TRUE(server->GetVSync());
    EXPECT_EQ(Stored("VSync"), "1");
    EXPECT_EQ(Stored("CustomCursors"), "0");
    // Cancel leaves the boxes' changes out of the profile.
    dialog.Show();
    Check("chk_vsync")->SetChecked(false);
    Click(Part("DialogOptions", "opt_cancel"));
    EXPECT_EQ(Stored("VSync"), "1");
    dialog.Show();
    EXPECT_TRUE(Check("chk_vsync")->IsChecked()) << "the next show reloads the boxes";
}

TEST_F(DialogOptionsTest, AFailingWriteOnOkKeepsTheOldFileByteForByte)
{
    CDialogOptions& dialog = Open({{"MusicVolume", "0.25"}});
    // The file's exact bytes are kept so the failed save can be compared with them byte for byte.
    const std::string before = ReadBytes(ProfileFile("Anna"));
    ASSERT_FALSE(before.empty());
    // The temporary file cannot be made: a folder stands in its place.
    std::filesystem::create_directories(folder.Path() / "Anna" / "Anna.profile.tmp~" / "x");
    dialog.Show();
    Slider("sld_music")->SetPosition(1.0f);
    Click(Part("DialogOptions", "opt_ok"));
    EXPECT_EQ(ReadBytes(ProfileFile("Anna")), before);
    // The failed save is logged, and the profile stays marked as changed.
    EXPECT_TRUE(log.Contains("qe::CUserProfile::Save(). Error save profile"));
    EXPECT_TRUE(profiles.GetCurrentProfile().IsChanged()) << "kept for the next save";
    // Once the folder is gone the same save succeeds and writes the value that was kept in memory.
    std::filesystem::remove_all(folder.Path() / "Anna" / "Anna.profile.tmp~");
    profiles.SaveCurrentProfile();
    EXPECT_EQ(OnDisk("Anna", "MusicVolume"), "1");
}

TEST_F(DialogOptionsTest, SavesTheMultiplierAndItsStackAndRejectsDamagedSections)
{
    CDialogOptions& dialog = Open({{"AmbientVolume", "0.5"}});
    // After these two calls the multiplier is 0.25 and the stack holds 0.5 and then 1.0, newest
    // first.
    dialog.ChangeAmbientVolMult(0.5);
    dialog.ChangeAmbientVolMult(0.25);
    dialog.Show();
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    dialog.Serialize(unit, 0);
    unit.Finish();
    // Reset and Close change both the multiplier and the shown state, so the read-back has to
    // restore both of them.
    dialog.ResetAmbientVol();
    dialog.Close();
    // The same Serialize call reads after the rewind. Its direction follows the unit, not the
    // call.
    unit.Rewind();
    dialog.Serialize(unit, 0);
    unit.Finish();
    EXPECT_FLOAT_EQ(dialog.GetAmbientMultiplier(), 0.25f);
    EXPECT_EQ(dialog.GetMultiplierStack(), (std::deque<float>{0.5f, 1.0f}));
    EXPECT_TRUE(dialog.IsShown()) << "the base part is read";
    // A restored game closes an open options screen, but the restored multiplier stays in force:
    // 0.5 × 0.25 = 0.125.
    dialog.OnGameRestored();
    EXPECT_FALSE(dialog.IsShown()) << "an open options screen closes after a restore";
    EXPECT_FLOAT_EQ(GroupVolume("~Ambients~"), 0.5f * 0.25f);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        float multiplier;
        uint32_t count;
        std::vector<float> entries;
    };
    // Each section is rejected: a multiplier outside 0 to 1 or not finite, a stack entry that is
    // not a number or is above one, or a count larger than what follows in the section. The count
    // is 3 with one entry in one case and 0x7FFFFFFF with none in another.
    const Case cases[] = {
        {"a multiplier above one", 2.0f, 0, {}},
        {"a negative multiplier", -0.5f, 0, {}},
        {"a multiplier not a number", nan, 0, {}},
        {"an infinite multiplier", std::numeric_limits<float>::infinity(), 0, {}},
        {"more entries than bytes", 1.0f, 3, {0.5f}},
        {"a huge count", 1.0f, 0x7FFFFFFFu, {}},
        {"an entry not a number", 1.0f, 1, {nan}},
        {"an entry above one", 1.0f, 2, {0.5f, 1.5f}},
    };
    for (const Case& c : cases)
    {
        dialog.ResetAmbientVol();
        // The state before each read is known: multiplier 0.75 with one stacked entry.
        dialog.ChangeAmbientVolMult(0.75);
        aSerializeUnit damaged(aSerializeUnit::ModeWrite);
        // The base part is written as a valid dialog section, so only the options' own fields are
        // damaged.
        qe::SerializeDialogBase(damaged, dialog);
        float multiplier = c.multiplier;
        vorn::aSerialize::SerializeFloat(damaged, multiplier);
        uint32_t count = c.count;
        damaged.SerializeSize(count);
        for (float entry : c.entries)
            vorn::aSerialize::SerializeFloat(damaged, entry);
        damaged.Finish();
        damaged.Rewind();
        EXPECT_THROW(
            {
                dialog.Serialize(damaged, 0);
                damaged.Finish();
            },
            vorn::aSerialize::aSerializeException)
            << c.what;
        // A rejected section leaves the multiplier and the stack as they were, so nothing read
        // before the failure is taken.
        EXPECT_FLOAT_EQ(dialog.GetAmbientMultiplier(), 0.75f) << c.what << ": nothing taken";
        EXPECT_EQ(dialog.GetMultiplierStack().size(), 1u) << c.what;
    }
}

TEST_F(DialogOptionsTest, AWindowLackingWidgetsIsLoggedOnceAndStillWorks)
{
    // In this window sld_music is a checkbox and opt_ok is the only other widget, so most widgets
    // are missing and one has the wrong class.
    const char* const gui = "window DialogOptions\n{\n  AreaRect 0 0 300 300\n"
                            "  checkbox sld_music\n  {\n    AreaRect 0 0 20 20\n  }\n"
                            "  stylebutton opt_ok\n  {\n    AreaRect 0 100 50 20\n  }\n}\n";
    StoreProfile("Anna", {{"MusicVolume", "0.25"}});
    ASSERT_TRUE(profiles.SelectProfile("Anna", true));
    // The log is cleared so that only the lines written by this Init are counted.
    log.Clear();
    CDialogOptions& dialog = LoadOptions(gui);
    int lines = 0;
    for (const std::wstring& line : log.Lines())
        lines += line.find(L"CDialogOptions::Init(). Dialog \"DialogOptions\" lacks ") == 0 ? 1 : 0;
    EXPECT_EQ(lines, 1);
    EXPECT_TRUE(log.Contains("sld_music (another class)"));
    dialog.Show();
    // With those widgets missing, Update, OK and the full-screen calls still run. OK closes the
    // dialog and the music volume on disk stays 0.25.
    dialog.Update(0.1f);
    Click(Part("DialogOptions", "opt_ok"));
    EXPECT_FALSE(dialog.IsShown());
    EXPECT_EQ(OnDisk("Anna", "MusicVolume"), "0.25");
    dialog.LoadFullScreenCheck();
    dialog.UpdateFullScreenCheck();
}

} // namespace
} // namespace game::test
