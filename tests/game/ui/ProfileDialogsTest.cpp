/*
 * Drives the profile list, new-profile and delete-profile dialogs against a real profile manager
 * over a temporary folder. ProfileListTest::Start stores the profiles, writes the last player's
 * name, restarts the manager, loads the options and profile GUI, and then fetches the three
 * dialogs. Every test starts with it, some after storing extra profiles of their own. Tests act
 * through entered text, clicks, and mouse events launched straight at rows. They check the list's
 * rows and selection, the manager's current profile and state, the files in the folder, and
 * DialogOk's caption.
 */
#include "game/ui/CDialogProfileDel.h"
#include "game/ui/CDialogProfileNew.h"
#include "game/ui/CDialogProfiles.h"

#include "engine/core/fs/Utf.h"
#include "engine/graphics/aFont.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/StaticText.h"
#include "game/ui/CDialogOptions.h"
#include "game/ui/CGameMode.h"
#include "quest/script/CLuaScript.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/game/ui/ProfileDialogsFixture.h"
#include "tests/quest/script/ScriptFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace game::test
{
namespace
{

// Names no profile may take: the folder above, a separator, a drive colon, one too long.
const std::wstring kRefusedNames[] = {L"..", L"a/b", L"c:x", std::wstring(300, L'n')};

// Adds to the fixture the three profile dialogs, looked up after Start loads them, and helpers
// that read rows, captions and the folder.
class ProfileListTest : public ProfileDialogsTest
{
protected:
    // Stores the profiles, starts the profile manager over them and loads the dialogs.
    void Start(const std::vector<std::string>& names, const std::string& last = std::string())
    {
        // The manager is started before storing and again after, so the second start sees the
        // stored profiles and the last player's name.
        InitProfiles();
        for (const std::string& name : names)
            StoreProfile(name);
        // With no last name, no current_profile.txt is written, which leaves the manager in
        // PMS_NoneChosen when profiles exist.
        if (!last.empty())
            folder.Write("current_profile.txt", last + "\r\n");
        InitProfiles();
        // kOptionsGui comes along for DialogOk, which shows the dialogs' messages.
        Load(std::string(kOptionsGui) + profilesGui, "profiles.gui");
        list = dynamic_cast<CDialogProfiles*>(ui->GetDialog("DialogProfiles"));
        created = dynamic_cast<CDialogProfileNew*>(ui->GetDialog("DialogProfileNew"));
        deleted = dynamic_cast<CDialogProfileDel*>(ui->GetDialog("DialogProfileDel"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(created, nullptr);
        ASSERT_NE(deleted, nullptr);
        // These two captions are given after loading; tests compare DialogOk's caption with "bad
        // new".
        resources.AddResource("bad_newprofile", "_Common", std::make_shared<vorn::aStringResource>(L"bad new"));
        resources.AddResource("bad_currentprofile", "_Common",
                              std::make_shared<vorn::aStringResource>(L"bad current"));
    }

    std::wstring Caption() { return Part("DialogOk", "Caption")->GetText(); }
    bool Enabled(const char* dialog, const char* name) { return Part(dialog, name)->IsEnabled(false); }
    // Row texts are converted to UTF-8 so they compare with the names given to Start.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < list->GetRowCount(); ++i)
            out.push_back(vorn::Utf16ToUtf8(list->GetRow(i)->GetText()));
        return out;
    }
    std::string Current() { return profiles.GetCurrentProfile().GetName(); }
    // Every name in the profiles folder, dot names too, sorted.
    std::vector<std::string> OnDisk() const
    {
        std::vector<std::string> out;
        // directory_iterator yields no set order, hence the sort. An empty result means the folder
        // holds nothing at all, not even current_profile.txt.
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            out.push_back(entry.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Types into the new-profile dialog and presses OK.
    void CreateNamed(const std::wstring& text)
    {
        // The text is set directly, so the edit box's typing filter never sees it; a name with a
        // separator reaches the OK handler unfiltered.
        created->SetEnteredText(text);
        Click(Part("DialogProfileNew", "dlg_new_prof_ok"));
    }
    // The left button down on a row, and a double click on one.
    void Press(size_t row)
    {
        // Only a left-button MouseDown counts as a choice; a buttonless one is ignored, as
        // TheCurrentProfileIsSelectedAndHighlighted checks.
        vorn::GUI::MouseEventArgs down(list->GetRow(row));
        down.button = vorn::GUI::MOUSE_LEFT;
        list->GetRow(row)->LaunchEvent("MouseDown", down);
    }
    void DoubleClick(size_t row)
    {
        vorn::GUI::MouseEventArgs dbl(list->GetRow(row));
        list->GetRow(row)->LaunchEvent("DoubleClick", dbl);
    }
    // A title window showing the current player's name after prefix.
    void LoadTitle(const wchar_t* prefix)
    {
        // The prefix resource is added after the window is loaded. The title's text is checked
        // only after the list closes, and reads as the prefix followed by the current name.
        Load("window Title\n{\n  AreaRect 0 0 1024 768\n  statictext ProfileName\n  {\n    AreaRect 10 10 300 30\n"
             "  }\n}\n",
             "title.gui");
        resources.AddResource("profile_name_prefix", "Title", std::make_shared<vorn::aStringResource>(prefix));
    }
    // The profiles folder emptied, as at a first start.
    void EmptyFolder()
    {
        // Removing and recreating leaves the folder present but empty, so the next InitProfiles
        // finds PMS_NoProfiles.
        std::filesystem::remove_all(folder.Path());
        std::filesystem::create_directories(folder.Path());
    }

    // A copy of kProfilesGui that a test may edit before Start loads it, as the ellipsis test does
    // to give two windows a font.
    std::string profilesGui = kProfilesGui;
    CDialogProfiles* list = nullptr;
    CDialogProfileNew* created = nullptr;
    CDialogProfileDel* deleted = nullptr;
};

// Names are compared trimmed and case-folded. "anna ", "ANNA\t" and " anna" all match Anna, and
// "ärwin" matches the stored Ärwin, but "arwin" without the umlaut is a different name.
TEST_F(ProfileListTest, TheNewNameIsCheckedAgainstTheListedNamesWithoutRegardToCase)
{
    Start({"Anna", "\xC3\x84rwin"}, "Anna");
    created->Show();
    struct Case
    {
        const wchar_t* typed;
        bool ok;
        bool taken;
    };
    resources.AddResource("profile_name_empty", "_Common", std::make_shared<vorn::aStringResource>(L"type"));
    // Read before any typing, this is the text the message shows for a taken name; each taken case
    // is checked against it.
    const std::wstring takenText = Part("DialogProfileNew", "profile_exist_msg")->GetText();
    // An empty name leaves OK pressable: the press, not the empty box, says to type one.
    const Case cases[] = {
        {L"anna ", false, true},  {L"Anna2", true, false},    {L"   ", true, false}, {L"", true, false},
        {L"ANNA\t", false, true}, {L" anna", false, true},    {L"\u00E4rwin", false, true},
        {L"arwin", true, false},  {L"Zo\u00EB", true, false},
    };
    vorn::GUI::Widget* const message = Part("DialogProfileNew", "profile_exist_msg");
    // Each case sets the text and reads at once whether OK is enabled and whether the taken
    // message is shown, both by the dialog's flag and by the widget's visibility.
    for (const Case& c : cases)
    {
        created->SetEnteredText(c.typed);
        EXPECT_EQ(created->IsOkEnabled(), c.ok) << vorn::Utf16ToUtf8(c.typed);
        EXPECT_EQ(created->IsExistMessageShown(), c.taken) << vorn::Utf16ToUtf8(c.typed);
        EXPECT_EQ(message->IsVisible(true), c.taken) << vorn::Utf16ToUtf8(c.typed);
        if (c.taken)
        {
            EXPECT_EQ(message->GetText(), takenText) << vorn::Utf16ToUtf8(c.typed);
        }
    }
    // OK on a blank name keeps the dialog open and only then says to type one.
    for (const wchar_t* const blank : {L"", L"  "})
    {
        created->Show();
        created->SetEnteredText(blank);
        EXPECT_FALSE(message->IsVisible(true)) << "scolded before OK";
        // User action 1 stands for pressing OK. For a blank name it leaves the dialog open, shows
        // "type", and the action does not stay 1.
        created->SetUserAction(1);
        EXPECT_TRUE(created->IsShown());
        EXPECT_TRUE(message->IsVisible(true));
        EXPECT_EQ(message->GetText(), L"type");
        EXPECT_NE(created->GetUserAction(), 1);
    }
    // A name typed after it takes the message away.
    created->SetEnteredText(L"Bo");
    EXPECT_FALSE(message->IsVisible(true));
    // Blanks before a name are no part of it: " Bo" would be listed as a second Bo.
    created->SetEnteredText(L" \tBo ");
    // The leading space and tab and the trailing space are dropped: GetEnteredName returns "Bo" as
    // UTF-8.
    EXPECT_EQ(created->GetEnteredName(), "Bo");
    // With the settings' count at zero, anna is no longer taken, although Anna's profile is still
    // stored.
    settings.ProfilesCount = 0;
    created->SetEnteredText(L"anna");
    EXPECT_TRUE(created->IsOkEnabled()) << "only the listed names count";
}

// A separator or drive colon is refused as typed; a name that still holds one
// (pasted or set), or two dots, or a leading dot, says so at once in words.
TEST_F(ProfileListTest, ANameNoProfileMayTakeIsRefusedAsTypedAndExplained)
{
    Start({"Anna"}, "Anna");
    resources.AddResource("profile_name_bad", "_Common", std::make_shared<vorn::aStringResource>(L"bad chars"));
    created->Show();
    auto* const edit = dynamic_cast<vorn::GUI::Editbox*>(Part("DialogProfileNew", "profile_edit_name"));
    ASSERT_NE(edit, nullptr);
    created->SetEnteredText(L"");
    // Typed characters pass a filter that drops the slash, backslash and colon, so "a/b\c:d"
    // arrives as "abcd".
    edit->OnTypedText(L"a/b\\c:d");
    EXPECT_EQ(created->GetEnteredText(), L"abcd");

    vorn::GUI::Widget* const message = Part("DialogProfileNew", "profile_exist_msg");
    struct Case
    {
        const wchar_t* text;
        bool told;
    };
    // Set text skips that filter, so these names reach the check whole. "a..b" and ".anna" are
    // told as bad, while a single inner dot and a non-ASCII letter pass.
    for (const Case& c : {Case{L"a/b", true}, Case{L"c:x", true}, Case{L"x\\y", true}, Case{L"a..b", true},
                          Case{L".anna", true}, Case{L"a.b", false}, Case{L"J\u00F6rg", false}, Case{L"anna", false}})
    {
        created->SetEnteredText(c.text);
        // anna shows the message too, because it is taken, but with the taken text rather than
        // "bad chars".
        EXPECT_EQ(message->IsVisible(true), c.told || std::wstring(c.text) == L"anna") << vorn::Utf16ToUtf8(c.text);
        EXPECT_EQ(message->GetText() == L"bad chars", c.told) << vorn::Utf16ToUtf8(c.text);
    }
}

// A letter the full name box cannot take is not lost unseen: the dialog says
// the name is as long as it can be, until the name changes.
TEST_F(ProfileListTest, AFullNameBoxSaysSoUntilTheNameChanges)
{
    Start({"Anna"}, "Anna");
    resources.AddResource("profile_name_full", "_Common", std::make_shared<vorn::aStringResource>(L"full"));
    created->Show();
    auto* const edit = dynamic_cast<vorn::GUI::Editbox*>(Part("DialogProfileNew", "profile_edit_name"));
    ASSERT_NE(edit, nullptr);
    // MaxLength 4 is set inside a Begin/EndFillProperties pair.
    edit->BeginFillProperties();
    edit->Set("MaxLength", "4");
    edit->EndFillProperties();
    created->SetEnteredText(L"");
    vorn::GUI::Widget* const message = Part("DialogProfileNew", "profile_exist_msg");
    // Three letters fit in four, so nothing is said yet.
    edit->OnTypedText(L"Bob");
    EXPECT_FALSE(message->IsVisible(true));
    // Of "by" only the b fits. "Bobb" holds four letters and the y is dropped, so the full message
    // shows while OK stays enabled.
    edit->OnTypedText(L"by");
    EXPECT_EQ(created->GetEnteredText(), L"Bobb");
    EXPECT_TRUE(message->IsVisible(true)) << "the y was dropped unseen";
    EXPECT_EQ(message->GetText(), L"full");
    EXPECT_TRUE(created->IsOkEnabled());
    edit->SetCaretPos(4);
    // Deleting one letter from the end leaves three, and the message goes away with the change.
    edit->DeleteBack(0);
    EXPECT_FALSE(message->IsVisible(true));
}

TEST_F(ProfileListTest, TheListHoldsAtMostTheSettingsCountAndOffersNewOnlyBelowIt)
{
    std::vector<std::string> names;
    // Eleven profiles, P0 to P10, one more than the ten rows the list shows with the default
    // settings.
    for (int i = 0; i < 11; ++i)
        names.push_back("P" + std::to_string(i));
    Start(names, "P3");
    list->Show();
    // With ten rows the list is at its count, so New is disabled.
    EXPECT_EQ(list->GetRowCount(), 10u);
    EXPECT_FALSE(Enabled("DialogProfiles", "new_profile"));
    ASSERT_EQ(list->GetNames().size(), 10u);
    for (size_t i = 0; i < list->GetRowCount(); ++i)
    {
        const vorn::GUI::Widget* const row = list->GetRow(i);
        // Each row is a copy of the template, named after it with its index, placed at 30 times
        // the index, tagged with the index and made visible inside ProfilesView; row 3, for
        // example, lies at y 90.
        EXPECT_EQ(row->GetName(), "ProfileCopyTemplate_" + std::to_string(i));
        EXPECT_EQ(vorn::Utf16ToUtf8(row->GetText()), list->GetNames()[i]);
        EXPECT_EQ(row->GetArea().y, static_cast<int>(30 * i)) << "the template's Tag is the row step";
        EXPECT_EQ(row->GetTag(), static_cast<int>(i));
        EXPECT_TRUE(row->IsVisible(true));
        EXPECT_EQ(row->GetParent(), Part("DialogProfiles", "ProfilesView"));
    }
    // Raising the count to 12 and reopening rebuilds the rows: all eleven show, and New is enabled
    // because 11 is below 12.
    settings.ProfilesCount = 12;
    list->Close();
    list->Show();
    EXPECT_EQ(list->GetRowCount(), 11u);
    EXPECT_TRUE(Enabled("DialogProfiles", "new_profile"));
}

TEST_F(ProfileListTest, TheCurrentProfileIsSelectedAndHighlighted)
{
    // Rows come sorted, so Bob, the last player, is row 1 and drawn in kSelectedColor, while the
    // other rows keep the template's colour.
    Start({"Anna", "Bob", "Zo\xC3\xAB"}, "Bob");
    list->Show();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna", "Bob", "Zo\xC3\xAB"}));
    ASSERT_EQ(list->GetSelected(), 1);
    const auto color = [this](size_t i) {
        return dynamic_cast<vorn::GUI::StaticText*>(list->GetRow(i))->GetTextNormalColor();
    };
    EXPECT_EQ(color(1), CDialogProfiles::kSelectedColor);
    EXPECT_EQ(color(0), 0xFF102030u);
    EXPECT_TRUE(Enabled("DialogProfiles", "del_profile"));
    EXPECT_TRUE(Enabled("DialogProfiles", "close"));
    // A left press on row 2 moves both the selection and the highlight, and row 1 gets its
    // template colour back.
    Press(2);
    EXPECT_EQ(list->GetSelected(), 2);
    EXPECT_EQ(color(2), CDialogProfiles::kSelectedColor);
    EXPECT_EQ(color(1), 0xFF102030u);
    // A window rising over the pointer resting on a row tells it with a buttonless MouseDown: no choice.
    vorn::GUI::MouseEventArgs notice(list->GetRow(0));
    notice.button = vorn::GUI::MOUSE_NONE;
    list->GetRow(0)->LaunchEvent("MouseDown", notice);
    EXPECT_EQ(list->GetSelected(), 2);
    EXPECT_EQ(color(0), 0xFF102030u);
}

TEST_F(ProfileListTest, ChoosingAnotherRowSelectsItsProfileAndAppliesItsOptions)
{
    // Bob is stored with a music volume before Start, whose own InitProfiles then lists him beside
    // Anna.
    InitProfiles();
    StoreProfile("Bob", {{"MusicVolume", "0.75"}});
    Start({"Anna"}, "Anna");
    list->Show();
    ASSERT_EQ(list->GetNames(), (std::vector<std::string>{"Anna", "Bob"}));
    // Double-clicking Bob makes him current, closes the list, applies his stored music volume to
    // the ~Music~ group, and writes his name at the start of current_profile.txt.
    DoubleClick(1);
    EXPECT_EQ(Current(), "Bob");
    EXPECT_FALSE(list->IsShown());
    EXPECT_FLOAT_EQ(GroupVolume("~Music~"), 0.75f) << "the profile's options are applied";
    EXPECT_EQ(ReadBytes(folder.Path() / "current_profile.txt").rfind("Bob", 0), 0u);
}

TEST_F(ProfileListTest, ClosingTheListRefreshesTheNameOnTheTitleEvenUnshown)
{
    Start({"Anna", "Zo\xC3\xAB"}, "Anna");
    LoadTitle(L"Player: ");
    ASSERT_NE(ui->GetDialog("Title"), nullptr);
    list->Show();
    // The title was loaded but never shown, yet its name line follows the choice.
    DoubleClick(1);
    EXPECT_EQ(Part("Title", "ProfileName")->GetText(), L"Player: Zo\u00EB");
    // A first start closes the list it never showed, and still refreshes.
    EmptyFolder();
    InitProfiles();
    ASSERT_EQ(profiles.GetState(), qe::PMS_NoProfiles);
    // With no profiles, CheckDefaultProfile opens the new-profile dialog. OK on Anna then closes
    // the list as well, and the title greets Anna.
    list->CheckDefaultProfile();
    CreateNamed(L"Anna");
    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(Part("Title", "ProfileName")->GetText(), L"Player: Anna");
}

// A name wider than the row or line that shows it (an older game's box took it,
// or a script made it) is shown as its first letters and an ellipsis within
// that width, in the list, the delete prompt and the title's greeting; a name
// that fits is shown whole.
TEST_F(ProfileListTest, ANameTooWideForItsLineIsShownCutWithAnEllipsisWithinIt)
{
    // A fixture font and its white 32 by 16 image are written and loaded at once, so widgets given
    // Font fix can measure text.
    fs.dir.Write("res/fix.font", vorn::test::kFixtureFont);
    fs.dir.Write("res/fix.png", vorn::test::MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFFFFFFFFu)));
    ASSERT_TRUE(resources.AddOneResourceToTask<vorn::aFont>(vorn::test::TestFileSystem::Path(L"res"), "fix.font", "",
                                                            nullptr, nullptr, true, true));
    resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    // Font fix is inserted right after each window's opening brace, before Start loads
    // profilesGui.
    for (const char* window : {"window DialogProfiles\n{\n", "window DialogProfileDel\n{\n"})
        profilesGui.insert(profilesGui.find(window) + std::string(window).size(), "  Font fix\n");
    // Forty A's, made current. The name sorts before "AB" because its second letter A precedes B,
    // so it is row 0 as well as the delete prompt's name and the title's greeting.
    const std::string longName(40, 'A');
    Start({longName, "AB"}, longName);
    Load("window Title\n{\n  AreaRect 0 0 1024 768\n  Font fix\n  statictext ProfileName\n  {\n"
         "    AreaRect 10 10 300 30\n  }\n}\n",
         "title.gui");
    resources.AddResource("profile_name_prefix", "Title", std::make_shared<vorn::aStringResource>(L"A "));
    ui->GetDialog("Title")->Show();
    list->Show();
    // Fills the delete prompt's name line without the delete button being pressed.
    deleted->SetProfileName(longName);

    const std::wstring ellipsis(1, wchar_t(0x2026));
    const struct
    {
        vorn::GUI::Widget* widget;
        std::wstring whole;
    } shown[] = {
        {list->GetRow(0), std::wstring(longName.begin(), longName.end())},
        {Part("DialogProfileDel", "profile_del_name"), std::wstring(longName.begin(), longName.end())},
        {Part("Title", "ProfileName"), L"A " + std::wstring(longName.begin(), longName.end())},
    };
    for (const auto& row : shown)
    {
        ASSERT_NE(row.widget, nullptr);
        const vorn::aFont* const font = row.widget->GetFont(false);
        ASSERT_NE(font, nullptr);
        const std::wstring text = row.widget->GetText();
        SCOPED_TRACE(vorn::Utf16ToUtf8(text));
        const float room = static_cast<float>(row.widget->GetArea().w);
        // Each case must really overflow; otherwise the checks below would pass on an uncut name.
        ASSERT_GT(font->GetTextSize(row.whole).x, room) << "the name must be too wide for the case";
        ASSERT_GE(text.size(), 2u);
        // The shown text must end in the ellipsis, keep the name's first letters, fit the width,
        // and be as long as possible: one more letter plus the ellipsis would not fit.
        EXPECT_EQ(text.back(), ellipsis[0]);
        const std::wstring kept = text.substr(0, text.size() - 1);
        EXPECT_EQ(row.whole.compare(0, kept.size(), kept), 0) << "the name's first letters";
        EXPECT_LE(font->GetTextSize(text).x, room);
        EXPECT_GT(font->GetTextSize(row.whole.substr(0, kept.size() + 1) + ellipsis).x, room)
            << "as many letters as fit";
    }
    // AB fits its row and is shown whole, with no ellipsis.
    EXPECT_EQ(list->GetRow(1)->GetText(), L"AB");
}

// The mode chosen in the game is written into its profile's file: a switch
// of profile reads the files, and the mode came back as it was before.
TEST_F(ProfileListTest, TheChosenGameModeOutlivesASwitchOfProfile)
{
    Start({"Anna", "Bob"}, "Anna");
    // Anna's file is saved holding mode 1 before the mode dialog opens.
    profiles.GetCurrentProfile().SetPropertyInt("GameMode", 1);
    ASSERT_TRUE(profiles.SaveCurrentProfile());
    Load("window GameMode\n{\n  AreaRect 200 100 600 400\n  stylebutton btn_gmode0\n  {\n    AreaRect 10 10 200 100\n"
         "  }\n  stylebutton btn_gmode1\n  {\n    AreaRect 300 10 200 100\n  }\n}\n",
         "mode.gui");
    auto* const mode = dynamic_cast<CGameMode*>(ui->GetDialog("GameMode"));
    ASSERT_NE(mode, nullptr);
    mode->SetUserTag("InGameMenu");
    mode->Show();
    // Choosing mode 0 and applying it must reach Anna's file, because the switch to Bob and back
    // reads that file again.
    mode->SelectMode(0);
    mode->ApplyGameMode();
    mode->Close();
    ASSERT_TRUE(profiles.SelectProfile("Bob", true));
    ASSERT_TRUE(profiles.SelectProfile("Anna", true));
    EXPECT_EQ(profiles.GetCurrentProfile().GetPropertyInt("GameMode"), 0);
    EXPECT_EQ(Current(), "Anna");
}

TEST_F(ProfileListTest, DoubleClickingTheCurrentRowClosesWithoutLoading)
{
    Start({"Anna", "Bob"}, "Anna");
    // Set only in memory; had the double-click reloaded Anna from her file, this value would be
    // lost.
    profiles.GetCurrentProfile().SetPropertyFloat("MusicVolume", 0.125f); // not on disk
    list->Show();
    DoubleClick(0);
    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(profiles.GetCurrentProfile().GetProperty("MusicVolume"), "0.125") << "not loaded again";
}

TEST_F(ProfileListTest, ChoosingTheDefaultNamesRowBeforeAnyProfileIsLoadedLoadsIt)
{
    // With no last player the manager is in PMS_NoneChosen, and nothing is loaded.
    Start({"Anna", "Player"});
    ASSERT_EQ(profiles.GetState(), qe::PMS_NoneChosen);
    ASSERT_FALSE(profiles.IsProfileSelected());
    list->Show();
    // Row 1, Player, is preselected because it matches the default name. Close then loads it and
    // writes its name into current_profile.txt.
    ASSERT_EQ(list->GetSelected(), 1) << "the default name matches a stored profile";
    Click(Part("DialogProfiles", "close"));
    EXPECT_FALSE(list->IsShown());
    EXPECT_TRUE(profiles.IsProfileSelected()) << "loaded, so that it is saved later";
    EXPECT_EQ(ReadBytes(folder.Path() / "current_profile.txt").rfind("Player", 0), 0u);
}

// A folder renamed by hand keeps its old file's name: offered, it could not be
// chosen, so the list leaves it out and the current player stays.
TEST_F(ProfileListTest, AFolderWithoutItsProfileFileIsNotOffered)
{
    Start({"Anna"}, "Anna");
    // A Bob folder without Bob.profile in it is left out of the rows, and Close keeps Anna
    // current.
    std::filesystem::create_directories(folder.Path() / "Bob");
    list->Show();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna"}));
    Click(Part("DialogProfiles", "close"));
    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(Current(), "Anna");
}

// A damaged file is the player's settings lost, not the player: chosen from the
// list or at the start, the profile comes back with its defaults, and the
// player is told once.
TEST_F(ProfileListTest, AProfileWhoseFileIsDamagedIsChosenAndThePlayerIsToldItsSettingsAreReset)
{
    resources.AddResource("profile_settings_reset", "_Common",
                          std::make_shared<vorn::aStringResource>(L"settings reset"));
    Start({"Anna", "Bob"}, "Anna");
    // Bob's file is made unreadable. Choosing him still makes him current, and DialogOk tells the
    // player the settings are reset.
    folder.Write("Bob/Bob.profile", "damaged");
    list->Show();
    Press(1);
    Click(Part("DialogProfiles", "close"));
    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(Current(), "Bob");
    EXPECT_TRUE(ui->GetDialog("DialogOk")->IsShown());
    EXPECT_EQ(Caption(), L"settings reset");
    ui->GetDialog("DialogOk")->Close();

    // The same at the next start, for the last player.
    folder.Write("Bob/Bob.profile", "");
    // An empty file counts as damaged too. Bob is still the last player, so the manager reports
    // PMS_LastLoaded.
    InitProfiles();
    ASSERT_EQ(profiles.GetState(), qe::PMS_LastLoaded);
    EXPECT_TRUE(list->CheckDefaultProfile());
    EXPECT_TRUE(list->IsShown());
    EXPECT_EQ(Current(), "Bob");
    EXPECT_TRUE(ui->GetDialog("DialogOk")->IsShown());
    EXPECT_EQ(Caption(), L"settings reset");
    ui->GetDialog("DialogOk")->Close();
    // The first start check showed the list with the reset message and answered true. Once the
    // list closes, a second check answers false, because the player has already been told.
    Click(Part("DialogProfiles", "close"));
    EXPECT_FALSE(list->IsShown());
    EXPECT_FALSE(list->CheckDefaultProfile()) << "told once";
}

TEST_F(ProfileListTest, DeletingTheSelectedProfileLeavesNoSelection)
{
    Start({"Anna", "Bob"}, "Anna");
    list->Show();
    Press(1);
    Click(Part("DialogProfiles", "del_profile"));
    EXPECT_TRUE(deleted->IsShown());
    EXPECT_EQ(Part("DialogProfileDel", "profile_del_name")->GetText(), L"Bob");
    // Cancel closes the prompt and leaves both rows.
    Click(Part("DialogProfileDel", "dlg_del_prof_cancel"));
    EXPECT_EQ(list->GetRowCount(), 2u) << "cancel deletes nothing";
    Click(Part("DialogProfiles", "del_profile"));
    Click(Part("DialogProfileDel", "dlg_del_prof_ok"));
    // OK removes Bob's whole folder. The list then has no selected row (-1), Delete is disabled
    // and Close stays enabled.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Bob"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna"}));
    EXPECT_EQ(list->GetSelected(), -1);
    EXPECT_FALSE(Enabled("DialogProfiles", "del_profile"));
    EXPECT_TRUE(Enabled("DialogProfiles", "close"));
}

// Deleting the current player leaves none: the title greets nobody, and Close
// with no row says to choose one first; once one is chosen Close takes it.
TEST_F(ProfileListTest, DeletingTheCurrentPlayerLeavesTheTitleAndCloseSayingSo)
{
    Start({"Anna", "Bob"}, "Anna");
    LoadTitle(L"Welcome, ");
    resources.AddResource("profile_choose_first", "_Common", std::make_shared<vorn::aStringResource>(L"choose"));
    ui->GetDialog("Title")->Show();
    ASSERT_EQ(Part("Title", "ProfileName")->GetText(), L"Welcome, Anna");
    list->Show();
    ASSERT_EQ(list->GetSelected(), 0);
    Click(Part("DialogProfiles", "del_profile"));
    // Anna, the current player, is deleted, so no profile is selected and the title's line goes
    // empty, without even the prefix.
    Click(Part("DialogProfileDel", "dlg_del_prof_ok"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Bob"}));
    EXPECT_FALSE(profiles.IsProfileSelected());
    EXPECT_EQ(Part("Title", "ProfileName")->GetText(), L"");
    // Close with no row keeps the list open and shows "choose". After a press on Bob's row, Close
    // makes him current and the title greets him.
    Click(Part("DialogProfiles", "close"));
    EXPECT_TRUE(list->IsShown());
    EXPECT_TRUE(ui->GetDialog("DialogOk")->IsShown());
    EXPECT_EQ(Caption(), L"choose");
    ui->GetDialog("DialogOk")->Close();
    Press(0);
    Click(Part("DialogProfiles", "close"));
    EXPECT_FALSE(list->IsShown());
    EXPECT_EQ(Current(), "Bob");
    EXPECT_EQ(Part("Title", "ProfileName")->GetText(), L"Welcome, Bob");
}

TEST_F(ProfileListTest, NewFromTheListCreatesWithoutSelectingAndRefusedNamesChangeNothing)
{
    Start({"Anna"}, "Anna");
    list->Show();
    Click(Part("DialogProfiles", "new_profile"));
    ASSERT_TRUE(created->IsShown());
    // Opened from the list, the dialog shares the delete dialog's x and keeps the y of 200 from
    // its AreaRect.
    EXPECT_EQ(created->GetWindow()->GetArea().x, deleted->GetWindow()->GetArea().x);
    EXPECT_EQ(created->GetWindow()->GetArea().y, 200);
    EXPECT_EQ(created->GetEnteredText(), L"");
    // The blanks around the name are dropped: the row and the folder are Zoë, the new row is
    // selected, and Anna stays current.
    CreateNamed(L" Zo\u00EB  ");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Anna", "Zo\xC3\xAB"})) << "made without the blanks around it";
    EXPECT_EQ(list->GetSelected(), 1) << "the new row is selected";
    EXPECT_EQ(Current(), "Anna") << "but not made current";
    EXPECT_TRUE(std::filesystem::exists(ProfileFile("Zo\xC3\xAB")));

    // Each refused name logs, closes the new-profile dialog and shows "bad new", leaving the two
    // stored profiles as they were.
    for (const std::wstring& bad : kRefusedNames)
    {
        log.Clear();
        Click(Part("DialogProfiles", "new_profile"));
        CreateNamed(bad);
        EXPECT_EQ(list->GetNames().size(), 2u) << vorn::Utf16ToUtf8(bad);
        EXPECT_TRUE(log.Contains("CDialogProfiles::OnDialogEvent(). Profile ")) << vorn::Utf16ToUtf8(bad);
        EXPECT_FALSE(created->IsShown());
        EXPECT_TRUE(ui->GetDialog("DialogOk")->IsShown()) << "the player is told, not only the log";
        EXPECT_EQ(Caption(), L"bad new");
        ui->GetDialog("DialogOk")->Close();
    }
    EXPECT_EQ(Current(), "Anna");
    std::vector<std::string> stored;
    profiles.GetProfileList(stored);
    EXPECT_EQ(stored.size(), 2u);
}

TEST_F(ProfileListTest, AFirstStartAsksAgainForARefusedNameAndWritesTheChosenOne)
{
    Start({});
    ASSERT_EQ(profiles.GetState(), qe::PMS_NoProfiles);
    EXPECT_TRUE(list->CheckDefaultProfile());
    ASSERT_TRUE(created->IsShown());
    // On a first start the dialog is placed at its window's Tag and offers the default name
    // Player.
    EXPECT_EQ(created->GetWindow()->GetArea().x, 312) << "placed at its window's Tag";
    EXPECT_EQ(created->GetEnteredText(), L"Player");
    // Refused at a first start, the dialog stays open with the typed text, the message opens over
    // it, and nothing is stored, so the player can correct the name.
    for (const std::wstring& bad : kRefusedNames)
    {
        CreateNamed(bad);
        EXPECT_TRUE(created->IsShown()) << vorn::Utf16ToUtf8(bad);
        EXPECT_EQ(created->GetEnteredText(), bad) << "the typed text stays";
        EXPECT_TRUE(ui->GetDialog("DialogOk")->IsShown());
        EXPECT_EQ(Caption(), L"bad new");
        EXPECT_EQ(Shown().back(), "DialogOk") << "the message is over the dialog";
        ui->GetDialog("DialogOk")->Close();
        std::vector<std::string> stored;
        profiles.GetProfileList(stored);
        EXPECT_TRUE(stored.empty());
    }
    // A good name closes the dialog, makes Anna current and saves her at once: her file exists,
    // the profile is unchanged, and current_profile.txt begins with her name.
    CreateNamed(L"Anna");
    EXPECT_FALSE(created->IsShown());
    EXPECT_EQ(Current(), "Anna");
    EXPECT_TRUE(profiles.IsProfileSelected());
    EXPECT_TRUE(std::filesystem::exists(ProfileFile("Anna")));
    EXPECT_FALSE(profiles.GetCurrentProfile().IsChanged()) << "written";
    EXPECT_EQ(ReadBytes(folder.Path() / "current_profile.txt").rfind("Anna", 0), 0u);
}

// What hears the first start's name dialog close before the list does (the
// game's script, which then opens the game mode's choice) hears OK only for a
// name that made a profile: a refused one leaves nothing behind the dialog.
TEST_F(ProfileListTest, AFirstStartsRefusedNameDoesNotCloseWithOk)
{
    // Listens to every dialog's closing and keeps the user action of each closing of the
    // new-profile dialog.
    struct Closings : vorn::Utils::aEventReceiver
    {
        int On(qe::CDialogBase* dialog, int32_t code, void*)
        {
            if (code == qe::DE_Closed && dialog->GetName() == "DialogProfileNew")
                actions.push_back(dialog->GetUserAction());
            return 0;
        }
        std::vector<int32_t> actions;
    } closings;
    qe::CDialogBase::Connect(&closings, &Closings::On);
    Start({});
    ASSERT_TRUE(list->CheckDefaultProfile());
    // a/b is refused and the dialog stays open with no profile made; the message is closed before
    // the next try.
    CreateNamed(L"a/b");
    EXPECT_TRUE(created->IsShown());
    std::vector<std::string> stored;
    profiles.GetProfileList(stored);
    EXPECT_TRUE(stored.empty()) << "no profile made";
    ui->GetDialog("DialogOk")->Close();
    CreateNamed(L"Anna");
    EXPECT_FALSE(created->IsShown());
    EXPECT_EQ(Current(), "Anna");
    // Exactly two closings are heard, and only the second, after Anna was made, carries the OK
    // action 1.
    EXPECT_EQ(closings.actions, (std::vector<int32_t>{0, 1}));
}

// Names the folder cannot hold as a profile: the manager's own files (in any
// letter case), hidden names, and names whose profile or save file would pass
// 255 bytes while it is written ("<name>_main.save.tmp~" is the longest).
const std::wstring kBreakingNames[] = {
    L"current_profile.txt", L"CURRENT_Profile.Txt", L"current_profile.txt.tmp~", L".anna", L".",
    std::wstring(241, L'n'), std::wstring(242, L'n'), std::wstring(243, L'n'), std::wstring(255, L'n'),
};

// Each breaking name keeps the dialog open with "bad new", selects nothing, leaves Player as the
// current name, and keeps the folder wholly empty.
TEST_F(ProfileListTest, AFirstStartRefusesNamesThatWouldBreakTheFolderAndLeavesItEmpty)
{
    Start({});
    ASSERT_EQ(profiles.GetState(), qe::PMS_NoProfiles);
    list->CheckDefaultProfile();
    for (const std::wstring& bad : kBreakingNames)
    {
        SCOPED_TRACE(vorn::Utf16ToUtf8(bad).substr(0, 30));
        CreateNamed(bad);
        EXPECT_TRUE(created->IsShown());
        EXPECT_TRUE(ui->GetDialog("DialogOk")->IsShown());
        EXPECT_EQ(Caption(), L"bad new");
        EXPECT_FALSE(profiles.IsProfileSelected());
        EXPECT_EQ(Current(), "Player");
        EXPECT_EQ(OnDisk(), std::vector<std::string>{}) << "nothing made stays";
        ui->GetDialog("DialogOk")->Close();
    }
    // The longest name that still leaves room for its save.
    const std::string longest(240, 'n');
    // 240 bytes plus the 15 of "_main.save.tmp~" make 255, the most a file name allows. 241 n's
    // would make 256, which is why kBreakingNames holds that length.
    CreateNamed(vorn::Utf8ToUtf16(longest));
    EXPECT_FALSE(created->IsShown());
    EXPECT_EQ(Current(), longest);
    EXPECT_TRUE(std::filesystem::exists(ProfileFile(longest)));
    EXPECT_EQ(ReadBytes(folder.Path() / "current_profile.txt").rfind(longest, 0), 0u);
    // The longest save file can actually be created inside the profile's folder.
    std::ofstream save(folder.Path() / longest / (longest + "_main.save.tmp~"));
    EXPECT_TRUE(save.is_open()) << "a save of the game fits";
}

TEST_F(ProfileListTest, NewFromTheListRefusesTheSameNamesButExistingOnesStillLoadAndSave)
{
    // A 241-letter name, one past the limit, stored directly so that it exists as a profile from
    // before the check.
    const std::string oldLong(241, 'o');
    InitProfiles();
    StoreProfile(oldLong);
    Start({"Anna"}, "Anna");
    // The folder as Start left it; no refused name may change it.
    const std::vector<std::string> before = OnDisk();
    list->Show();
    for (const std::wstring& bad : kBreakingNames)
    {
        SCOPED_TRACE(vorn::Utf16ToUtf8(bad).substr(0, 30));
        log.Clear();
        Click(Part("DialogProfiles", "new_profile"));
        CreateNamed(bad);
        EXPECT_TRUE(log.Contains("CDialogProfiles::OnDialogEvent(). Profile "));
        EXPECT_EQ(list->GetNames().size(), 2u);
        EXPECT_EQ(OnDisk(), before);
    }
    EXPECT_EQ(Current(), "Anna");
    // A profile made before the rule keeps working.
    const int32_t row = static_cast<int32_t>(std::find(list->GetNames().begin(), list->GetNames().end(), oldLong) -
                                             list->GetNames().begin());
    // The old name's row is found by searching and must be one of the two rows.
    ASSERT_LT(row, 2);
    DoubleClick(static_cast<size_t>(row));
    EXPECT_EQ(Current(), oldLong);
    // The over-long profile can still be chosen, changed and saved.
    EXPECT_TRUE(profiles.GetCurrentProfile().SetProperty("MusicVolume", "0.75"));
    EXPECT_TRUE(profiles.GetCurrentProfile().Save());
}

TEST_F(ProfileListTest, AnOldProfileWhoseNameBeginsWithADotIsListedChosenAndDeleted)
{
    InitProfiles();
    // .anna is stored directly and named as the last player, so the manager loads it and reports
    // PMS_LastLoaded.
    StoreProfile(".anna");
    Start({"Bob"}, ".anna");
    ASSERT_EQ(profiles.GetState(), qe::PMS_LastLoaded);
    list->Show();
    // The dot sorts before B, so .anna is row 0 and is selected as current.
    ASSERT_EQ(Rows(), (std::vector<std::string>{".anna", "Bob"}));
    EXPECT_EQ(list->GetSelected(), 0) << "the current profile's row";
    DoubleClick(1);
    ASSERT_EQ(Current(), "Bob");
    list->Show();
    // Switching to Bob and back to .anna writes .anna into current_profile.txt.
    DoubleClick(0);
    EXPECT_EQ(Current(), ".anna");
    EXPECT_EQ(ReadBytes(folder.Path() / "current_profile.txt").rfind(".anna", 0), 0u);
    list->Show();
    Press(0);
    Click(Part("DialogProfiles", "del_profile"));
    Click(Part("DialogProfileDel", "dlg_del_prof_ok"));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Bob"}));
    // Deleting the current .anna removes its folder, and no current_profile.txt is left behind
    // either: only Bob remains.
    EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Bob"}));
}

TEST_F(ProfileListTest, AChoiceThatCannotBeRememberedHoldsForThisRun)
{
    // A profile made before names were checked blocks the last-profile file, as
    // a read-only folder does: the player still gets the profile chosen.
    InitProfiles();
    // A profile folder called current_profile.txt occupies the path of the last-player file.
    StoreProfile("current_profile.txt");
    Start({"Anna"});
    ASSERT_EQ(profiles.GetState(), qe::PMS_NoneChosen);
    list->Show();
    ASSERT_EQ(Rows(), (std::vector<std::string>{"Anna", "current_profile.txt"}));
    // Anna is chosen and becomes current although her name cannot be remembered there, and no
    // message shows.
    DoubleClick(0);
    EXPECT_FALSE(list->IsShown());
    EXPECT_FALSE(ui->GetDialog("DialogOk")->IsShown());
    EXPECT_TRUE(profiles.IsProfileSelected());
    EXPECT_EQ(Current(), "Anna");
    // The blocking profile is left whole.
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / "current_profile.txt"));
    EXPECT_EQ(OnDisk(), (std::vector<std::string>{"Anna", "current_profile.txt"}));
}

TEST_F(ProfileListTest, CancellingTheFirstStartWritesTheDefaultProfile)
{
    Start({});
    list->CheckDefaultProfile();
    // Cancel on a first start still makes the default Player current, selected and stored.
    Click(Part("DialogProfileNew", "dlg_new_prof_cancel"));
    EXPECT_EQ(Current(), "Player");
    EXPECT_TRUE(profiles.IsProfileSelected());
    EXPECT_TRUE(std::filesystem::exists(ProfileFile("Player")));
}

TEST_F(ProfileListTest, TheStartUpStateDecidesWhatOpens)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        const char* last;
        qe::ProfileManagerState state;
        bool opened;
        bool listShown;
        bool message;
    };
    const Case cases[] = {
        {"the last profile loaded", {"Anna"}, "Anna", qe::PMS_LastLoaded, false, false, false},
        {"the last profile failed", {"Anna"}, "Gone", qe::PMS_LastFailed, true, true, true},
        {"profiles but none chosen", {"Anna"}, "", qe::PMS_NoneChosen, true, true, false},
    };
    for (const Case& c : cases)
    {
        // Each case gets a fresh dialog manager and an emptied folder before Start.
        ui = std::make_unique<qe::CDialogManager>();
        tracing = false;
        EmptyFolder();
        // A last name of "Gone", which has no stored profile, gives PMS_LastFailed; no last name
        // gives PMS_NoneChosen.
        Start(c.names, c.last);
        ASSERT_EQ(profiles.GetState(), c.state) << c.what;
        qe::CLuaScript script;
        script.Init();
        lua_State* const L = script.GetState();
        // The list dialog is pushed as the Lua global profiles, so the cases call its methods from
        // a script.
        qe::LuaPushObject(L, list);
        lua_setglobal(L, "profiles");
        const std::string opened = c.opened ? "true" : "false";
        // GetProfileManResult answers false only when the last profile loaded. CheckDefaultProfile
        // answers whether it opened anything: the list with a message for a failed last profile,
        // or the list alone when none was chosen.
        const qe::test::LuaCase lua[] = {
            {"return profiles:GetProfileManResult()", c.state == qe::PMS_LastLoaded ? "false" : "true"},
            {"return profiles:CheckDefaultProfile()", opened.c_str()},
        };
        qe::test::ExpectLuaCases(L, lua);
        EXPECT_EQ(list->IsShown(), c.listShown) << c.what;
        EXPECT_EQ(ui->GetDialog("DialogOk")->IsShown(), c.message) << c.what;
    }
}

TEST_F(ProfileListTest, WindowsLackingWidgetsAreLoggedOnceEach)
{
    InitProfiles();
    // Windows with every named part missing or of the wrong kind: the row template is a plain
    // widget and the name box a static text.
    const std::string gui = "window DialogProfiles\n{\n  AreaRect 0 0 100 100\n"
                            "  widget ProfilesView\n  {\n    widget ProfileCopyTemplate\n    {\n    }\n  }\n}\n"
                            "window DialogProfileNew\n{\n  AreaRect 0 0 100 100\n"
                            "  statictext profile_edit_name\n  {\n  }\n}\n"
                            "window DialogProfileDel\n{\n  AreaRect 0 0 100 100\n}\n";
    Load(gui, "bare.gui");
    // Each dialog's Init logs one line naming all of its missing or wrong parts.
    for (const char* start : {"CDialogProfiles::Init(). Dialog \"DialogProfiles\" lacks del_profile, close, "
                              "new_profile, a static text ProfileCopyTemplate.",
                              "CDialogProfileNew::Init(). Dialog \"DialogProfileNew\" lacks dlg_new_prof_ok, "
                              "dlg_new_prof_cancel, profile_edit_name (not an edit box), profile_exist_msg.",
                              "CDialogProfileDel::Init(). Dialog \"DialogProfileDel\" lacks dlg_del_prof_ok, "
                              "dlg_del_prof_cancel, profile_del_name."})
        EXPECT_TRUE(log.Contains(start)) << start;
    auto* const bare = dynamic_cast<CDialogProfiles*>(ui->GetDialog("DialogProfiles"));
    ASSERT_NE(bare, nullptr);
    // The bare list still takes Show, both user actions, Choose and the start check without
    // breaking, and the check answers true.
    bare->Show();
    bare->SetUserAction(1);
    bare->SetUserAction(2);
    bare->Choose();
    EXPECT_TRUE(bare->CheckDefaultProfile());
}

} // namespace
} // namespace game::test
