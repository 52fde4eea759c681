// The bundled game as a player meets it, without a fast start: the loading
// screen with its bar while the resources load, the title that takes it over,
// the moon rising to its place, the profile's name on the title, "Play", the
// loading screen again while the first room loads, and the room. Headless on
// the recording device, then drawn by OpenGL on the offscreen driver.
#include "engine/core/TextUtils.h"
#include "engine/core/aRandom.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/pictures/ImageDecode.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Widget.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "game/app/CGameChapter.h"
#include "game/app/CGameLoop.h"
#include "game/app/CPreferences.h"
#include "game/ui/CTitleScreen.h"
#include "quest/script/CProfileManager.h"
#include "quest/world/CRoomBase.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/game/app/GameLoopFixture.h"
#include "tests/game/app/StartUpRun.h"
#include "tests/game/ui/DrawnSprites.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

namespace vorn::test
{
namespace
{

// The title run: to the title, a profile made meanwhile named when it shows
// again ("name"), then "Play" into the first room.
void PlayTitle(StartUpRun& run, CGameLoop& loop, std::ostream& failures)
{
    // The particles draw from the engine generator: the same run every time.
    SeedRandom(5);
    if (!run.ToTitle())
        return;
    if (!loop.GetProfileManager()->CreateProfile("Anna", true))
        failures << "no profile Anna; ";
    // The first start asked for a name; the profile is made here instead.
    if (qe::CDialogBase* const asked = run.Ui().GetDialog("DialogProfileNew"))
        asked->Close();
    run.Title()->Close();
    run.Title()->Show();
    if (run.Title()->GetProfileNameWidget()->GetText() != L"Welcome, Anna")
        failures << "the label is not the prefix and the name; ";
    run.Step(0.0f);
    if (!run.Shown("Title") || run.Shown("DialogProfileNew"))
        failures << "the title is not alone; ";
    run.Check("name");
    run.PlayToRoom();
}

class TitleVisibleTest : public GameLoopTest
{
protected:
    bool Drew(float x, float y, float w, float h) const { return DrewSprite(*machine, x, y, w, h); }
    // The widest sprite drawn with its corner at (x, y); 0 for none.
    float WidthAt(float x, float y) const
    {
        float widest = 0.0f;
        for (const DrawnSprite& s : DrawnSprites(*machine))
            if (s.x == x && s.y == y)
                widest = std::max(widest, s.w);
        return widest;
    }
};

} // namespace

TEST_F(TitleVisibleTest, HeadlessTheGameOpensOnTheLoadingScreenAndTheTitle)
{
    Create();
    ASSERT_TRUE(UseTitleStart(*loop, quest));
    Profile().SetProperty("FullScreen", "0");
    ASSERT_TRUE(InitGameLoop());
    std::ostringstream failures;
    StartUpRun run(
        *loop,
        [&](float dt, bool down, int32_t x, int32_t y, const std::vector<uint8_t>& keys)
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
        },
        [&](const std::string& stage)
        {
            if (stage == "loading" && !(WidthAt(312, 600) <= 400.0f && Drew(0, 0, 1024, 768)))
                failures << "no backdrop or a bar wider than its picture; ";
            if (stage == "moon" && !Drew(kMoonEndX, kMoonEndY, 64, 64))
                failures << "no moon at its end; ";
            // The stars, the mist and the moon's glow play while the moon rises:
            // each system's time runs, and it has particles.
            for (const char* const name : {"back", "middle", "moon"})
            {
                const aParticlesGroup* const group =
                    stage == "moon" ? aResManager::GetInstance()->GetParticlesGroup(name, CTitleScreen::kGroup, false)
                                    : nullptr;
                if (stage == "moon" && (group == nullptr || group->GetEntryCount() == 0))
                    failures << "no " << name << " particles; ";
                for (size_t i = 0; group != nullptr && i < group->GetEntryCount(); ++i)
                    if (group->GetSystem(i)->GetTime() <= 0.0f || group->GetSystem(i)->GetLiveCount() == 0)
                        failures << "the " << name << " particles do not play; ";
            }
            if (stage == "room" && Drew(312, 600, 400, 16))
                failures << "the bar is drawn over the room; ";
        },
        failures);
    PlayTitle(run, *loop, failures);
    EXPECT_EQ(failures.str(), "");
    EXPECT_EQ(Engine().GetTopState(), qe::QES_Playing);

    // Leaving the story returns to the title; its "Exit" ends the game.
    Engine().ExitGame();
    EXPECT_TRUE(run.Shown("Title"));
    EXPECT_EQ(Engine().GetTopState(), qe::QES_Started);
    for (const bool down : {false, true, false})
    {
        platform::HeadlessInputSystem::Frame frame;
        frame.moveCursor = true;
        frame.cursorX = 512;
        frame.cursorY = 520;
        frame.buttons[0] = down;
        devices.Push(frame);
        loop->Update(1.0f / 60);
    }
    EXPECT_EQ(Engine().GetTopState(), qe::QES_Quit);
    // Every picture, text, font and particle group of the menus is there.
    for (const std::wstring& line : log.Lines())
    {
        bool menus = false;
        bool failed = false;
        for (const wchar_t* part : {L"Title", L"Loading", L"Menu", L"GUI", L"gui:", L"Font", L"article"})
            menus = menus || line.find(part) != std::wstring::npos;
        for (const wchar_t* part : {L"not found", L"rror", L"lacks", L"annot", L"skipped"})
            failed = failed || line.find(part) != std::wstring::npos;
        EXPECT_FALSE(menus && failed) << WStringToString(line);
    }
}

TEST(TitleVisibleGl, TheLoadingScreenTheMoonTheNameAndTheRoomAreDrawn)
{
    TempDir user;
    setenv("XDG_DATA_HOME", user.Path().c_str(), 1);
    ExpectInOffscreenChild(
        "title drawn",
        [&]() -> std::string
        {
            std::ostringstream failures;
            RegisterClassesUpToGame();
            OffscreenWindow window;
            platform::audio::ManualAudioOutput output{48000};
            platform::HeadlessInputSystem devices;
            platform::audio::SetAudioOutput(&output);
            platform::SetInputSystem(&devices);
            const std::string opened = window.Open(L"title");
            if (!opened.empty())
                return opened;
            TempDir quest;
            if (!CreateGameLoop())
                return "no game loop";
            auto* const loop = dynamic_cast<CGameLoop*>(IGameLoop::GetInstance());
            loop->SetSleepFunction([](uint32_t) {});
            loop->GetProfileManager()->GetCurrentProfile().SetProperty("FullScreen", "0");
            if (!UseTitleStart(*loop, quest) || !InitGameLoop())
                return "the second stage failed";

            // A frame drawn as the loop draws it, read back before it ends.
            const auto read = [&](const std::function<void(const std::vector<uint32_t>&)>& look)
            {
                DecodedPicture frame;
                std::string reason;
                if (ReadLoopFrame(*loop, frame, reason))
                    look(frame.argb);
                else
                    failures << reason << "; ";
            };
            const auto expect = [&](const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y,
                                    uint32_t colour, int tolerance, const char* what)
            {
                const uint32_t got = pixels[size_t(y) * 1024 + x];
                if (!ChannelsNear(got, colour, tolerance, 3))
                    failures << PixelMismatch(what, x, y, got, colour);
            };
            std::vector<uint32_t> nameless;
            StartUpRun run(
                *loop, PlacedFrames(*loop, devices),
                [&](const std::string& stage)
                {
                    if (stage == "loading")
                        read([&](const auto& pixels)
                             { expect(pixels, 20, 20, kBackdropTop, 3, "backdrop"); });
                    if (stage == "moon")
                        read(
                            [&](const auto& pixels)
                            {
                                expect(pixels, kMoonEndX + 32, kMoonEndY + 32, kMoonColour, 24,
                                       "the moon at its end");
                                nameless = pixels;
                            });
                    if (stage == "name")
                        read(
                            [&](const auto& pixels)
                            {
                                // Nothing moved since: only the label differs.
                                int changed = 0;
                                for (uint32_t y = 20; y < 50; ++y)
                                    for (uint32_t x = 24; x < 504; ++x)
                                        changed += pixels[y * 1024 + x] != nameless[y * 1024 + x] ? 1 : 0;
                                if (changed < 50)
                                    failures << "the name is not drawn (" << changed << " pixels); ";
                            });
                    if (stage == "room")
                    {
                        ScreenPixel gate;
                        std::string reason;
                        if (!GatePixel(*loop, gate, reason))
                            failures << reason << "; ";
                        else
                            read([&](const auto& pixels)
                                 { expect(pixels, gate.x, gate.y, gate.argb, 4, "the room"); });
                    }
                },
                failures);
            PlayTitle(run, *loop, failures);
            DestroyGameLoop();
            aSound::GetEngine().Release();
            platform::SetInputSystem(nullptr);
            platform::audio::SetAudioOutput(nullptr);
            return failures.str();
        });
    unsetenv("XDG_DATA_HOME");
}

} // namespace vorn::test
