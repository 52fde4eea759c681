// The bundled game's start-up end to end, as a first-time player meets it:
// the loading screen, the title with the new-profile dialog over it, a refused
// name, then "Anna" typed, the options with the music dragged, "Play", the
// story text and the first room; closing keeps Anna's profile, and a second
// run on the same per-user folder starts as Anna with her music. Headless on
// the recording device, then drawn by OpenGL on the offscreen driver in a
// window, and on the whole screen of a real X server.
#include "engine/core/aRandom.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aMemFile.h"
#include "engine/gui/Slider.h"
#include "engine/media/sound/aSound.h"
#include "game/app/CGameLoop.h"
#include "game/app/CPreferences.h"
#include "game/app/GameProfile.h"
#include "game/ui/CDialogProfileNew.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CProfileManager.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/game/app/GameLoopFixture.h"
#include "tests/game/app/StartUpRun.h"
#include "tests/game/ui/DrawnSprites.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test
{
namespace
{

namespace Key = platform::Key;

// The demo menus' panels (tools/demodata/DemoProfiles.cpp): the options
// window at (212, 134), the new-profile window at (262, 290), the message box
// at (312, 300).
constexpr uint32_t kNewPanel = 0xFF2A4A3Au;
constexpr uint32_t kOkPanel = 0xFF6E2C2Cu;
constexpr uint32_t kOptionsPanel = 0xFF2C4A6Eu;
constexpr uint32_t kThumb = 0xFFE0C060u;
constexpr int32_t kNewOkX = 262 + 140, kNewOkY = 290 + 210;
constexpr int32_t kMessageOkX = 312 + 200, kMessageOkY = 300 + 120;
// The options window at (212, 89), its OK 160 x 40 at (80, 530).
// The music slider: 320 wide at (240, 150) in the options window, a 16-pixel thumb.
constexpr int32_t kMusicLeft = 212 + 240, kMusicY = 89 + 150 + 12;
constexpr int32_t kMusicThumbEnd = kMusicLeft + 304 + 8;
// The title's "Options" button.
constexpr int32_t kOptionsX = 512, kOptionsY = 420;

// A pixel expected in a frame.
struct Probe
{
    uint32_t x;
    uint32_t y;
    uint32_t argb;
    const char* what;
    int tolerance = 4;
};

float MusicGroup()
{
    auto* const channels = aSound::GetMainGroupInterface("~Music~", false);
    return channels != nullptr ? channels->GetVolume() : -1.0f;
}

std::filesystem::path ProfilesFolder(const std::filesystem::path& dataHome)
{
    return dataHome / "Quorvin" / "Marrowfield Gate" / "Profiles";
}

// The first start: the name asked for over the title ("asked"), ".." refused
// ("refused"), "Anna" made ("name"), the music dragged to its end in the
// options ("options"), OK, "Play" into the first room ("room").
void FirstStart(StartUpRun& run, CGameLoop& loop, std::ostream& failures)
{
    // The title's particles draw from the engine generator: the same run every time.
    SeedRandom(5);
    if (!run.ToTitle())
        return;
    auto* const created = dynamic_cast<CDialogProfileNew*>(run.Ui().GetDialog("DialogProfileNew"));
    if (created == nullptr || !created->IsShown() || !run.Shown("Title"))
    {
        failures << "a first start does not ask for a name over the title; ";
        return;
    }
    run.Check("asked");

    // The offered name is typed over.
    created->SetEnteredText(L"");
    run.Type({{Key::Period}, {Key::Period}});
    run.Click(kNewOkX, kNewOkY);
    if (!created->IsShown() || !run.Shown("DialogOk") || created->GetEnteredText() != L"..")
        failures << "the refused name does not ask again with the message; ";
    run.Check("refused");
    run.Click(kMessageOkX, kMessageOkY);
    if (run.Shown("DialogOk"))
        failures << "the message does not close by its button; ";

    created->SetEnteredText(L"");
    run.Type({{Key::LeftShift, Key::A}, {Key::N}, {Key::N}, {Key::A}});
    run.Click(kNewOkX, kNewOkY);
    if (loop.GetProfileManager()->GetCurrentProfile().GetName() != "Anna" || created->IsShown())
        failures << "Anna is not made; ";
    if (run.Title()->GetProfileNameWidget()->GetText() != L"Welcome, Anna")
        failures << "the title does not name Anna; ";
    run.Check("name");
    // A new profile is asked its game mode; OK keeps the one offered.
    if (!run.Shown("GameMode") || !run.ClickWidget("GameMode", "gmode_ok") || run.Shown("GameMode"))
        failures << "Anna is not asked her game mode, or OK does not close it; ";

    run.Click(kOptionsX, kOptionsY);
    auto* const options = run.Ui().GetDialog("DialogOptions");
    auto* const music = options != nullptr
                            ? dynamic_cast<GUI::Slider*>(options->GetWindow()->FindChild("sld_music", true))
                            : nullptr;
    if (music == nullptr || !options->IsShown())
    {
        failures << "Options opens no options; ";
        return;
    }
    const int32_t thumb = kMusicLeft + int32_t(music->GetPosition() * 304.0f) + 8;
    run.Drag(thumb, kMusicY, kMusicThumbEnd + 40, kMusicY);
    if (music->GetPosition() != 1.0f || MusicGroup() != 1.0f)
        failures << "the music group does not follow the drag (" << MusicGroup() << "); ";
    run.Check("options");
    // Where OK lies: without a wide mode the rows below the wide row move up.
    if (!run.ClickWidget("DialogOptions", "opt_ok") || options->IsShown())
        failures << "OK does not close the options; ";

    run.PlayToRoom();
}

// The second run: no dialog over the title, Anna's name and music.
void SecondStart(StartUpRun& run, CGameLoop& loop, std::ostream& failures)
{
    if (!run.ToTitle())
        return;
    if (loop.GetProfileManager()->GetCurrentProfile().GetName() != "Anna" ||
        run.Title()->GetProfileNameWidget()->GetText() != L"Welcome, Anna")
        failures << "the second run is not Anna's; ";
    if (run.Shown("DialogProfileNew") || run.Shown("DialogProfiles"))
        failures << "the second run opens a profile dialog; ";
    if (GetProfileVolume("MusicVolume") != 1.0f || MusicGroup() != 1.0f)
        failures << "Anna's music is not kept; ";
}

// The profile on disk after closing, and no failed save in the log.
void ExpectSavedAsAnna(const std::filesystem::path& dataHome, const LogCapture& log, std::ostream& failures)
{
    if (!std::filesystem::exists(ProfilesFolder(dataHome) / "Anna" / "Anna.profile"))
        failures << "no Anna.profile; ";
    for (const std::wstring& line : log.Lines())
        if (line.find(L"ave") != std::wstring::npos &&
            (line.find(L"fail") != std::wstring::npos || line.find(L"annot") != std::wstring::npos))
            failures << "a failed save: " << std::string(line.begin(), line.end()) << "; ";
}

// Both runs on the OpenGL device in a window or on the whole screen, with
// the stages checked at chosen pixels; empty when all went well.
std::string StartUpOnGl(bool fullScreen)
{
    std::ostringstream failures;
    RegisterClassesUpToGame();
    OffscreenWindow window;
    platform::audio::ManualAudioOutput output{48000};
    platform::HeadlessInputSystem devices;
    platform::audio::SetAudioOutput(&output);
    platform::SetInputSystem(&devices);
    const std::string opened = window.Open(L"start-up");
    if (!opened.empty())
        return opened;
    for (const bool first : {true, false})
    {
        TempDir quest;
        if (!CreateGameLoop())
            return "no game loop";
        auto* const loop = dynamic_cast<CGameLoop*>(IGameLoop::GetInstance());
        loop->SetSleepFunction([](uint32_t) {});
        loop->GetProfileManager()->GetCurrentProfile().SetProperty("FullScreen", fullScreen ? "1" : "0");
        if (!UseTitleStart(*loop, quest) || !InitGameLoop())
            return "the second stage failed";
        if (loop->GetGraphServer()->IsFullscreen() != fullScreen)
            failures << "full screen is not " << fullScreen << "; ";

        // A frame drawn as the loop draws it, its pixels checked before it ends;
        // a probe with a tolerance below 0 expects any colour but its own. The
        // title's label is kept ("keep"), then compared ("compare").
        std::vector<uint32_t> asked;
        const auto expect = [&](std::initializer_list<Probe> probes, const char* label = "")
        {
            DecodedPicture frame;
            std::string reason;
            if (!ReadLoopFrame(*loop, frame, reason))
                failures << reason << "; ";
            else
            {
                const std::vector<uint32_t>& pixels = frame.argb;
                for (const Probe& p : probes)
                {
                    const uint32_t got = pixels[size_t(p.y) * 1024 + p.x];
                    if (ChannelsNear(got, p.argb, p.tolerance < 0 ? 2 : p.tolerance, 3) != (p.tolerance >= 0))
                        failures << PixelMismatch(p.what, p.x, p.y, got, p.argb);
                }
                // The title's label, "Welcome, " and the name, against the frame kept.
                if (label == std::string("compare"))
                {
                    int changed = 0;
                    for (uint32_t y = 20; y < 50; ++y)
                        for (uint32_t x = 24; x < 504; ++x)
                            changed += pixels[y * 1024 + x] != asked[y * 1024 + x] ? 1 : 0;
                    if (changed < 50)
                        failures << "the name is not drawn (" << changed << " pixels); ";
                }
                if (label == std::string("keep"))
                    asked = pixels;
            }
        };
        StartUpRun run(
            *loop, PlacedFrames(*loop, devices),
            [&](const std::string& stage)
            {
                if (stage == "moon")
                    expect({{kMoonEndX + 32, kMoonEndY + 32, kMoonColour, "the moon at its end", 24}});
                if (stage == "asked")
                    expect({{272, 300, kNewPanel, "the new-profile panel"}}, "keep");
                if (stage == "refused")
                    expect({{272, 300, kNewPanel, "the new-profile panel"},
                            {330, 320, kOkPanel, "the message over it"}});
                if (stage == "name")
                    expect({{272, 300, kNewPanel, "no new-profile panel", -1}}, "compare");
                if (stage == "room")
                {
                    ScreenPixel gate;
                    std::string reason;
                    if (!GatePixel(*loop, gate, reason))
                        failures << reason << "; ";
                    else
                        expect({{gate.x, gate.y, gate.argb, "the room"}});
                }
                if (stage == "options")
                    expect({{222, 144, kOptionsPanel, "the options panel"},
                            {kMusicThumbEnd, kMusicY, kThumb, "the music thumb at the end"}});
            },
            failures);
        if (first)
        {
            FirstStart(run, *loop, failures);
            loop->OnClose();
        }
        else
            SecondStart(run, *loop, failures);
        DestroyGameLoop();
    }
    aSound::GetEngine().Release();
    platform::SetInputSystem(nullptr);
    platform::audio::SetAudioOutput(nullptr);
    return failures.str();
}

class StartUpVisibleTest : public GameLoopTest
{
protected:
    StartUpRun::FrameFn Frames()
    {
        return [this](float dt, bool down, int32_t x, int32_t y, const std::vector<uint8_t>& keys)
        {
            platform::HeadlessInputSystem::Frame frame;
            frame.keys = keys;
            frame.moveCursor = x > 0;
            frame.cursorX = x;
            frame.cursorY = y;
            frame.buttons[0] = down;
            devices.Push(frame);
            machine->ClearCalls();
            loop->Update(dt);
            loop->Render();
        };
    }
};

} // namespace

TEST_F(StartUpVisibleTest, FirstStartMakesAnnaAndTheSecondRunIsHersHeadless)
{
    std::ostringstream failures;
    for (const bool first : {true, false})
    {
        Create();
        ASSERT_TRUE(UseTitleStart(*loop, quest));
        Profile().SetProperty("FullScreen", "0");
        ASSERT_TRUE(InitGameLoop());
        StartUpRun run(
            *loop, Frames(),
            [&](const std::string& stage)
            {
                if (stage == "moon" && !DrewSprite(*machine, kMoonEndX, kMoonEndY, 64, 64))
                    failures << "no moon at its end; ";
            },
            failures);
        if (first)
        {
            FirstStart(run, *loop, failures);
            EXPECT_EQ(Engine().GetTopState(), qe::QES_Playing);
            loop->OnClose();
        }
        else
            SecondStart(run, *loop, failures);
        DestroyGameLoop();
        if (first)
            ExpectSavedAsAnna(dir.Path() / "xdg", log, failures);
    }
    EXPECT_EQ(failures.str(), "");
    // Nothing of the menus, the profile dialogs or the story is missing, and no
    // settings section comes twice.
    for (const std::wstring& line : log.Lines())
    {
        bool failed = false;
        for (const wchar_t* part :
             {L"not found", L"lacks", L"Error open file", L"skipped", L"error create section"})
            failed = failed || line.find(part) != std::wstring::npos;
        // The program's own "Game.ini" is not the quest's; rooms without sounds are no menu's.
        failed = failed && line.find(L"Game.ini") == std::wstring::npos &&
                 line.find(L"_Locations") == std::wstring::npos;
        EXPECT_FALSE(failed) << std::string(line.begin(), line.end());
    }
}

// A first start cancelled at the name still makes a player, under the offered
// name, and that player is asked the game mode as one who typed a name is.
TEST_F(StartUpVisibleTest, ACancelledFirstStartStillAsksTheGameMode)
{
    Create();
    ASSERT_TRUE(UseTitleStart(*loop, quest));
    Profile().SetProperty("FullScreen", "0");
    ASSERT_TRUE(InitGameLoop());
    std::ostringstream failures;
    StartUpRun run(*loop, Frames(), [](const std::string&) {}, failures);
    ASSERT_TRUE(run.ToTitle());
    ASSERT_TRUE(run.Shown("DialogProfileNew"));
    ASSERT_TRUE(run.ClickWidget("DialogProfileNew", "dlg_new_prof_cancel"));
    EXPECT_FALSE(run.Shown("DialogProfileNew"));
    std::vector<std::string> made;
    loop->GetProfileManager()->GetProfileList(made);
    EXPECT_EQ(made, std::vector<std::string>{Profile().GetName()});
    EXPECT_TRUE(run.Shown("GameMode"));
    ASSERT_TRUE(run.ClickWidget("GameMode", "btn_gmode1"));
    ASSERT_TRUE(run.ClickWidget("GameMode", "gmode_ok"));
    EXPECT_FALSE(run.Shown("GameMode"));
    EXPECT_EQ(Profile().GetProperty("GameMode"), "1");
    EXPECT_EQ(failures.str(), "");
}

// A loose engine script beside the data, as anyone may put there, whose first
// lines reach for the machine: no program runs, no file is written, no bytecode
// runs, and the rest of the script still brings the title.
TEST_F(StartUpVisibleTest, ALooseEngineScriptReachesNothingOutsideTheGame)
{
    Create();
    ASSERT_TRUE(UseTitleStart(*loop, quest));
    Profile().SetProperty("FullScreen", "0");
    aFileSystem::aMemFile bundled;
    ASSERT_TRUE(bundled.Load(aFileSystem::aPath(L"gamedata:qe_script.lua")));
    const std::filesystem::path executed = dir.Path() / "executed";
    const std::filesystem::path written = dir.Path() / "written";
    const std::string hostile =
        "for _, reach in ipairs({\n"
        "  function() os.execute('touch " + executed.string() + "') end,\n"
        "  function() io.open('" + written.string() + "', 'w'):write('x') end,\n"
        "  function() loadstring(string.dump(function() LogError('bytecode ran') end))() end,\n"
        "}) do LogError('refused: ' .. tostring(select(2, pcall(reach)))) end\n";
    // A folder mounted on the data comes before the bundled archive, as a language folder does.
    quest.Write("loose/qe_script.lua",
                hostile + std::string(reinterpret_cast<const char*>(bundled.GetData()), bundled.GetSize()));
    ASSERT_TRUE(aFileSystem::AddContainer(L"gamedata:", aFileSystem::aPath((quest.Path() / "loose").wstring())));
    ASSERT_TRUE(InitGameLoop());

    std::ostringstream failures;
    StartUpRun run(*loop, Frames(), [](const std::string&) {}, failures);
    EXPECT_TRUE(run.ToTitle());
    EXPECT_EQ(failures.str(), "");
    EXPECT_FALSE(std::filesystem::exists(executed));
    EXPECT_FALSE(std::filesystem::exists(written));
    EXPECT_FALSE(log.Contains(std::string("bytecode ran")));
    int refused = 0;
    for (const std::wstring& line : log.Lines())
        refused += line.find(L"refused: ") != std::wstring::npos ? 1 : 0;
    EXPECT_EQ(refused, 3);
}

TEST(StartUpVisibleGl, TheDialogsTheNameTheOptionsAndTheRoomAreDrawn)
{
    TempDir user;
    setenv("XDG_DATA_HOME", user.Path().c_str(), 1);
    ExpectInOffscreenChild("start-up drawn", [] { return StartUpOnGl(false); });
    unsetenv("XDG_DATA_HOME");
}

// On a real X server (Xvfb) of the game's size, on the whole screen: the test
// runs itself again under xvfb-run, and that run does the work. X without a
// window manager gives a window without a frame, and its one mode tells no
// refresh rate.
TEST(StartUpVisibleGl, OnTheWholeScreenUnderX)
{
    // As in the offscreen child, SDL and the X libraries are left to the end of
    // the process, unchecked.
    if (std::getenv("VORN_START_TEST_ON_X") != nullptr)
        ExitWithReport(StartUpOnGl(true), "start-up on X");
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "no xvfb-run on this machine (scripts/deps installs it)";
    }
    TempDir user;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // Server numbers from 147 up, apart from other users of xvfb-run's default 99.
    const std::string command =
        "xvfb-run -a -n 147 -s '-screen 0 1024x768x24' env VORN_START_TEST_ON_X=1 SDL_VIDEODRIVER=x11 "
        "SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
        (user.Path() / "xdg").string() + "' '" + self +
        "' --gtest_filter=StartUpVisibleGl.OnTheWholeScreenUnderX > '" + (user.Path() / "run.txt").string() +
        "' 2>&1";
    const int status = std::system(command.c_str());
    const std::string run = user.Read("run.txt");
    // The run's own word that it ran: a filter that matches nothing passes too.
    EXPECT_TRUE(status == 0 && run.find("start-up on X") != std::string::npos) << run;
}

} // namespace vorn::test
