/*
 * Tests the title menu: gui:Title/settings.ini drives a moon gliding from its widget's place to a
 * destination and branches swaying by random periods and amplitudes, and the dialog also fades out
 * a visible loading screen, shows a profile label, records button actions, logs missing widgets,
 * draws its sprites, serializes and exposes a script class. The fixture points the "gui" assign at
 * a temporary folder, adds moon and twig pictures to the title's group and seeds the random source
 * with 7 so that the random choices repeat. LoadTitle writes the settings before the GUI is
 * loaded, because the title reads them during its Init, and each load uses a new file name and a
 * new dialog manager. Log lines are counted by substring with Count.
 */
#include "game/ui/CTitleScreen.h"

#include "engine/core/aRandom.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/gui/Widget.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/CProfileManager.h"
#include "tests/game/ui/DrawnSprites.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Radians per degree; branch angles are in radians and are divided by this to be compared in
// degrees.
constexpr float kDeg = 3.14159265358979f / 180.0f;

// The menu over a full-screen window: the moon's place at (100, 300), the
// overlay, the label and the five buttons; and a loading screen beside it.
const char* const kTitleGui = "window Title\n{\n  AreaRect 0 0 1024 768\n"
                              "  widget Sky\n  {\n    AreaRect 0 0 1024 400\n"
                              "    widget Moon\n    {\n      AreaRect 100 300 64 64\n    }\n  }\n"
                              "  widget Nakladka\n  {\n    AreaRect 0 0 1024 768\n  }\n"
                              "  statictext ProfileName\n  {\n    AreaRect 10 10 300 20\n  }\n"
                              "  stylebutton ts_play\n  {\n    AreaRect 400 400 200 30\n  }\n"
                              "  stylebutton ts_profiles\n  {\n    AreaRect 400 440 200 30\n  }\n"
                              "  stylebutton ts_exit\n  {\n    AreaRect 400 480 200 30\n  }\n"
                              "  stylebutton ts_options\n  {\n    AreaRect 400 520 200 30\n  }\n"
                              "  stylebutton ts_help\n  {\n    AreaRect 400 560 200 30\n  }\n}\n"
                              "window Loading\n{\n  AreaRect 0 0 1024 768\n}\n";

class TitleScreenTest : public qe::test::DialogTest
{
protected:
    TitleScreenTest()
    {
        vorn::test::RegisterClassesUpToGame();
        // Lets "gui:Title/settings.ini" resolve inside the test's temporary folder.
        fs.core.SetAssign(L"gui", vorn::aFileSystem::aPath((fs.dir.Path() / "gui").wstring()));
        AddPicture("moon", 64, 48);
        AddPicture("twig", 40, 20);
        // A fixed seed makes random periods and amplitudes the same on each run.
        vorn::SeedRandom(7);
    }

    void AddPicture(const std::string& name, uint16_t w, uint16_t h)
    {
        vorn::aImage picture;
        picture.Create(w, h);
        // The sprite has the picture's full size, which the draw test matches as 64 x 48 and 40 x
        // 20.
        resources.AddResource(name, CTitleScreen::kGroup,
                              std::make_shared<vorn::Sprite>(picture, vorn::Rect(0, 0, w, h)));
    }

    // The title on a settings file (none when settings is null).
    CTitleScreen* LoadTitle(const char* settings, const std::string& gui = kTitleGui)
    {
        // A null settings argument writes nothing and leaves any earlier file in place, which is
        // why the no-file case deletes it first.
        if (settings != nullptr)
            fs.dir.Write("gui/Title/settings.ini", settings);
        ui = std::make_unique<qe::CDialogManager>();
        // The counter gives every load its own file name.
        Load(gui, "title" + std::to_string(++m_loads) + ".gui");
        // Null when "Title" is missing or is not a CTitleScreen; the EXPECT records it and callers
        // ASSERT on the result.
        auto* const title = dynamic_cast<CTitleScreen*>(ui->GetDialog("Title"));
        EXPECT_NE(title, nullptr);
        return title;
    }

    int Count(const std::string& text) const
    {
        // Widened character by character, so only ASCII text is matched reliably.
        const std::wstring wide(text.begin(), text.end());
        return static_cast<int>(std::count_if(log.Lines().begin(), log.Lines().end(), [&wide](const std::wstring& line)
                                              { return line.find(wide) != std::wstring::npos; }));
    }

    vorn::test::LogCapture log;

private:
    int m_loads = 0;
};

} // namespace

// The glide is linear from (100, 300) to (500, 100) over 4 s, that is (+100, -50) per second.
TEST_F(TitleScreenTest, TheMoonGlidesToItsDestinationAndEveryShowRestartsIt)
{
    CTitleScreen* const title = LoadTitle("[Moon]\nDestPos=500 100\nMoveTime=4\n");
    ASSERT_NE(title, nullptr);
    EXPECT_FLOAT_EQ(title->GetStart().x, 100.0f);
    EXPECT_FLOAT_EQ(title->GetStart().y, 300.0f);
    title->Show();
    struct Step
    {
        float dt;
        float x;
        float y;
    };
    // Traces: at 2 s the moon is at (300, 200); 1.5 s more gives 100 + 350 = 450 and 300 - 175 =
    // 125; then it reaches (500, 100) at 4 s and stays there, with elapsed held at 4.
    const Step steps[] = {{0.0f, 100, 300}, {1.0f, 200, 250}, {1.0f, 300, 200}, {1.5f, 450, 125},
                          {0.5f, 500, 100}, {3.0f, 500, 100}};
    for (const Step& s : steps)
    {
        title->Update(s.dt);
        EXPECT_FLOAT_EQ(title->GetMoonPosition().x, s.x) << title->GetElapsed();
        EXPECT_FLOAT_EQ(title->GetMoonPosition().y, s.y) << title->GetElapsed();
    }
    EXPECT_FLOAT_EQ(title->GetElapsed(), 4.0f);
    title->Close();
    // Show resets the elapsed time, so 2 s later the moon is halfway again, at x 300.
    title->Show();
    EXPECT_FLOAT_EQ(title->GetMoonPosition().x, 100.0f) << "a second show starts from the start";
    title->Update(2.0f);
    EXPECT_FLOAT_EQ(title->GetMoonPosition().x, 300.0f);
}

// A missing, zero, negative, NaN or unparsable MoveTime becomes 0 and the moon stays put; a
// non-finite DestPos becomes the start itself.
TEST_F(TitleScreenTest, WithoutAPositiveMoveTimeTheMoonStaysAtItsStart)
{
    struct Case
    {
        const char* settings; // null: no file
        float destX;
    };
    const Case cases[] = {{nullptr, 100.0f},
                          {"[Moon]\nDestPos=500 100\n", 500.0f},
                          {"[Moon]\nDestPos=500 100\nMoveTime=0\n", 500.0f},
                          {"[Moon]\nDestPos=500 100\nMoveTime=-3\n", 500.0f},
                          {"[Moon]\nDestPos=500 100\nMoveTime=nan\n", 500.0f},
                          {"[Moon]\nDestPos=500 100\nMoveTime=abc\n", 500.0f},
                          {"[Moon]\nDestPos=inf 100\n", 100.0f}, // no destination: the start
                          {"[Moon]\nDestPos=nan nan\n", 100.0f}};
    for (const Case& c : cases)
    {
        // Removed each time so that the null case truly has no file.
        std::filesystem::remove(fs.dir.Path() / "gui" / "Title" / "settings.ini");
        CTitleScreen* const title = LoadTitle(c.settings);
        ASSERT_NE(title, nullptr);
        const std::string what = c.settings != nullptr ? c.settings : "no file";
        EXPECT_EQ(title->GetMoveTime(), 0.0f) << what;
        EXPECT_FLOAT_EQ(title->GetDestination().x, c.destX) << what;
        title->Show();
        for (int frame = 0; frame < 3; ++frame)
        {
            title->Update(1.0f);
            EXPECT_FLOAT_EQ(title->GetMoonPosition().x, 100.0f) << what;
            EXPECT_FLOAT_EQ(title->GetMoonPosition().y, 300.0f) << what;
        }
        // No [Branches] section means no branches.
        EXPECT_TRUE(title->GetBranches().empty()) << what;
    }
    // Only the no-file case fails to read, so the message appears exactly once.
    EXPECT_EQ(Count("CTitleScreen::Init(). Cannot read gui:Title/settings.ini"), 1);
}

// Angle=5 5 fixes the amplitude at 5 degrees and PeriodTime the period at 1.5 s.
TEST_F(TitleScreenTest, ABranchSwaysToItsAmplitudeAndBackInEachHalfPeriod)
{
    CTitleScreen* const title =
        LoadTitle("[Moon]\nMoveTime=1\n[Branches]\nList=twig\n[twig]\nPos=10 20\nRotc=15 25\n"
                  "PeriodTime=1.5\nAngle=5 5\n");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->GetBranches().size(), 1u);
    const TitleBranch& branch = title->GetBranches()[0];
    EXPECT_EQ(branch.GetGroup(), 0);
    EXPECT_FLOAT_EQ(branch.GetPeriod(), 1.5f);
    // Timeline of 0.25 s frames: the angle in degrees after each.
    const float expected[] = {1.25f, 3.75f, 5.0f, 3.75f, 1.25f, 0.0f,  // out and back, forward
                              1.25f, 3.75f, 5.0f, 3.75f, 1.25f, 0.0f,  // and again backward
                              1.25f, 3.75f, 5.0f};
    int frame = 0;
    for (const float degrees : expected)
    {
        title->Update(0.25f);
        EXPECT_NEAR(branch.GetAngle() / kDeg, degrees, 1e-3) << "frame " << frame;
        // With both bounds at 5 the amplitude is never negative, so the angle stays on one side.
        EXPECT_GE(branch.GetAngle(), 0.0f) << "always to the same side";
        ++frame;
    }
}

TEST_F(TitleScreenTest, TheAmplitudeChangesOnlyAtTheStartOfAForwardHalf)
{
    // Both keys are ranges here, so each span draws its period from 0.5..1.5 s and its amplitude
    // from -3..3 degrees.
    CTitleScreen* const title = LoadTitle("[Branches]\nList=twig\n[twig]\nPeriodTime=0.5, 1.5\nAngle=-3 3\n");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->GetBranches().size(), 1u);
    const TitleBranch& branch = title->GetBranches()[0];
    bool wasForward = branch.IsForward();
    float amplitude = branch.GetAmplitude();
    int changes = 0;
    bool negative = false;
    bool positive = false;
    for (int frame = 0; frame < 2000; ++frame)
    {
        title->Update(0.05f);
        EXPECT_GE(branch.GetPeriod(), 0.5f);
        EXPECT_LE(branch.GetPeriod(), 1.5f);
        EXPECT_LE(std::fabs(branch.GetAngle()), 3.0f * kDeg + 1e-6f);
        // A new amplitude may appear only on the frame where the direction has just turned
        // forward.
        if (branch.GetAmplitude() != amplitude)
        {
            EXPECT_TRUE(branch.IsForward() && !wasForward) << "frame " << frame;
            ++changes;
        }
        negative = negative || branch.GetAmplitude() < 0.0f;
        positive = positive || branch.GetAmplitude() > 0.0f;
        amplitude = branch.GetAmplitude();
        wasForward = branch.IsForward();
    }
    // 2000 frames of 0.05 s are 100 s, enough spans for more than ten redraws and for both signs
    // to appear.
    EXPECT_GT(changes, 10);
    EXPECT_TRUE(negative && positive) << "either side";
}

TEST_F(TitleScreenTest, UpdateMultSpeedsTheSwayUp)
{
    CTitleScreen* const title = LoadTitle("[Branches]\nList=slow, fast\n[slow]\nPeriodTime=2\nAngle=4 4\n"
                                          "[fast]\nPeriodTime=2\nAngle=4 4\nUpdateMult=2\nGroup=1\n");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->GetBranches().size(), 2u);
    // After 0.5 s the slow branch is halfway out (2 of 4 degrees); UpdateMult 2 doubles the fast
    // branch's clock, so it is at its peak.
    title->Update(0.5f);
    EXPECT_NEAR(title->GetBranches()[0].GetAngle() / kDeg, 2.0f, 1e-3);
    EXPECT_NEAR(title->GetBranches()[1].GetAngle() / kDeg, 4.0f, 1e-3) << "half its period in half the time";
    EXPECT_EQ(title->GetBranches()[1].GetGroup(), 1);
    // At 1 s the fast branch has finished a whole period and turned backward, while the slow one
    // is still forward.
    title->Update(0.5f);
    EXPECT_FALSE(title->GetBranches()[1].IsForward());
    EXPECT_TRUE(title->GetBranches()[0].IsForward());
}

TEST_F(TitleScreenTest, BranchesWithoutASectionOrAPositivePeriodAreSkipped)
{
    // Names are split on commas and spaces; a name without a section is dropped silently, and one
    // whose PeriodTime is absent, zero, negative, unparsable or has a non-positive end is dropped
    // with a log line.
    CTitleScreen* const title =
        LoadTitle("[Branches]\nList=a,missing  b,c d e f\n[a]\nPeriodTime=1\n[b]\nAngle=3 3\n[c]\nPeriodTime=0\n"
                  "[d]\nPeriodTime=-1\n[e]\nPeriodTime=abc\n[f]\nPeriodTime=1, -2\n");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->GetBranches().size(), 1u) << "only a";
    for (const char* name : {"b", "c", "d", "e", "f"})
        EXPECT_EQ(Count(std::string("TitleBranch::Load(). Branch \"") + name + "\" has no positive PeriodTime, skipped."),
                  1)
            << name;
    EXPECT_EQ(Count("\"missing\""), 0) << "a name without a section is skipped silently";
    for (int frame = 0; frame < 50; ++frame)
        title->Update(0.1f);
    EXPECT_TRUE(std::isfinite(title->GetBranches()[0].GetAngle()));
}

// Amplitudes are held to a full turn at most, and angles stay finite for huge, NaN or infinite
// bounds and for a tiny period run backwards.
TEST_F(TitleScreenTest, AnglesBeyondAFullTurnAreHeldToOne)
{
    CTitleScreen* const title =
        LoadTitle("[Branches]\nList=wild, odd, back\n[wild]\nPeriodTime=1\nAngle=1e38 -1e38\nUpdateMult=1e38\n"
                  "[odd]\nPeriodTime=1\nAngle=nan inf\n"
                  // Running backwards from the start of a tiny period: the phase leaves it at once.
                  "[back]\nPeriodTime=1e-38\nAngle=10 10\nUpdateMult=-5\n");
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->GetBranches().size(), 3u);
    for (int frame = 0; frame < 200; ++frame)
    {
        title->Update(0.05f);
        for (const TitleBranch& branch : title->GetBranches())
        {
            EXPECT_LE(std::fabs(branch.GetAmplitude()), 360.0f * kDeg + 1e-4f);
            EXPECT_TRUE(std::isfinite(branch.GetAngle()));
        }
    }
}

TEST_F(TitleScreenTest, ShownOverTheLoadingScreenItFadesItOutAndClosesIt)
{
    CTitleScreen* const title = LoadTitle(nullptr);
    ASSERT_NE(title, nullptr);
    qe::CDialogBase* const loading = Dialog("Loading");
    // The loading screen is visible before the title shows, so the fade starts at 1.
    loading->Show();
    title->Show();
    EXPECT_FLOAT_EQ(title->GetLoadingFade(), 1.0f);
    EXPECT_EQ(loading->GetWindow()->GetParent()->GetChildren().back(), loading->GetWindow())
        << "the loading screen stays on top while it fades";
    struct Step
    {
        float dt;
        float alpha;
        bool shown;
    };
    // The alpha drops by 3 per second (0.1 s takes 0.3 off); once it would pass zero the loading
    // screen is closed and its alpha restored to 1.
    const Step steps[] = {{0.0f, 1.0f, true}, {0.1f, 0.7f, true}, {0.1f, 0.4f, true}, {0.1f, 0.1f, true},
                          {0.1f, 1.0f, false}, {0.1f, 1.0f, false}};
    for (const Step& s : steps)
    {
        title->Update(s.dt);
        EXPECT_NEAR(loading->GetWindow()->GetAlpha(), s.alpha, 1e-5);
        EXPECT_EQ(loading->IsShown(), s.shown);
    }
    EXPECT_EQ(title->GetLoadingFade(), 0.0f);

    // Without a visible loading screen nothing fades.
    title->Close();
    title->Show();
    EXPECT_EQ(title->GetLoadingFade(), 0.0f);
    loading->Show();
    title->Update(1.0f);
    EXPECT_TRUE(loading->IsShown());
}

TEST_F(TitleScreenTest, TheLabelIsThePrefixDirectlyFollowedByTheProfileName)
{
    CTitleScreen* const title = LoadTitle(nullptr);
    ASSERT_NE(title, nullptr);
    // The prefix is taken as it stands, and the name follows it with no separator added.
    resources.AddResource("profile_name_prefix", CTitleScreen::kGroup,
                          std::make_shared<vorn::aStringResource>(L"Player: "));
    const std::filesystem::path folder = fs.dir.Path() / "Profiles";
    std::filesystem::create_directories(folder);
    qe::CProfileManager profiles;
    profiles.Init(vorn::aFileSystem::aPath(folder.wstring()));
    title->Show();
    // With no profile yet the label is empty, without even the prefix.
    EXPECT_EQ(title->GetProfileNameWidget()->GetText(), L"") << "no profiles: no label";
    title->Close();

    struct Case
    {
        const char* name; // UTF-8
        const wchar_t* label;
    };
    // The UTF-8 name is converted to a wide string, and a leading space survives.
    const Case cases[] = {{"Anna", L"Player: Anna"}, {"Zo\xc3\xab", L"Player: Zo\u00eb"}, {" b", L"Player:  b"}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(profiles.CreateProfile(c.name, true)) << c.name;
        title->Show();
        EXPECT_EQ(title->GetProfileNameWidget()->GetText(), c.label) << c.name;
        title->Close();
    }
}

TEST_F(TitleScreenTest, ButtonsSetTheirActionsAndLeaveTheMenuOpen)
{
    CTitleScreen* const title = LoadTitle(nullptr);
    ASSERT_NE(title, nullptr);
    title->Show();
    // Each button's action code, from 1 to 5 in this order.
    const std::pair<const char*, int32_t> buttons[] = {
        {"ts_play", 1}, {"ts_profiles", 2}, {"ts_exit", 3}, {"ts_options", 4}, {"ts_help", 5}};
    for (const auto& [name, code] : buttons)
    {
        // Earlier events are discarded so only this click's events are searched.
        trace.Take();
        Click(Part("Title", name));
        EXPECT_EQ(title->GetUserAction(), code) << name;
        EXPECT_TRUE(title->IsShown()) << name;
        const std::vector<std::string> events = trace.Take();
        EXPECT_NE(std::find(events.begin(), events.end(), "Title.4:" + std::to_string(code)), events.end()) << name;
    }
}

TEST_F(TitleScreenTest, AWindowLackingItsWidgetsIsLoggedOnceAndStillRuns)
{
    // ts_play is a plain widget and ProfileName a style button, so both are reported with their
    // wrong kind next to the missing widgets.
    CTitleScreen* const title =
        LoadTitle("[Moon]\nDestPos=500 100\nMoveTime=1\n",
                  "window Title\n{\n  AreaRect 0 0 1024 768\n  widget ts_play\n  {\n    AreaRect 0 0 9 9\n  }\n"
                  "  stylebutton ProfileName\n  {\n    AreaRect 0 0 9 9\n  }\n}\n");
    ASSERT_NE(title, nullptr);
    // The whole list appears in one line, logged once.
    EXPECT_EQ(Count("CTitleScreen::Init(). Dialog \"Title\" lacks ts_play (not a button), ts_profiles, ts_exit, "
                    "ts_options, ts_help, Moon, ProfileName (not a static text), Nakladka."),
              1);
    Click(Part("Title", "ts_play"));
    // The plain widget is not bound, so a click leaves the action at -1.
    EXPECT_EQ(title->GetUserAction(), -1) << "not a button: not bound";
    title->Show();
    title->Update(0.5f);
    // Without a Moon widget the start is (0, 0): halfway through a 1 s glide to 500 gives 250.
    EXPECT_FLOAT_EQ(title->GetMoonPosition().x, 250.0f) << "the glide starts at (0, 0) without Moon";
    title->SetProfileName(L"Anna");
    RenderFrame();
    // Setting the label and drawing with widgets missing do not log again.
    EXPECT_EQ(Count("lacks"), 1);
}

TEST_F(TitleScreenTest, TheMoonAndTheBranchesAreDrawnAfterTheirWidgets)
{
    CTitleScreen* const title =
        LoadTitle("[Moon]\nDestPos=500 100\nMoveTime=2\n[Branches]\nList=twig\n[twig]\nPos=600 50\n"
                  "PeriodTime=1\nGroup=1\n");
    ASSERT_NE(title, nullptr);
    title->Show();
    // 2 s completes the glide, so the moon is at its destination.
    title->Update(2.0f);
    machine->ClearCalls();
    RenderFrame();
    // The moon sprite (64 x 48) at its destination, the twig (40 x 20) unrotated at its place.
    const std::vector<vorn::test::DrawnSprite> drawn = vorn::test::DrawnSprites(*machine);
    const auto at = [&drawn](float x, float y, float w, float h)
    {
        return std::find_if(drawn.begin(), drawn.end(), [&](const vorn::test::DrawnSprite& s)
                            { return s.x == x && s.y == y && s.w == w && s.h == h && s.color == 0xFFFFFFFFu; });
    };
    const auto moonAt = at(500, 100, 64, 48);
    const auto twigAt = at(600, 50, 40, 20);
    const bool moon = moonAt != drawn.end();
    const bool twig = twigAt != drawn.end();
    // Both iterators come from the same vector, so this compares draw order: the group 1 branch is
    // drawn after the moon.
    EXPECT_LT(moonAt, twigAt) << "a branch of group 1 over the moon";
    EXPECT_TRUE(moon);
    EXPECT_TRUE(twig);
}

TEST_F(TitleScreenTest, SavesOnlyTheBasePartUnnested)
{
    CTitleScreen* const title = LoadTitle(nullptr);
    ASSERT_NE(title, nullptr);
    title->Show();
    title->SetUserAction(2);
    vorn::aSerialize::aSerializeUnit unit(vorn::aSerialize::aSerializeUnit::ModeWrite);
    title->Serialize(unit, 0);
    unit.Finish();
    // Not nested: the action leads the section's own data.
    ASSERT_GE(unit.GetData().size(), 4u);
    // The action's value is the first byte, with no nesting header in front.
    EXPECT_EQ(unit.GetData()[0], 2);
    title->Close();
    title->SetUserAction(-1);
    // Read back after Close and a reset, the action and the shown state come back.
    unit.Rewind();
    title->Serialize(unit, 0);
    unit.Finish();
    EXPECT_EQ(title->GetUserAction(), 2);
    EXPECT_TRUE(title->IsShown());

    vorn::aSerialize::aSerializeUnit bad(vorn::aSerialize::aSerializeUnit::ModeWrite);
    // Action 2 followed by data the title's section does not accept must throw, either in
    // Serialize or in Finish.
    uint8_t bytes[] = {2, 0, 0, 0, 9, 0, 0, 0};
    bad.SerializeBytes(bytes, sizeof bytes);
    bad.Finish();
    bad.Rewind();
    EXPECT_ANY_THROW({
        title->Serialize(bad, 0);
        bad.Finish();
    });
}

TEST_F(TitleScreenTest, TheScriptClassHasReadOnlyConstantsAndStrictArguments)
{
    CTitleScreen* const title = LoadTitle(nullptr);
    ASSERT_NE(title, nullptr);
    const std::filesystem::path folder = fs.dir.Path() / "Profiles";
    std::filesystem::create_directories(folder);
    qe::CProfileManager profiles;
    profiles.Init(vorn::aFileSystem::aPath(folder.wstring()));
    ASSERT_TRUE(profiles.CreateProfile("Anna", true));
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, title);
    lua_setglobal(L, "title");
    // The click constants are read-only, unknown names raise an error, PlaySound rejects
    // non-string or missing arguments, and an unknown sound name fails silently.
    const qe::test::LuaCase cases[] = {
        {"return title.STATE_ClickPlay, title.STATE_ClickProfiles, title.STATE_ClickExit, "
         "title.STATE_ClickOptions, title.STATE_ClickHelp",
         "1,2,3,4,5"},
        {"title.STATE_ClickPlay = 9", "error: The property is not available."},
        {"return title.STATE_ClickPlay", "1"},
        {"return title.Nothing", "error: The property is not available."},
        {"title:PlaySound(5)", "error: bad argument"},
        {"title:PlaySound()", "error: bad argument"},
        {"title:PlaySound('no_such_sound') return title:GetName(), title:GetUserAction()", "Title,-1"},
        {"return title:IsCurProfileSavesExist()", "false"},
    };
    qe::test::ExpectLuaCases(L, cases);
    std::filesystem::path save = folder / "Anna" / "main.save";
    std::filesystem::create_directories(save.parent_path());
    // A main.save file in the current profile's folder makes the check true.
    fs.dir.Write("Profiles/Anna/main.save", "x");
    qe::test::ExpectLuaCase(L, "return title:IsCurProfileSavesExist()", "true");
}
