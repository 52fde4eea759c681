// The game loop on the OpenGL device with the bundled quest, in a child process
// on SDL's offscreen driver: what reaches the screen is read back from the
// loop's own screenshots.
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/ImageDecode.h"
#include "engine/media/sound/aSound.h"
#include "game/app/CGameEngine.h"
#include "game/app/CGameLoop.h"
#include "game/app/CPreferences.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "platform/headless/ManualAudioOutput.h"
#include "platform/input/KeyCodes.h"
#include "quest/script/CProfileManager.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CRoomBase.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test
{
namespace
{

namespace fs = std::filesystem;
namespace Key = platform::Key;

// The middle of the splash picture, which lies in the middle of the screen.
constexpr uint32_t kMiddleX = 512;
constexpr uint32_t kMiddleY = 384;
// The ARGB expected at that pixel once the splash is fully shown.
constexpr uint32_t kMiddleColour = 0xFF2A3040u;

// Each channel times the factor, alpha kept.
uint32_t Scaled(uint32_t argb, float factor)
{
    // The alpha byte is kept as is, and each colour byte is scaled and rounded. For example,
    // 0xFF2A3040 with a factor of 0.5 gives 0xFF151820.
    uint32_t out = argb & 0xFF000000u;
    // The shift takes the values 0, 8 and 16: the blue, green and red bytes of ARGB.
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(((argb >> shift) & 0xFF) * factor + 0.5f) << shift;
    return out;
}

// Owns the headless input, the manual audio output, the offscreen window and a quest folder for
// Game.ini. Screenshots are read back from a ScreenShots folder under the user folder it is given.
class GlGame
{
public:
    explicit GlGame(const fs::path& userFolder)
        : m_shots(userFolder / "Quorvin" / "Marrowfield Gate" / "ScreenShots")
    {
        // Set before the loop is created, so the loop reads the frames that Frame pushes and plays
        // into m_output.
        RegisterClassesUpToGame();
        platform::audio::SetAudioOutput(&m_output);
        platform::SetInputSystem(&m_devices);
    }

    // Returns an empty string on success, otherwise the reason, which the child returns as its
    // failure.
    std::string Start()
    {
        const std::string window = m_window.Open(L"game loop");
        if (!window.empty())
            return window;
        if (!CreateGameLoop())
            return "no game loop";
        loop = dynamic_cast<CGameLoop*>(IGameLoop::GetInstance());
        // The limiter's sleeps do nothing, so frames run as fast as the test feeds them.
        loop->SetSleepFunction([](uint32_t) {});
        loop->GetProfileManager()->GetCurrentProfile().SetProperty("FullScreen", "0");
        // The bundled quest opens on its title; this test plays it at once, as a fast start does.
        m_quest.Write("Game.ini", "[Game]\nFastStart=1\n");
        // Loaded between the two stages, so InitGameLoop already starts fast.
        if (!loop->GetPreferences()->Load(aFileSystem::aPath((m_quest.Path() / "Game.ini").wstring())))
            return "no fast start";
        return InitGameLoop() ? "" : "the second stage failed";
    }

    void Frame(float dt, const std::vector<uint8_t>& keys = {})
    {
        platform::HeadlessInputSystem::Frame frame;
        frame.keys = keys;
        m_devices.Push(frame);
        loop->Update(dt);
        loop->Render();
    }

    // The last frame as SysRq saves it: pressed, then released in a frame that
    // advances nothing.
    DecodedPicture Shot(std::ostringstream& failures)
    {
        // Both the press and the release frame pass dt 0, so the shot shows the same moment the
        // earlier frames reached.
        Frame(0.0f, {Key::SysRq});
        Frame(0.0f);
        return PReadShot(failures);
    }

    // A frame drawn without an update (the window is inactive), saved directly.
    DecodedPicture InactiveShot(std::ostringstream& failures)
    {
        // Render without Update, as for an inactive window; since no key is handled, the
        // screenshot is saved by calling the server directly.
        loop->Render();
        loop->GetGraphServer()->SaveScreenshot(aFileSystem::aPath(L"userappdata:ScreenShots"));
        return PReadShot(failures);
    }

    CGameLoop* loop = nullptr;

private:
    DecodedPicture PReadShot(std::ostringstream& failures)
    {
        DecodedPicture picture;
        std::vector<fs::path> files;
        std::error_code ec;
        // An error opening the folder is swallowed; the empty list then fails the one-file check.
        for (const auto& entry : fs::directory_iterator(m_shots, ec))
            files.push_back(entry.path());
        // Exactly one .bmp must be there.
        if (files.size() != 1 || files[0].extension() != ".bmp")
        {
            failures << "not one screenshot but " << files.size() << "; ";
            return picture;
        }
        std::ifstream in(files[0], std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
        // Removed before decoding, so the next read again finds a single file even if this one
        // fails to decode.
        fs::remove(files[0]);
        std::string reason;
        if (!DecodePicture(bytes.data(), bytes.size(), picture, reason))
            failures << "the screenshot does not decode: " << reason << "; ";
        return picture;
    }

    OffscreenWindow m_window;
    TempDir m_quest;
    platform::audio::ManualAudioOutput m_output{48000};
    platform::HeadlessInputSystem m_devices;
    fs::path m_shots;
};

// Appends to failures rather than asserting, so every check in the child runs and is reported
// together in the returned string.
void ExpectAt(std::ostringstream& failures, const DecodedPicture& picture, uint32_t x, uint32_t y,
              uint32_t expected, const std::string& what)
{
    // The size check also catches an empty picture from a failed read before it is indexed.
    if (picture.width != 1024 || picture.height != 768)
    {
        failures << what << ": the screenshot is " << picture.width << " x " << picture.height << "; ";
        return;
    }
    const uint32_t got = picture.argb[size_t(y) * picture.width + x];
    if (!ChannelsNear(got, expected, 4, 3))
        failures << PixelMismatch(what, x, y, got, expected);
}

} // namespace

TEST(GameLoopGl, TheSplashFadesTheRoomFollowsAndPauseDarkensIt)
{
    TempDir user;
    // Puts the child's per-user folder, and with it the screenshots GlGame looks for, under this
    // temporary folder; it is unset after the child ends.
    setenv("XDG_DATA_HOME", user.Path().c_str(), 1);
    ExpectInOffscreenChild(
        "game loop drawn",
        [&]() -> std::string
        {
            std::ostringstream failures;
            GlGame game(user.Path());
            const std::string started = game.Start();
            if (!started.empty())
                return started;

            // Five long frames: 0.2 s of the half-second fade-in.
            for (int i = 0; i < 5; ++i)
                game.Frame(0.05f);
            const DecodedPicture fading = game.Shot(failures);
            // Twenty more frames of 0.04 s (0.8 s) carry the fade past its end.
            for (int i = 0; i < 20; ++i)
                game.Frame(0.04f);
            ExpectAt(failures, game.Shot(failures), kMiddleX, kMiddleY, kMiddleColour, "shown");
            // Checked only when the mid-fade shot decoded at full size.
            if (fading.argb.size() == 1024u * 768u)
            {
                const uint32_t got = fading.argb[kMiddleY * 1024 + kMiddleX];
                for (int shift = 0; shift < 24; shift += 8)
                {
                    // Each channel's share of the fully shown colour must lie between 0.15 and
                    // 0.6. A red of 0x15 over 0x2A gives 0.5 and passes; an unfaded or black pixel
                    // fails.
                    const float part = float((got >> shift) & 0xFF) / float((kMiddleColour >> shift) & 0xFF);
                    if (part < 0.15f || part > 0.6f)
                        failures << "fading in: " << std::hex << got << " is not part of the picture; ";
                }
            }

            // Space skips to the fade-out; then the quest's room.
            game.Frame(0.04f, {Key::Space});
            // Capped at 100 frames, so splashes that never end fail with a message instead of
            // hanging the child.
            for (int i = 0; i < 100 && game.loop->GetSplashSequence() != nullptr; ++i)
                game.Frame(0.04f);
            if (game.loop->GetSplashSequence() != nullptr)
                return "the splashes did not end";
            for (int i = 0; i < 600 && game.loop->GetEngine()->GetTopState() != qe::QES_Playing; ++i)
                game.Frame(1.0f / 60);
            if (game.loop->GetEngine()->GetTopState() != qe::QES_Playing)
                return "the quest does not play";
            const auto& chapter = game.loop->GetEngine()->GetCurrentChapter();
            // The chapter is held by reference and checked again on each frame until it has a
            // room.
            for (int i = 0; i < 600 && !(chapter && chapter->GetCurrentRoom()); ++i)
                game.Frame(1.0f / 60);
            if (!(chapter && chapter->GetCurrentRoom()))
                return "the chapter shows no room";
            // The room fades in from black first.
            for (int i = 0; i < 600 && (chapter->GetShowEffect() || chapter->GetTopState() != 2); ++i)
                game.Frame(1.0f / 60);
            for (int i = 0; i < 5; ++i)
                game.Frame(1.0f / 60);

            uint8_t* bytes = nullptr;
            uint32_t size = 0;
            DecodedPicture gate;
            std::string reason;
            // The room's own picture is decoded to find the colour expected at (50, 50) on the
            // screen.
            if (!aFileSystem::LoadFile(
                    aFileSystem::aPath(L"gamedata:_Locations\\Village\\Gate\\Images\\gate.png"), bytes,
                    size) ||
                !DecodePicture(bytes, size, gate, reason))
                return "no gate picture " + reason;
            delete[] bytes;
            // Row 50, column 50 of the decoded picture.
            const uint32_t gatePixel = gate.argb[50 * gate.width + 50];
            ExpectAt(failures, game.Shot(failures), 50, 50, gatePixel, "the room");

            game.loop->OnActivate(false);
            // Inactive, the frame must show the gate pixel darkened by a factor of 1 - 0xB0/255
            // (about 0.31) on each channel; for example, a channel of 200 becomes 62.
            ExpectAt(failures, game.InactiveShot(failures), 50, 50, Scaled(gatePixel, 1.0f - 0xB0 / 255.0f),
                     "paused");
            // One frame after the focus returns, the room shows undarkened again.
            game.loop->OnActivate(true);
            game.Frame(1.0f / 60);
            ExpectAt(failures, game.Shot(failures), 50, 50, gatePixel, "active again");

            // The loop and the sound engine are released inside the child, before the failures are
            // returned.
            DestroyGameLoop();
            aSound::GetEngine().Release();
            return failures.str();
        });
    unsetenv("XDG_DATA_HOME");
}

} // namespace vorn::test
