#include "engine/core/ILog.h"
#include "engine/core/WinApplication.h"
#include "engine/core/aRandom.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Widget.h"
#include "game/app/CPreferences.h"
#include "game/app/GameProfile.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/CSplashBase.h"
#include "game/ui/SplashSequence.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CDialogBase.h"
#include "quest/script/CDialogManager.h"
#include "quest/world/CChapterBase.h"
#include "tests/game/app/GameLoopFixture.h"
#include "tests/game/app/StartUpRun.h"
#include "tests/support/Doubles.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace vorn::test
{
namespace
{

namespace Key = platform::Key;
using aFileSystem::aPath;

std::wstring Resolved(const wchar_t* path)
{
    return aFileSystem::aFSCore::GetInstance()->ResolvePath(aPath(path), false);
}

float GroupVolume(const char* name)
{
    aSound::aFmodMainChannelsGroup* const group = aSound::GetMainGroupInterface(name, false);
    return group != nullptr ? group->GetVolume() : -1.0f;
}

// A failed save told in the game's words: what happened, why (a folder in the
// way), and the file.
void ExpectToldInTheWordsOfTheClose(const std::wstring& text, const std::filesystem::path& save)
{
    for (const char* name : {"save_failed_close", "save_reason_folder"})
    {
        const std::wstring part = aResManager::GetInstance()->GetStringText(name, "_Common", false);
        EXPECT_FALSE(part.empty()) << name;
        EXPECT_NE(text.find(part), std::wstring::npos) << WStringToString(text);
    }
    EXPECT_NE(text.find(save.wstring()), std::wstring::npos) << WStringToString(text);
}

// What the game's own message window tells now; empty when it is closed.
std::wstring NoticeShown()
{
    const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    const qe::CDialogBase* const notice = ui != nullptr ? ui->GetDialog("DialogOk") : nullptr;
    if (notice == nullptr || !notice->IsShown())
        return L"";
    return notice->GetWindow()->FindChild("Caption", true)->GetText();
}

} // namespace

TEST(GameLoopRules, TheSeedIsTheUnsignedProductOfTheDate)
{
    struct Case
    {
        aDate date;
        uint32_t seed;
    };
    const Case cases[] = {
        {MakeDate(2013, 3, 7, 9, 5, 2), 2013u * 7 * 2 * 5 * 9},
        // 2013 x 31 x 59 x 59 x 23 does not fit an int: it wraps as unsigned.
        {MakeDate(2013, 12, 31, 23, 59, 59), 701204093u},
        {MakeDate(2013, 3, 7, 0, 5, 2), 0u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGameLoop::MakeSeed(c.date), c.seed) << c.date.hour << ":" << c.date.minute;
}

TEST(GameLoopRules, TheBuildLineNamesTheBuildAndTheStart)
{
    EXPECT_EQ(CGameLoop::MakeBuildLine(MakeDate(2013, 3, 7, 9, 5, 2)),
              "Release build: 81 compilation of 07.03.2013 09:05:02");
    EXPECT_EQ(CGameLoop::MakeBuildLine(MakeDate(2026, 12, 13, 23, 59, 0)),
              "Release build: 81 compilation of 13.12.2026 23:59:00");
}

TEST(GameLoopRules, TheLimiterSleepsTheRestOfTheDisplayPeriod)
{
    struct Case
    {
        double now;
        float dt;
        uint32_t rate;
        double deadline; // before; negative: none yet
        uint32_t sleep;
        double deadlineAfter;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        // A first frame waits out the rest of its period.
        {1000, 0.010f, 60, -1, 6, 1006.6667},
        {1000, 0.0f, 60, -1, 16, 1016.6667},
        {1000, 0.5f, 60, -1, 0, 1000},
        {1000, 1.0f / 60, 60, -1, 0, 1000},
        {1000, 0.005f, 0, -1, 5, 1005},
        {1000, 0.005f, 1001, -1, 5, 1005},
        {1000, 0.005f, 1000, -1, 0, 1000},
        {1000, 0.001f, 200, -1, 3, 1004},
        {1000, std::nanf(""), 60, -1, 0, 1000},
        {1000, -1.0f, 60, -1, 16, 1016.6667},
        // Then it sleeps to the deadline one period on, whatever dt says.
        {1010, 0.0167f, 60, 1000, 6, 1016.6667},
        {1001, 0.0f, 60, 1000, 15, 1016.6667},
        {1006, 0.02f, 100, 1000, 4, 1010},
        // An overrun, or a clock that is not a number, starts the count again.
        {1020, 0.001f, 60, 1000, 0, 1020},
        {1016.6667, 0.001f, 60, 1000, 0, 1016.6667},
        {nan, 0.001f, 60, 1000, 0, -1},
        {1000, 0.001f, 60, nan, 15, 1015.6667},
        // A clock that went back holds the game one period at most.
        {500, 0.001f, 60, 1000, 16, 516.6667},
    };
    for (const Case& c : cases)
    {
        double deadline = c.deadline;
        EXPECT_EQ(CGameLoop::LimiterSleepMs(c.now, c.dt, c.rate, deadline), c.sleep)
            << c.now << " " << c.dt << " at " << c.rate << " after " << c.deadline;
        EXPECT_NEAR(deadline, c.deadlineAfter, 1e-3) << c.now << " " << c.dt << " after " << c.deadline;
    }
}

TEST(GameLoopRules, ProfileVolumesAreClampedAndANaNGivesTheDefault)
{
    struct Case
    {
        const char* text;
        const char* property;
        float volume;
    };
    const Case cases[] = {
        {"0.3", "SoundVolume", 0.3f},   {"nan", "SoundVolume", 0.5f}, {"NAN", "MusicVolume", 0.25f},
        {"-0.5", "SoundVolume", 0.0f},  {"7", "AmbientVolume", 1.0f}, {"inf", "MusicVolume", 1.0f},
        {"-inf", "MusicVolume", 0.0f},  {"", "SoundVolume", 0.0f},    {"0.75x", "AmbientVolume", 0.75f},
        {"1e400", "SoundVolume", 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(ParseProfileVolume(c.text, c.property), c.volume) << c.text << " " << c.property;
    // No profile manager: the registered defaults.
    EXPECT_FLOAT_EQ(GetProfileVolume("MusicVolume"), 0.25f);
    EXPECT_FLOAT_EQ(GetProfileVolume("AmbientVolume"), 0.5f);
}

TEST_F(GameLoopTest, TheFirstStageMountsTheDataAndMakesThePerUserFolder)
{
    ASSERT_TRUE(CreateGameLoop());
    loop = dynamic_cast<CGameLoop*>(IGameLoop::GetInstance());
    ASSERT_NE(loop, nullptr);
    // A second loop is refused while one exists.
    EXPECT_FALSE(CreateGameLoop());

    const std::filesystem::path user = dir.Path() / "xdg" / "Quorvin" / "Marrowfield Gate";
    EXPECT_TRUE(std::filesystem::is_directory(user));
    EXPECT_TRUE(aFileSystem::FolderExists(aPath(L"userappdata:")));
    EXPECT_EQ(aFileSystem::GetRealName(aPath(L"userappdata:x")), (user / "x").wstring());
    EXPECT_EQ(Resolved(L"gamedata:"), Resolved(L"home:GameData") + L"\\");
    // The quest comes from the bundled archive.
    EXPECT_TRUE(aFileSystem::FileExists(aPath(L"gamedata:qe_setup.ini")));
    EXPECT_TRUE(aFileSystem::FileExists(aPath(L"gamedata:qe_script.lua")));

    ASSERT_NE(loop->GetProfileManager(), nullptr);
    EXPECT_NE(loop->GetProfileManager()->GetState(), qe::PMS_NotInitialised);
    for (size_t i = 0; i < kGameProfilePropertyCount; ++i)
    {
        const qe::ProfileProperty* const property =
            loop->GetProfileManager()->FindProperty(kGameProfileProperties[i].name);
        ASSERT_NE(property, nullptr) << kGameProfileProperties[i].name;
        EXPECT_EQ(property->defaultValue, kGameProfileProperties[i].defaultValue);
        EXPECT_EQ(property->copyFlag, kGameProfileProperties[i].copyFlag);
    }
    // The window is made from the profile's "FullScreen", on by default.
    EXPECT_TRUE(loop->GetPreferences()->GetFullScreen());
    ASSERT_NE(loop->GetGameSettings(), nullptr);
    EXPECT_EQ(loop->GetGameSettings()->GameModes.size(), 2u);
    // Nothing of the second stage yet.
    EXPECT_EQ(loop->GetGraphServer(), nullptr);
    EXPECT_EQ(loop->GetEngine(), nullptr);
}

TEST_F(GameLoopTest, TheSecondStageLogsTheFirstStagesLinesThenTheBuildAndSeeds)
{
    Create();
    LogLine("a line of the first stage");
    EXPECT_FALSE(log.Contains("a line of the first stage"));
    ASSERT_TRUE(InitGameLoop());

    const std::vector<std::wstring>& lines = log.Lines();
    const auto kept = std::find(lines.begin(), lines.end(), L"a line of the first stage");
    const auto build = std::find_if(
        lines.begin(), lines.end(),
        [](const std::wstring& line)
        { return line.find(L"Release build: 81 compilation of 07.03.2013 09:05:02") != std::wstring::npos; });
    ASSERT_NE(kept, lines.end());
    ASSERT_NE(build, lines.end());
    EXPECT_LT(kept - lines.begin(), build - lines.begin());

    // The engine's generator was seeded: the draws repeat those of the seed.
    std::vector<int32_t> drawn;
    for (int i = 0; i < 4; ++i)
        drawn.push_back(Random());
    SeedRandom(2013u * 7 * 2 * 5 * 9);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(drawn[i], Random());
}

TEST_F(GameLoopTest, TheSecondStageNamesTheFoldersAndMakesTheServerFromTheProfile)
{
    struct Case
    {
        const char* flags;
        bool fullScreen;
        bool vsync;
        bool alternateCursor;
    };
    const Case cases[] = {
        {"1", true, true, false},
        {"0", false, false, true},
    };
    for (const Case& c : cases)
    {
        Create();
        for (const char* name : {"FullScreen", "VSync", "CustomCursors"})
            Profile().SetProperty(name, c.flags);
        ASSERT_TRUE(InitGameLoop()) << c.flags;
        EXPECT_EQ(Server().IsFullscreen(), c.fullScreen) << c.flags;
        EXPECT_EQ(Server().GetVSync(), c.vsync) << c.flags;
        EXPECT_EQ(Server().IsAlternateCursor(), c.alternateCursor) << c.flags;
        EXPECT_EQ(Profile().GetProperty("FullScreen"), c.flags) << c.flags;
        EXPECT_EQ(Server().GetGameWidth(), 1024);
        EXPECT_EQ(Server().GetGameHeight(), 768);
        DestroyGameLoop();
        EXPECT_EQ(IGameLoop::GetInstance(), nullptr);
    }

    Create();
    ASSERT_TRUE(InitGameLoop());
    EXPECT_EQ(Resolved(L"images:a.png"), Resolved(L"gamedata:Images\\a.png"));
    EXPECT_EQ(Resolved(L"gui:a.gui"), Resolved(L"gamedata:GUI\\a.gui"));
    EXPECT_EQ(Resolved(L"branding:settings.ini"), Resolved(L"home:Branding\\settings.ini"));
    EXPECT_NE(loop->GetResManager(), nullptr);
    EXPECT_NE(loop->GetInputServer(), nullptr);
}

TEST_F(GameLoopTest, VolumesComeFromTheProfileClamped)
{
    Create();
    ASSERT_TRUE(InitGameLoop());
    EXPECT_FLOAT_EQ(GroupVolume("~Music~"), 0.25f);
    EXPECT_FLOAT_EQ(GroupVolume("~SFX~"), 0.5f);
    DestroyGameLoop();

    Create();
    Profile().SetProperty("MusicVolume", "nan");
    Profile().SetProperty("SoundVolume", "3.5");
    Profile().SetProperty("AmbientVolume", "-1");
    ASSERT_TRUE(InitGameLoop());
    EXPECT_FLOAT_EQ(GroupVolume("~Music~"), 0.25f);
    EXPECT_FLOAT_EQ(GroupVolume("~SFX~"), 1.0f);
    EXPECT_FLOAT_EQ(GroupVolume("~Ambients~"), 0.0f);
}

TEST_F(GameLoopTest, SplashesRunFirstOnACappedStepAndTheirLastFrameStartsTheEngine)
{
    // Windowed with vertical sync: every frame but the last of the splashes sleeps.
    Create();
    Profile().SetProperty("FullScreen", "0");
    ASSERT_TRUE(InitGameLoop());
    ASSERT_NE(loop->GetSplashSequence(), nullptr);
    EXPECT_EQ(Engine().GetTopState(), qe::QES_Initialised);

    // A long frame advances the splash by the cap only.
    EXPECT_TRUE(Step(0.5f));
    ASSERT_NE(loop->GetSplashSequence()->GetCurrent(), nullptr);
    EXPECT_FLOAT_EQ(loop->GetSplashSequence()->GetCurrent()->GetTime(), 0.04f);
    EXPECT_TRUE(Step(0.03f));
    EXPECT_FLOAT_EQ(loop->GetSplashSequence()->GetCurrent()->GetTime(), 0.07f);

    // Into each splash's show (the picture's, then the video's), where Space
    // skips to its half-second fade-out; the frame in which the sequence ends
    // starts the engine.
    for (size_t left = 2; left > 0; --left)
    {
        ASSERT_NE(loop->GetSplashSequence(), nullptr);
        ASSERT_EQ(loop->GetSplashSequence()->GetSplashCount(), left);
        for (int i = 0; i < 15; ++i)
            Step(0.04f);
        EXPECT_TRUE(Step(0.01f, {Key::Space}));
        int frames = 0;
        const auto showing = [&] {
            return loop->GetSplashSequence() != nullptr &&
                   loop->GetSplashSequence()->GetSplashCount() == left;
        };
        while (showing() && frames < 150)
        {
            sleeps.clear();
            EXPECT_TRUE(Step(0.005f));
            ++frames;
            // Limited (the clock stands still here, so the sleep is a whole period).
            if (loop->GetSplashSequence() != nullptr)
            {
                EXPECT_EQ(sleeps, std::vector<uint32_t>{16}) << frames;
            }
        }
        EXPECT_EQ(frames, 100) << left;
    }
    ASSERT_EQ(loop->GetSplashSequence(), nullptr);
    EXPECT_GE(Engine().GetTopState(), qe::QES_Started);
    // That frame neither read keys nor slept, though it was short.
    EXPECT_TRUE(sleeps.empty());

    // The bundled quest then plays its chapter on the demo room.
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
}

TEST_F(GameLoopTest, WithoutSplashesTheEngineStartsInTheSecondStage)
{
    Create();
    quest.Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
    ASSERT_TRUE(loop->GetPreferences()->Load(aPath(quest.Path().wstring() + L"/Game.ini")));
    ASSERT_TRUE(InitGameLoop());
    EXPECT_EQ(loop->GetSplashSequence(), nullptr);
    EXPECT_GE(Engine().GetTopState(), qe::QES_Started);
}

// The second stage ends with a frame on screen, cleared before it is drawn,
// on a start in a window or full screen, with splashes or without; a device
// that is lost or needs a reset at that moment only skips the frame (a reset
// is made), and the start goes on to play. A second start in the process does
// the same.
TEST_F(GameLoopTest, TheSecondStageDrawsTheFirstFrameOrSkipsItOnALostDevice)
{
    using platform::gfx::HeadlessOp;
    using platform::gfx::Result;
    struct Case
    {
        const char* name;
        Result level;
        bool fullScreen;
        bool splashes;
    };
    const Case cases[] = {
        {"windowed", Result::Ok, false, false},
        {"full screen", Result::Ok, true, false},
        {"splashes", Result::Ok, false, true},
        {"lost", Result::DeviceLost, false, false},
        {"lost under splashes, full screen", Result::DeviceLost, true, true},
        {"not reset", Result::DeviceNotReset, false, false},
        {"not reset, full screen", Result::DeviceNotReset, true, false},
    };
    for (const Case& c : cases)
    {
        DestroyGameLoop();
        machine->ClearCalls();
        Create();
        Profile().SetProperty("FullScreen", c.fullScreen ? "1" : "0");
        quest.Write("Game.ini", c.splashes ? "[Game]\nSplashScrEnabled=1\n" : "[Game]\nSplashScrEnabled=0\n");
        ASSERT_TRUE(loop->GetPreferences()->Load(aPath(quest.Path().wstring() + L"/Game.ini"))) << c.name;
        machine->QueueCooperativeLevel(c.level);
        ASSERT_TRUE(InitGameLoop()) << c.name;
        EXPECT_EQ(loop->GetSplashSequence() != nullptr, c.splashes) << c.name;
        const bool drawn = c.level == Result::Ok;
        EXPECT_EQ(machine->Count(HeadlessOp::Present), drawn ? 1u : 0u) << c.name;
        EXPECT_EQ(machine->Count(HeadlessOp::Reset), c.level == Result::DeviceNotReset ? 1u : 0u) << c.name;
        if (drawn)
        {
            const std::vector<std::string> frame =
                Texts({HeadlessOp::Clear, HeadlessOp::BeginScene, HeadlessOp::EndScene, HeadlessOp::Present});
            // Cleared (the wide target too, full screen), then one scene shown.
            ASSERT_GE(frame.size(), 4u) << c.name;
            EXPECT_EQ(frame.front(), "Clear Target|Stencil FF000000 1 0") << c.name;
            EXPECT_EQ(std::vector<std::string>(frame.end() - 3, frame.end()),
                      (std::vector<std::string>{"BeginScene", "EndScene", "Present"}))
                << c.name;
        }
        EXPECT_TRUE(RunUntilState(qe::QES_Playing, 1200)) << c.name;
    }
}

TEST_F(GameLoopTest, AnEngineThatQuitsEndsTheLoop)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    EXPECT_TRUE(Step(1.0f / 60));
    Engine().ExitEngine();
    EXPECT_FALSE(Step(1.0f / 60));
}

TEST_F(GameLoopTest, TheLimiterSleepsOnlyWindowedWithVerticalSync)
{
    struct Case
    {
        const char* name;
        const char* fullScreen;
        const char* vsync;
        uint32_t rate;
        float dt;
        std::vector<uint32_t> sleeps;
    };
    const Case cases[] = {
        {"windowed at 60", "0", "1", 60, 0.010f, {6}},  {"a long frame", "0", "1", 60, 0.5f, {}},
        {"no rate reported", "0", "1", 0, 0.004f, {5}}, {"full screen", "1", "1", 60, 0.010f, {}},
        {"no vertical sync", "0", "0", 60, 0.010f, {}},
    };
    for (const Case& c : cases)
    {
        machine->desktop.refreshRate = c.rate;
        Create();
        Profile().SetProperty("FullScreen", c.fullScreen);
        Profile().SetProperty("VSync", c.vsync);
        quest.Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
        loop->GetPreferences()->Load(aPath(quest.Path().wstring() + L"/Game.ini"));
        ASSERT_TRUE(InitGameLoop()) << c.name;
        sleeps.clear();
        Step(c.dt);
        EXPECT_EQ(sleeps, c.sleeps) << c.name;
        DestroyGameLoop();
    }
}

// The shell measures each frame over Update and Render, the limiter's sleep
// included; the limiter must still give an even display rate.
TEST_F(GameLoopTest, TheLimiterHoldsAnEvenRateOverManyFrames)
{
    machine->desktop.refreshRate = 60;
    for (const double work : {1.0, 5.0, 10.0})
    {
        SCOPED_TRACE(work);
        Create();
        Profile().SetProperty("FullScreen", "0");
        Profile().SetProperty("VSync", "1");
        quest.Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
        loop->GetPreferences()->Load(aPath(quest.Path().wstring() + L"/Game.ini"));
        ASSERT_TRUE(InitGameLoop());
        loop->SetSleepFunction([this](uint32_t ms) { time.Advance(ms); });
        const double start = time.GetMilliseconds();
        std::vector<double> frames;
        double dt = 0.0;
        for (int frame = 0; frame < 300; ++frame)
        {
            const double begin = time.GetMilliseconds();
            time.Advance(work);
            Step(float(dt / 1000.0));
            dt = time.GetMilliseconds() - begin;
            frames.push_back(dt);
        }
        const double fps = 300.0 * 1000.0 / (time.GetMilliseconds() - start);
        EXPECT_NEAR(fps, 60.0, 1.0);
        // The shell's first step is 0, so the first frame's length is unknown
        // to the limiter: it waits a whole period after its work. From the
        // second frame on the deadline runs.
        double widest = 0.0;
        for (size_t i = 2; i < frames.size(); ++i)
            widest = std::max(widest, std::abs(frames[i] - frames[i - 1]));
        EXPECT_LE(widest, 2.0);
        DestroyGameLoop();
    }
}

TEST_F(GameLoopTest, AltEnterSwitchesTheModeWhenEnterGoesUp)
{
    struct Case
    {
        const char* name;
        std::vector<std::vector<uint8_t>> frames;
        bool portrait;
        bool switched;
    };
    const Case cases[] = {
        {"left Alt held, Enter up",
         {{Key::LeftAlt}, {Key::LeftAlt, Key::Return}, {Key::LeftAlt}},
         false,
         true},
        {"right Alt and Enter down together, Enter up",
         {{Key::RightAlt, Key::Return}, {Key::RightAlt}},
         false,
         true},
        {"Enter down only", {{Key::LeftAlt}, {Key::LeftAlt, Key::Return}}, false, false},
        {"Alt up first", {{Key::LeftAlt, Key::Return}, {Key::Return}, {}}, false, false},
        {"keypad Enter", {{Key::LeftAlt, Key::NumpadEnter}, {Key::LeftAlt}}, false, false},
        {"the server cannot switch", {{Key::LeftAlt, Key::Return}, {Key::LeftAlt}}, true, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(c.portrait ? StartWindowedInPlay(768, 1024) : StartWindowedInPlay(1280, 1024)) << c.name;
        for (const std::vector<uint8_t>& keys : c.frames)
            Step(1.0f / 60, keys);
        EXPECT_EQ(Server().IsFullscreen(), c.switched) << c.name;
        // The profile follows in memory; "Pause" went up and comes down in the next frame.
        EXPECT_EQ(Profile().GetPropertyBool("FullScreen"), c.switched) << c.name;
        EXPECT_FALSE(aSound::GetEngine().GetGlobalPause()) << c.name;
        qe::CDialogBase* const pause = Engine().GetDialogManager().GetDialog("Pause");
        ASSERT_NE(pause, nullptr);
        // Alt goes up a frame before a held Enter, which switches nothing more.
        const std::vector<uint8_t>& last = c.frames.back();
        const bool enterHeld = std::find(last.begin(), last.end(), Key::Return) != last.end();
        Step(1.0f / 60, enterHeld ? std::vector<uint8_t>{Key::Return} : std::vector<uint8_t>{});
        EXPECT_FALSE(pause->IsShown()) << c.name;
        Step(1.0f / 60);
        EXPECT_EQ(Server().IsFullscreen(), c.switched) << c.name;
        DestroyGameLoop();
    }
}

// A quick Alt+Enter lets go of both keys before the next frame is read: Alt counts
// as it was when Enter went down.
TEST_F(GameLoopTest, AQuickAltEnterSwitchesTheModeByTheAltOfEntersPress)
{
    using Frame = platform::HeadlessInputSystem::Frame;
    const auto frame = [](std::vector<uint8_t> keys, std::vector<uint8_t> presses, std::vector<bool> alts)
    {
        Frame f;
        f.keys = std::move(keys);
        f.presses = std::move(presses);
        f.altPresses = std::move(alts);
        return f;
    };
    const auto unfocused = []
    {
        Frame f;
        f.focused = false;
        return f;
    };
    struct Case
    {
        const char* name;
        std::vector<Frame> frames;
        bool switched;
    };
    const Case cases[] = {
        {"both down and up between two frames",
         {frame({}, {Key::LeftAlt, Key::Return}, {false, true})},
         true},
        {"both down in one frame, both up in the next",
         {frame({Key::RightAlt, Key::Return}, {Key::RightAlt, Key::Return}, {false, true}), frame({}, {}, {})},
         true},
        {"Enter without Alt at its press", {frame({}, {Key::Return, Key::LeftAlt}, {false, false})}, false},
        {"Alt let go a frame before Enter",
         {frame({Key::LeftAlt, Key::Return}, {Key::LeftAlt, Key::Return}, {false, true}),
          frame({Key::Return}, {}, {}), frame({}, {}, {})},
         false},
        {"keypad Enter", {frame({}, {Key::LeftAlt, Key::NumpadEnter}, {false, true})}, false},
        // Held as the window loses the focus: the keys read as up, but nobody let go of them.
        {"both held as the focus goes",
         {frame({Key::LeftAlt, Key::Return}, {Key::LeftAlt, Key::Return}, {false, true}), unfocused()},
         false},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(StartWindowedInPlay(1280, 1024)) << c.name;
        for (const Frame& f : c.frames)
        {
            devices.Push(f);
            loop->Update(1.0f / 60);
            loop->Render();
        }
        EXPECT_EQ(Server().IsFullscreen(), c.switched) << c.name;
        // One switch only: the next frames switch nothing back.
        Step(1.0f / 60);
        Step(1.0f / 60);
        EXPECT_EQ(Server().IsFullscreen(), c.switched) << c.name;
        DestroyGameLoop();
    }
}

TEST_F(GameLoopTest, TheSwitchedModeReachesTheProfileOnDiskWithTheSave)
{
    const std::filesystem::path profiles = dir.Path() / "xdg" / "Quorvin" / "Marrowfield Gate" / "Profiles";
    const auto switchMode = [this]
    {
        ASSERT_TRUE(RunUntilState(qe::QES_Playing));
        ASSERT_FALSE(Server().IsFullscreen());
        Step(1.0f / 60, {Key::LeftAlt, Key::Return});
        Step(1.0f / 60, {Key::LeftAlt});
        ASSERT_TRUE(Server().IsFullscreen());
    };
    const auto close = [this]
    {
        EXPECT_TRUE(loop->OnClose());
        DestroyGameLoop();
    };

    // The default player exists in memory only until the game in play is saved
    // on closing: the save makes it, with the mode it has then.
    Create();
    Profile().SetProperty("FullScreen", "0");
    ASSERT_TRUE(InitGameLoop());
    switchMode();
    EXPECT_FALSE(std::filesystem::exists(profiles / "Player"));
    close();
    EXPECT_TRUE(std::filesystem::exists(profiles / "Player" / "Player.profile"));
    Create();
    EXPECT_EQ(Profile().GetName(), "Player");
    EXPECT_EQ(Profile().GetProperty("FullScreen"), "1");
    DestroyGameLoop();

    Create();
    ASSERT_TRUE(loop->GetProfileManager()->CreateProfile("Ann", true));
    Profile().SetProperty("FullScreen", "0");
    ASSERT_TRUE(InitGameLoop());
    switchMode();
    close();

    // The next start reads it back, and makes its window from it.
    Create();
    EXPECT_EQ(Profile().GetName(), "Ann");
    EXPECT_EQ(Profile().GetProperty("FullScreen"), "1");
    EXPECT_TRUE(loop->GetPreferences()->GetFullScreen());
}

TEST_F(GameLoopTest, SysRqSavesAScreenshotWhenItGoesUp)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    const std::filesystem::path shots = dir.Path() / "xdg" / "Quorvin" / "Marrowfield Gate" / "ScreenShots";
    Step(1.0f / 60, {Key::SysRq});
    EXPECT_FALSE(std::filesystem::exists(shots) && !std::filesystem::is_empty(shots));
    Step(1.0f / 60);
    ASSERT_TRUE(std::filesystem::is_directory(shots));
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(shots))
        files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".bmp");
}

TEST_F(GameLoopTest, LosingTheFocusShowsPauseAndPausesTheSoundUntilTheFirstActiveFrame)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    qe::CDialogBase* const pause = Engine().GetDialogManager().GetDialog("Pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_FALSE(pause->IsShown());

    loop->OnActivate(false);
    EXPECT_TRUE(pause->IsShown());
    EXPECT_TRUE(aSound::GetEngine().GetGlobalPause());
    // Under "Pause", how to go on, from the string table.
    const GUI::Widget* const goOn = pause->GetWindow()->FindChild("PauseGoOn", true);
    ASSERT_NE(goOn, nullptr);
    EXPECT_TRUE(goOn->IsVisible(true));
    EXPECT_EQ(goOn->GetText(), L"Click to go on");
    // Drawn on top of its siblings.
    const std::vector<GUI::Widget*>& windows = pause->GetWindow()->GetParent()->GetRenderOrder();
    EXPECT_EQ(windows.back(), pause->GetWindow());

    loop->OnActivate(true);
    EXPECT_FALSE(aSound::GetEngine().GetGlobalPause());
    EXPECT_TRUE(pause->IsShown());
    Step(1.0f / 60);
    EXPECT_FALSE(pause->IsShown());
}

TEST_F(GameLoopTest, ClosingTheWindowSavesOnlyAPlayingGameAndAFailedWriteKeepsTheOldSave)
{
    RecordingMsgBox boxes;
    const auto saves = [this]
    {
        int count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path()))
            count += entry.path().extension() == ".save" ? 1 : 0;
        return count;
    };
    // The default player keeps no saves: a player of their own.
    Create();
    ASSERT_TRUE(loop->GetProfileManager()->CreateProfile("Ann", true));
    ASSERT_TRUE(InitGameLoop());
    // Splashes are running: nothing to save.
    EXPECT_TRUE(loop->OnClose());
    EXPECT_EQ(saves(), 0);

    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    EXPECT_TRUE(loop->OnClose());
    EXPECT_EQ(saves(), 1);
    const std::filesystem::path save = aFileSystem::GetRealName(Engine().GetSaveFilePath());
    ASSERT_TRUE(std::filesystem::exists(save));
    const std::string saved = dir.Read(std::filesystem::relative(save, dir.Path()).string());

    EXPECT_TRUE(boxes.shown.empty());

    // A folder in the way of the temporary file: the close still goes on, the old save stays,
    // and a message box tells the player, naming the failure.
    std::filesystem::create_directory(save.string() + ".tmp~");
    log.Clear();
    Step(1.0f / 60);
    EXPECT_TRUE(loop->OnClose());
    EXPECT_TRUE(log.Contains("Error saving game"));
    EXPECT_EQ(dir.Read(std::filesystem::relative(save, dir.Path()).string()), saved);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].second, MSGBOX_ERROR);
    ExpectToldInTheWordsOfTheClose(boxes.shown[0].first, save);
}

// A folder where the save belongs: the player hears it as the game starts, the
// folder stays, and the failed save at closing tells the cause.
TEST_F(GameLoopTest, ASaveReplacedByAFolderIsToldAtPlay)
{
    Create();
    ASSERT_TRUE(loop->GetProfileManager()->CreateProfile("Ann", true));
    ASSERT_TRUE(InitGameLoop());
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    ASSERT_TRUE(loop->OnClose());
    const std::filesystem::path save = aFileSystem::GetRealName(Engine().GetSaveFilePath());
    DestroyGameLoop();
    ASSERT_TRUE(std::filesystem::remove(save));
    std::filesystem::create_directories(save / "kept");

    RecordingMsgBox boxes;
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    // The autosaves of the first room fail for the same folder: no news.
    for (int i = 0; i < 120; ++i)
        Step(1.0f / 60);
    ASSERT_EQ(boxes.shown.size(), 1u);
    const std::wstring told = aResManager::GetInstance()->GetStringText("save_is_folder", "_Common", false);
    EXPECT_FALSE(told.empty());
    EXPECT_EQ(boxes.shown[0].first, told + L"\n" + save.wstring());
    EXPECT_TRUE(loop->OnClose());
    ASSERT_EQ(boxes.shown.size(), 2u);
    EXPECT_NE(boxes.shown[1].first.find(
                  aResManager::GetInstance()->GetStringText("save_reason_folder", "_Common", false)),
              std::wstring::npos);
    EXPECT_TRUE(std::filesystem::is_directory(save / "kept"));
}

// An autosave at a room change that fails is told at once, in the words of a
// failed save at the close, and once: the next room change failing too is no news.
TEST_F(GameLoopTest, AFailedAutosaveIsToldOnceInTheWordsOfTheClose)
{
    RecordingMsgBox boxes;
    Create();
    ASSERT_TRUE(loop->GetProfileManager()->CreateProfile("Ann", true));
    ASSERT_TRUE(InitGameLoop());
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    const auto settled = [this]
    {
        const auto& chapter = Engine().GetCurrentChapter();
        return chapter != nullptr && chapter->GetStates() == std::vector<int32_t>{qe::CChapterBase::CS_Work};
    };
    const auto jump = [this, &settled](const char* room)
    {
        EXPECT_TRUE(Engine().GetCurrentChapter()->JumpRoom(room)) << room;
        EXPECT_TRUE(FramesUntil(settled, [this] { Step(1.0f / 60); }, 1200)) << room;
        for (int i = 0; i < 5; ++i)
            Step(1.0f / 60);
    };
    ASSERT_TRUE(FramesUntil(settled, [this] { Step(1.0f / 60); }, 1200));
    ASSERT_TRUE(boxes.shown.empty());
    // A folder in the way of the save's temporary file.
    const std::filesystem::path save = aFileSystem::GetRealName(Engine().GetSaveFilePath());
    std::filesystem::create_directories(save.string() + ".tmp~");
    jump("Gatehouse");
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].second, MSGBOX_ERROR);
    ExpectToldInTheWordsOfTheClose(boxes.shown[0].first, save);
    jump("Gate");
    EXPECT_EQ(boxes.shown.size(), 1u);
    // Saved again, then failing again: news again.
    std::filesystem::remove(save.string() + ".tmp~");
    jump("Gatehouse");
    EXPECT_EQ(boxes.shown.size(), 1u);
    std::filesystem::create_directories(save.string() + ".tmp~");
    jump("Gate");
    EXPECT_EQ(boxes.shown.size(), 2u);
}

// A profile folder that cannot be written, inside a "Profiles" that can: told
// as the game starts, once (the autosaves failing in it are no news).
TEST_F(GameLoopTest, AProfileFolderThatCannotBeWrittenIsToldAtStart)
{
    Create();
    ASSERT_TRUE(loop->GetProfileManager()->CreateProfile("Ann", true));
    const std::filesystem::path folder = aFileSystem::GetRealName(Profile().GetProfilePath());
    DestroyGameLoop();
    ASSERT_TRUE(std::filesystem::is_directory(folder));
    const ReadOnlyFolder readOnly(folder);
    if (!readOnly.Holds())
        GTEST_SKIP() << "this machine lets the tests write into any folder";
    RecordingMsgBox boxes;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(log.Contains("cannot be written"));
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    for (int i = 0; i < 120; ++i)
        Step(1.0f / 60);
    EXPECT_TRUE(boxes.shown.empty()) << "told in the game's own window";
    EXPECT_EQ(NoticeShown(),
              aResManager::GetInstance()->GetStringText("user_folder_readonly", "_Common", false));
}

// A story shipped in an archive whose list is empty: the player hears that the
// list is empty, and where it is: the path inside the archive, and the archive.
TEST_F(GameLoopTest, AnEmptyStoryListInTheArchiveIsToldAsEmptyAndWhereItIs)
{
    RecordingMsgBox boxes;
    Create();
    UseQuest({});
    const std::string strings = "\xEF\xBB\xBF"
                                "story_list_empty = \"The list is empty:\"\n"
                                "data_in_archive = \"inside the archive:\"\n"
                                "data_missing_from_archive = \"missing from the archive:\"\n";
    quest.Write("story.pak",
                ZipWriter()
                    .Stored("qe_setup.ini", "[Inventory]\nClass=Inventory\n")
                    .Stored("qe_script.lua", "function OnStartEngine()\n"
                                             "  resm:AddStringDirToTask('gamedata:Strings/_Common', '_Common')\n"
                                             "  resm:LoadTasksAtOnce()\n"
                                             "end\n")
                    .Folder("strings")
                    .Folder("strings/_common")
                    .Stored("strings/_common/saves.strings", strings)
                    .Folder("_chapters")
                    .Stored("_chapters/main.list", "\n")
                    .Bytes());
    const aFileSystem::aPath archive(quest.Path().wstring() + L"/story.pak");
    ASSERT_TRUE(aFileSystem::AddContainer(L"gamedata:", archive));
    quest.Write("Game.ini", "[Game]\nSplashScrEnabled=0\n");
    loop->GetPreferences()->Load(aFileSystem::aPath(quest.Path().wstring() + L"/Game.ini"));
    ASSERT_TRUE(InitGameLoop());
    ASSERT_EQ(Engine().GetTopState(), qe::QES_Started);
    EXPECT_FALSE(Engine().PlayGame("main.list", "ChapterBase", true));
    Step(1.0f / 60);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].first, L"The list is empty:\n_Chapters/main.list\ninside the archive:\nstory.pak");
    EXPECT_EQ(boxes.shown[0].second, MSGBOX_WARNING);
}

// A profile that cannot be written is shown when the window closes, with why.
TEST_F(GameLoopTest, AProfileThatCannotBeWrittenIsShownAtClose)
{
    Create();
    ASSERT_TRUE(loop->GetProfileManager()->CreateProfile("Ann", true));
    ASSERT_TRUE(InitGameLoop());
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    const std::filesystem::path file = aFileSystem::GetRealName(Profile().GetProfileFilePath());
    ASSERT_TRUE(std::filesystem::remove(file));
    std::filesystem::create_directories(file / "in the way");
    ASSERT_TRUE(Profile().SetProperty("MusicVolume", "0.5"));

    RecordingMsgBox boxes;
    EXPECT_TRUE(loop->OnClose());
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].second, MSGBOX_ERROR);
    const std::wstring& text = boxes.shown[0].first;
    for (const char* name : {"profile_not_saved", "save_reason_folder"})
        EXPECT_NE(text.find(aResManager::GetInstance()->GetStringText(name, "_Common", false)), std::wstring::npos)
            << name << ": " << WStringToString(text);
    EXPECT_NE(text.find(file.wstring()), std::wstring::npos);
}

TEST_F(GameLoopTest, AUserFolderThatCannotBeWrittenIsToldAtStartAndTheGameStillPlays)
{
    // The per-user folder would lie under a regular file: no write can reach it, even as root.
    dir.Write("xdg", "not a folder");
    RecordingMsgBox boxes;
    ASSERT_TRUE(Start());
    EXPECT_TRUE(log.Contains("cannot be written"));
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    for (int i = 0; i < 30; ++i)
        Step(1.0f / 60);
    // In the game's own words and window.
    EXPECT_TRUE(boxes.shown.empty());
    const std::wstring expected =
        aResManager::GetInstance()->GetStringText("user_folder_readonly", "_Common", false);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(NoticeShown(), expected);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "xdg" / "Quorvin"));
}

// A game closed while busy is told at the next start in the game's own window,
// which takes Enter, Escape and a click where the system's box would get no
// keys (no window manager); once, and the note is gone.
TEST_F(GameLoopTest, ABusyCloseIsToldOnceInTheGamesOwnWindowThatTakesKeysAndClicks)
{
    const std::pair<bool, uint8_t> ways[] = {{false, Key::Return}, {false, Key::Escape}, {true, 0}};
    for (const auto& [click, key] : ways)
    {
        Create();
        const char byte = 0;
        ASSERT_TRUE(aFileSystem::SaveFile(aPath(kBusyCloseMarker), &byte, 1));
        DestroyGameLoop();
        RecordingMsgBox boxes;
        ASSERT_TRUE(Start());
        ASSERT_TRUE(RunUntilState(qe::QES_Playing));
        Step(1.0f / 60);
        qe::CDialogBase* const notice = Engine().GetDialogManager().GetDialog("DialogOk");
        ASSERT_NE(notice, nullptr);
        ASSERT_TRUE(notice->IsShown()) << click;
        EXPECT_TRUE(boxes.shown.empty()) << click;
        EXPECT_EQ(NoticeShown(),
                  aResManager::GetInstance()->GetStringText("closed_while_busy", "_Common", false));
        EXPECT_FALSE(aFileSystem::FileExists(aPath(kBusyCloseMarker)));
        const GUI::Widget* const ok = notice->GetWindow()->FindChild("DialogOkButton", true);
        ASSERT_NE(ok, nullptr);
        const auto frame = PlacedFrames(*loop, devices);
        const int32_t x = ok->GetScreenX() + ok->GetArea().w / 2;
        const int32_t y = ok->GetScreenY() + ok->GetArea().h / 2;
        frame(1.0f / 60, click, x, y, click ? std::vector<uint8_t>{} : std::vector<uint8_t>{key});
        frame(1.0f / 60, false, x, y, {});
        EXPECT_FALSE(notice->IsShown()) << click << " key " << int(key);
        for (int i = 0; i < 10; ++i)
            Step(1.0f / 60);
        EXPECT_FALSE(notice->IsShown()) << "told once " << click;
        EXPECT_TRUE(boxes.shown.empty()) << click;
        DestroyGameLoop();
    }
}

TEST_F(GameLoopTest, AWritableUserFolderShowsNoNoticeAndKeepsNoProbe)
{
    // A player's profile may take any name a new profile may have, even the probe's.
    const std::filesystem::path profiles = dir.Path() / "xdg" / "Quorvin" / "Marrowfield Gate" / "Profiles";
    for (const char* const name : {"write_probe.tmp", "write_probe.tmp.tmp~"})
        std::filesystem::create_directories(profiles / name);
    RecordingMsgBox boxes;
    ASSERT_TRUE(Start());
    ASSERT_TRUE(RunUntilState(qe::QES_Playing));
    EXPECT_TRUE(boxes.shown.empty());
    const std::filesystem::path user = dir.Path() / "xdg" / "Quorvin" / "Marrowfield Gate";
    ASSERT_TRUE(std::filesystem::is_directory(user));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user))
    {
        const bool probe = entry.path().filename().string().find("probe") != std::string::npos;
        EXPECT_FALSE(probe && !entry.is_directory()) << entry.path();
    }
}

} // namespace vorn::test
