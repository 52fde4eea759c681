/*
 * Tests for the full loading screen and the fast loading screen, checked against a small in-memory
 * GUI and the generated demo quest. The fixture registers the game classes, adds a blank 300 x 20
 * picture called "bar" for the progress bar, and captures the log; its helpers fetch a typed
 * dialog, record one frame's sprites and count log lines. The tests cover the bar's width and
 * drawing, windows that lack a required widget, the fast screen's delayed message, its raise above
 * sibling windows, saving and damaged saves, the Lua binding, and title music. The last test
 * checks that the demo's wait notice fits its plate and covers no control in any other window. A
 * derived fixture swaps in a whole quest engine with a manual audio output so that real tracks can
 * play.
 */
#include "game/ui/CLoadingFast.h"
#include "game/ui/CLoadingScreen.h"

#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/gui/StaticImage.h"
#include "engine/gui/Widget.h"
#include "engine/media/sound/aSound.h"
#include "game/ui/CGameSettings.h"
#include "platform/headless/ManualAudioOutput.h"
#include "quest/script/CLuaScript.h"
#include "quest/world/CQuestEngine.h"
#include "tests/game/ui/DrawnSprites.h"
#include "tests/quest/script/DialogFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SoundFiles.h"
#include "tools/demodata/GameQuest.h"
#include "tests/support/GameFontWidth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// A 300-pixel bar at (100, 600) below a full-screen window, and the fast screen
// with its message.
const char* const kLoadingGui = "window Loading\n{\n  AreaRect 0 0 1024 768\n"
                                "  widget Frame\n  {\n    AreaRect 100 600 400 40\n"
                                "    staticimage LoadProgress\n    {\n      AreaRect 0 10 300 20\n"
                                "      NormalImage bar\n    }\n  }\n}\n"
                                "window LoadingFast\n{\n  AreaRect 0 0 1024 768\n"
                                "  statictext LoadMessage\n  {\n    AreaRect 400 380 200 20\n  }\n}\n"
                                "window Other\n{\n  AreaRect 0 0 10 10\n}\n";

// Each test loads GUI text through the inherited Load and reads dialogs from the inherited ui
// manager, so the class registration in the constructor must happen before any Load in a test
// body.
class LoadingScreenTest : public qe::test::DialogTest
{
protected:
    LoadingScreenTest()
    {
        vorn::test::RegisterClassesUpToGame();
        // A blank picture whose 300-pixel width is what ProgressWidth scales. kLoadingGui's
        // LoadProgress names it as its NormalImage.
        vorn::aImage picture;
        picture.Create(300, 20);
        resources.AddResource("bar", "", std::make_shared<vorn::Sprite>(picture, vorn::Rect(0, 0, 300, 20)));
    }

    // A missing dialog, or one of another class, records a failure naming it and returns null, so
    // callers still assert on the result before using it.
    template <class T> T* Get(const std::string& name)
    {
        auto* const dialog = dynamic_cast<T*>(ui->GetDialog(name));
        EXPECT_NE(dialog, nullptr) << name;
        return dialog;
    }

    // The sprites drawn in one frame.
    std::vector<vorn::test::DrawnSprite> DrawFrame()
    {
        // Drops the calls of earlier frames so that only this frame's draws are returned.
        machine->ClearCalls();
        RenderFrame();
        return vorn::test::DrawnSprites(*machine);
    }

    // Counts captured log lines that contain text. The wide copy turns each char into one wchar_t,
    // so only plain ASCII search text matches as written.
    int Count(const std::string& text) const
    {
        const std::wstring wide(text.begin(), text.end());
        return static_cast<int>(std::count_if(log.Lines().begin(), log.Lines().end(), [&wide](const std::wstring& line)
                                              { return line.find(wide) != std::wstring::npos; }));
    }

    vorn::test::LogCapture log;
    // The fast-screen test changes ShowMessageTime here, and the screen's wait follows it.
    CGameSettings settings;
};

} // namespace

TEST_F(LoadingScreenTest, TheBarIsTheLeftPartOfThePictureAsWideAsTheProgress)
{
    Load(kLoadingGui, "loading.gui");
    auto* const loading = Get<CLoadingScreen>("Loading");
    ASSERT_NE(loading, nullptr);
    // The LoadProgress widget stays hidden because the screen draws the widget's picture itself.
    EXPECT_FALSE(loading->GetProgressWidget()->IsVisible(true)) << "only its picture is used";
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float progress;
        int32_t width;
    };
    // The width is progress times 300, truncated and clamped to 0..300. For example, 0.999 gives
    // 299.7, which becomes 299, and 0.3334 gives 100.02, which becomes 100. Values below 0 and NaN
    // give 0, and values above 1 give 300.
    const Case cases[] = {{0.0f, 0},   {0.5f, 150},  {1.0f, 300}, {0.999f, 299}, {0.3334f, 100},
                          {-0.5f, 0},  {1.5f, 300},  {nan, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(loading->ProgressWidth(c.progress), c.width) << c.progress;

    // Nothing queued: the manager reports the load done, the whole bar is drawn
    // at the widget in the window's alpha.
    loading->Show();
    // Alpha 0.5 is 127.5 out of 255, which gives the 0x7F alpha byte in the expected colour
    // 0x7FFFFFFF on white.
    loading->GetWindow()->SetAlpha(0.5f);
    const std::vector<vorn::test::DrawnSprite> drawn = DrawFrame();
    ASSERT_EQ(drawn.size(), 1u);
    // x is the frame's left edge, 100. y is the frame's top, 600, plus the bar's own offset of 10.
    EXPECT_FLOAT_EQ(drawn[0].x, 100.0f);
    EXPECT_FLOAT_EQ(drawn[0].y, 610.0f);
    EXPECT_FLOAT_EQ(drawn[0].w, 300.0f);
    EXPECT_FLOAT_EQ(drawn[0].h, 20.0f);
    EXPECT_EQ(drawn[0].color, 0x7FFFFFFFu);
    loading->Close();
    EXPECT_TRUE(DrawFrame().empty()) << "closed, nothing drawn";
}

TEST_F(LoadingScreenTest, AWindowWithoutTheBarIsLoggedOnceAndDrawsNothing)
{
    // The cases are: Loading without LoadProgress, Loading whose LoadProgress is a static text
    // instead of a static image, and LoadingFast without LoadMessage.
    const char* const guis[] = {
        "window Loading\n{\n  AreaRect 0 0 1024 768\n}\n",
        "window Loading\n{\n  AreaRect 0 0 1024 768\n  statictext LoadProgress\n  {\n    AreaRect 0 0 9 9\n  }\n}\n",
        "window LoadingFast\n{\n  AreaRect 0 0 1024 768\n}\n",
    };
    const char* const lines[] = {"CLoadingScreen::Init(). Dialog \"Loading\" lacks LoadProgress.",
                                 "CLoadingScreen::Init(). Dialog \"Loading\" lacks LoadProgress (not a static image).",
                                 "CLoadingFast::Init(). Dialog \"LoadingFast\" lacks LoadMessage."};
    for (size_t i = 0; i < 3; ++i)
    {
        // A fresh manager stops the previous case's window of the same name from lingering.
        // Clearing the log lets Count see only this load, so each line must appear exactly once.
        ui = std::make_unique<qe::CDialogManager>();
        log.Clear();
        Load(guis[i], "bad" + std::to_string(i) + ".gui");
        EXPECT_EQ(Count(lines[i]), 1) << lines[i];
        qe::CDialogBase* const dialog = ui->GetDialog(i < 2 ? "Loading" : "LoadingFast");
        ASSERT_NE(dialog, nullptr);
        dialog->Show();
        // Even without its widget, the dialog must stay shown through an update and draw nothing.
        dialog->Update(1.0f);
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_TRUE(DrawFrame().empty());
        dialog->Close();
    }
}

TEST_F(LoadingScreenTest, TheFastScreenShowsItsMessageOnlyAfterTheWait)
{
    Load(kLoadingGui, "loading.gui");
    auto* const fast = Get<CLoadingFast>("LoadingFast");
    ASSERT_NE(fast, nullptr);
    vorn::GUI::Widget* const message = fast->GetMessage();
    ASSERT_NE(message, nullptr);

    // The default wait of 0: the first frame after showing.
    fast->Show();
    EXPECT_FALSE(message->IsVisible(true));
    // With a wait of 0, a single update, even of zero seconds, makes the message visible.
    fast->Update(0.0f);
    EXPECT_TRUE(message->IsVisible(true));
    fast->Close();

    // A wait of 2 s on the game clock: a load that ends sooner never shows it,
    // and showing again (even while shown) restarts the wait.
    settings.ShowMessageTime = 2.0f;
    struct Step
    {
        const char* action; // "show", "close" or "wait"
        double ms;
        bool visible;
    };
    // Trace: 1500 ms and then a close keeps the message hidden. After a reshow, 1500 + 499 = 1999
    // is still hidden, and 1 more ms reaches 2000, which shows it. A show while already shown
    // restarts the wait, so 1999 is hidden again.
    const Step steps[] = {{"show", 0, false},   {"wait", 1500, false}, {"close", 0, false}, {"show", 0, false},
                          {"wait", 1500, false}, {"wait", 499, false}, {"wait", 1, true},   {"wait", 5000, true},
                          {"show", 0, false},   {"wait", 1999, false}, {"close", 0, false}, {"show", 0, false},
                          {"wait", 2000, true}};
    int index = 0;
    for (const Step& s : steps)
    {
        const std::string action = s.action;
        if (action == "show")
            fast->Show();
        else if (action == "close")
            fast->Close();
        // The wait runs on the fixture's game clock, not on the 16 ms update step. Thirteen such
        // steps would never reach 2000 ms.
        time.Advance(s.ms);
        ui->Update(0.016f);
        EXPECT_EQ(message->IsVisible(false), s.visible) << "step " << index;
        ++index;
    }
}

TEST_F(LoadingScreenTest, ShowingTheFastScreenRaisesItAboveItsSiblings)
{
    Load(kLoadingGui, "loading.gui");
    auto* const fast = Get<CLoadingFast>("LoadingFast");
    ASSERT_NE(fast, nullptr);
    Dialog("Other")->Show();
    fast->Show();
    // Other is shown first, so fast must end up last in its parent's render order, above Other.
    const auto& children = fast->GetWindow()->GetParent()->GetRenderOrder();
    ASSERT_FALSE(children.empty());
    EXPECT_EQ(children.back(), fast->GetWindow());
}

TEST_F(LoadingScreenTest, SavesOnlyTheBasePartAndRejectsDamagedSections)
{
    Load(kLoadingGui, "loading.gui");
    for (const char* name : {"Loading", "LoadingFast"})
    {
        qe::CDialogBase* const dialog = Dialog(name);
        dialog->Show();
        // A non-default action and tag, so that the round trip can be told apart from the reset
        // values below.
        dialog->SetUserAction(3);
        dialog->SetUserTag("tag");
        vorn::aSerialize::aSerializeUnit unit(vorn::aSerialize::aSerializeUnit::ModeWrite);
        dialog->Serialize(unit, 0);
        unit.Finish();
        // Not nested: the base fields are the section's own data, the action first.
        const std::vector<uint8_t> good = unit.GetData();
        ASSERT_GE(good.size(), 4u) << name;
        EXPECT_EQ(good[0], 3) << name;
        dialog->Close();
        dialog->SetUserAction(-1);
        dialog->SetUserTag("");
        // Rewinding reads the same bytes back. The second Serialize must restore the action, the
        // tag and the shown state that Close cleared.
        unit.Rewind();
        dialog->Serialize(unit, 0);
        unit.Finish();
        EXPECT_EQ(dialog->GetUserAction(), 3) << name;
        EXPECT_EQ(dialog->GetUserTag(), "tag") << name;
        EXPECT_TRUE(dialog->IsShown()) << name;

        // Every cut of the section and one byte too many.
        std::vector<std::vector<uint8_t>> damaged;
        // Every truncated prefix, including the empty one, plus the whole section with one extra
        // zero byte.
        for (size_t cut = 0; cut < good.size(); ++cut)
            damaged.emplace_back(good.begin(), good.begin() + static_cast<ptrdiff_t>(cut));
        damaged.push_back(good);
        damaged.back().push_back(0);
        for (const std::vector<uint8_t>& bytes : damaged)
        {
            vorn::aSerialize::aSerializeUnit bad(vorn::aSerialize::aSerializeUnit::ModeWrite);
            std::vector<uint8_t> copy = bytes;
            // An empty prefix writes nothing, leaving an empty unit to read from.
            if (!copy.empty())
                bad.SerializeBytes(copy.data(), static_cast<int32_t>(copy.size()));
            bad.Finish();
            bad.Rewind();
            // The failure may come either from Serialize or from the Finish that follows it.
            EXPECT_ANY_THROW({
                dialog->Serialize(bad, 0);
                bad.Finish();
            }) << name << " " << bytes.size();
        }
    }
}

TEST_F(LoadingScreenTest, TheScriptClassNamesTheTitleMusicWithAStringOnly)
{
    Load(kLoadingGui, "loading.gui");
    auto* const loading = Get<CLoadingScreen>("Loading");
    ASSERT_NE(loading, nullptr);
    qe::CLuaScript script;
    script.Init();
    lua_State* const L = script.GetState();
    qe::LuaPushObject(L, loading);
    lua_setglobal(L, "loading");
    qe::LuaPushObject(L, Dialog("LoadingFast"));
    lua_setglobal(L, "fast");
    // A number or a missing argument is a bad-argument error. A string is accepted and leaves the
    // action at -1. An unknown property is an error. The fast screen has no ControlTitleMusic, so
    // reading it gives nil.
    const qe::test::LuaCase cases[] = {
        {"loading:ControlTitleMusic(5)", "error: bad argument"},
        {"loading:ControlTitleMusic()", "error: bad argument"},
        {"loading:ControlTitleMusic('theme') return loading:GetName(), loading:GetUserAction()", "Loading,-1"},
        {"return loading.Nothing", "error: The property is not available."},
        {"return fast:GetName(), fast.ControlTitleMusic == nil", "LoadingFast,true"},
    };
    qe::test::ExpectLuaCases(L, cases);
    // The name from the accepted call reached the screen.
    EXPECT_EQ(loading->GetTitleMusic(), "theme");
}

// The title music ends with the loading screen only while it is still the
// current track; the name is forgotten either way.
class LoadingMusicTest : public LoadingScreenTest
{
protected:
    LoadingMusicTest()
    {
        vorn::platform::audio::SetAudioOutput(&output);
        // Both tracks share one sound of 48000 * 5 samples, all 0.25.
        const std::vector<uint8_t> wav =
            vorn::test::MakeWav(48000, 1, 32, true, std::vector<float>(48000 * 5, 0.25f));
        fs.dir.Write("music/theme.wav", std::string(wav.begin(), wav.end()));
        fs.dir.Write("music/room.wav", std::string(wav.begin(), wav.end()));
        // The music: assign points at the folder holding theme.wav and room.wav.
        fs.core.SetAssign(L"music", vorn::aFileSystem::aPath((fs.dir.Path() / "music").wstring()));
        // The engine's dialog manager stands in for the fixture's.
        ui.reset();
        engine = std::make_unique<qe::CQuestEngine>();
        fs.dir.Write("loading.gui", kLoadingGui);
        // The GUI is loaded through the testdir: assign, now into the engine's own dialog manager.
        engine->GetDialogManager().LoadAndCreateDialogs("testdir:loading.gui");
        loading = dynamic_cast<CLoadingScreen*>(engine->GetDialogManager().GetDialog("Loading"));
    }
    ~LoadingMusicTest() override
    {
        // Teardown runs in reverse of setup: the engine first, then the sound engine, and only
        // then the output is unset.
        engine.reset();
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    // Initialised before the constructor body runs, so the output already exists when
    // SetAudioOutput receives it.
    vorn::platform::audio::ManualAudioOutput output{48000};
    std::unique_ptr<qe::CQuestEngine> engine;
    CLoadingScreen* loading = nullptr;
};

TEST_F(LoadingMusicTest, ClosingStopsTheTitleMusicOnlyWhileItPlays)
{
    ASSERT_NE(loading, nullptr);
    vorn::MusicPlayer& music = engine->GetMusicPlayer();
    struct Case
    {
        const char* control; // the name given to the screen
        const char* playing; // the track current at the close
        bool stopped;
    };
    // The track stops only when the given name matches the current track. A different track, or an
    // empty name, keeps playing.
    const Case cases[] = {{"theme", "theme", true}, {"theme", "room", false}, {"", "theme", false}};
    for (const Case& c : cases)
    {
        ASSERT_TRUE(music.PlayEx(c.playing, true, 1.0f, false)) << c.playing;
        loading->Show();
        loading->ControlTitleMusic(c.control);
        loading->Close();
        EXPECT_EQ(music.IsPlaying(), !c.stopped) << c.control << " " << c.playing;
        // Stopped or not, the current track's name stays the one that was played.
        EXPECT_EQ(music.GetName(), c.playing);
        // The screen forgets the name on every close.
        EXPECT_EQ(loading->GetTitleMusic(), "");
        // Stops the music so that each case starts with a fresh track.
        music.Stop(false);
    }
}

// The game's own notice ("One moment...") never lies over a control or a text
// of any window it can show with: over the whole of a window smaller than the
// screen (the journal, the panel, the menus), and over the controls and texts
// of a full-screen one (the title, the story text, the video, the pause). The
// full loading screen is never shown with it. Game points, which the frame
// scales to every window size.
TEST_F(LoadingScreenTest, TheDemosNoticeLiesOverNoControlOrTextOfAnyWindow)
{
    namespace fsys = std::filesystem;
    std::string error;
    // Builds the demo quest in the temporary folder, then loads every .gui file found in its GUI
    // folder.
    ASSERT_TRUE(vorn::tools::MakeGameQuest(fs.dir.Path() / "demo", error)) << error;
    for (const auto& entry : fsys::directory_iterator(fs.dir.Path() / "demo" / "GUI"))
        if (entry.path().extension() == ".gui")
            ui->LoadAndCreateDialogs("testdir:demo/GUI/" + entry.path().filename().string());
    vorn::GUI::Widget* const root = ui->GetGuiServer().GetRoot();
    const vorn::GUI::Widget* notice = nullptr;
    // Searches each LoadingFast window for its LoadMessage. If there are several matches, the last
    // one wins.
    for (const vorn::GUI::Widget* window : root->GetChildren())
        if (window->GetName() == "LoadingFast")
            for (const vorn::GUI::Widget* child : window->GetChildren())
                if (child->GetName() == "LoadMessage")
                    notice = child;
    ASSERT_NE(notice, nullptr);
    const vorn::Rect at = notice->GetAbsoluteRect();
    const vorn::Rect screen(0, 0, 1024, 768);
    ASSERT_EQ(screen.Intersect(at), at) << "the notice lies off the screen";
    // A widget counts as a control or text when it has a hotkey, or when its type is anything
    // other than Shape, StaticImage or plain Widget.
    const auto controlOrText = [](const vorn::GUI::Widget& w)
    {
        const std::string type = w.GetTypeName();
        return w.GetHotkeyKey() != 0 || !(type == "Shape" || type == "StaticImage" || type == "Widget");
    };
    std::vector<std::string> under;
    std::function<void(const vorn::GUI::Widget&)> walk = [&](const vorn::GUI::Widget& w)
    {
        if (controlOrText(w) && w.GetAbsoluteRect().Intersects(at))
            under.push_back(w.GetName() + " (" + w.GetTypeName() + ")");
        for (const vorn::GUI::Widget* child : w.GetChildren())
            walk(*child);
    };
    size_t windows = 0;
    // The two loading windows are skipped. Windows that cover the whole screen are walked widget
    // by widget, while a smaller window counts as a whole if it overlaps the notice.
    for (const vorn::GUI::Widget* window : root->GetChildren())
    {
        const std::string name = window->GetName();
        if (name == "LoadingFast" || name == "Loading")
            continue;
        ++windows;
        const vorn::Rect r = window->GetAbsoluteRect();
        if (r.Intersect(screen) == screen)
        {
            for (const vorn::GUI::Widget* child : window->GetChildren())
                walk(*child);
        }
        else if (r.Intersects(at))
            under.push_back(name);
    }
    // At least ten windows, so that an empty or missing demo GUI folder cannot pass vacuously.
    EXPECT_GE(windows, 10u);
    EXPECT_TRUE(under.empty()) << "the notice lies over: " << ::testing::PrintToString(under);

    // Its words, in the game's font, each fit the plate's width and its lines its height.
    vorn::tools::BakedFont font;
    ASSERT_TRUE(vorn::test::BakeGameFont(font, error)) << error;
    // Loads the demo's string table from the Menu folder, where LOAD_WAIT is looked up.
    resources.AddStringDirToTask(vorn::aFileSystem::aPath(L"testdir:demo/GUI/Menu"), "", nullptr, nullptr, false,
                                 true);
    resources.LoadTasks(0);
    const std::wstring text = resources.GetStringText("LOAD_WAIT", "", false);
    ASSERT_FALSE(text.empty());
    const auto width = [&font](const std::wstring& word) { return vorn::test::BakedTextWidth(font, word); };
    ASSERT_GT(width(text), 0) << "the font draws the notice";
    int32_t lines = 1;
    int32_t line = 0;
    std::wstringstream words(text);
    for (std::wstring word; words >> word;)
    {
        EXPECT_LE(width(word), at.w) << "a word wider than the notice";
        // Words fill lines greedily. For example, on a 200-wide plate, a 150 line plus a 5 space
        // plus a 60 word gives 215, so a new line starts at 60.
        const int32_t grown = line == 0 ? width(word) : line + width(L" ") + width(word);
        if (grown > at.w)
        {
            ++lines;
            line = width(word);
        }
        else
        {
            line = grown;
        }
    }
    // All wrapped lines, at the font's line height, must fit within the notice's height.
    EXPECT_LE(lines * font.lineHeight, at.h) << lines << " lines";
}

