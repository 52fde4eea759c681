// The game loop on the OpenGL device with the bundled quest, in a child process
// on SDL's offscreen driver: what reaches the screen is read back from the
// loop's own screenshots.
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/pictures/ImageDecode.h"
#include "engine/media/sound/aSound.h"
#include "game/app/CGameEngine.h"
#include "game/app/CPreferences.h"
#include "platform/input/KeyCodes.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CRoomBase.h"
#include "tests/game/app/GlGameFixture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace vorn::test
{
namespace
{

namespace Key = platform::Key;

// The middle of the splash picture, which lies in the middle of the screen.
constexpr uint32_t kMiddleX = 512;
constexpr uint32_t kMiddleY = 384;
constexpr uint32_t kMiddleColour = 0xFF2A3040u;

// Each channel times the factor, alpha kept.
uint32_t Scaled(uint32_t argb, float factor)
{
    uint32_t out = argb & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<uint32_t>(((argb >> shift) & 0xFF) * factor + 0.5f) << shift;
    return out;
}

void ExpectAt(std::ostringstream& failures, const DecodedPicture& picture, uint32_t x, uint32_t y,
              uint32_t expected, const std::string& what)
{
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
    setenv("XDG_DATA_HOME", user.Path().c_str(), 1);
    ExpectInOffscreenChild(
        "game loop drawn",
        [&]() -> std::string
        {
            std::ostringstream failures;
            GlGame game(user.Path());
            // The bundled quest opens on its title; this test plays it at once, as a fast start does.
            const std::string started = game.Start(
                [&](CGameLoop& loop)
                {
                    std::ofstream(user.Path() / "Game.ini") << "[Game]\nFastStart=1\n";
                    loop.GetPreferences()->Load(aFileSystem::aPath((user.Path() / "Game.ini").wstring()));
                });
            if (!started.empty())
                return started;

            // Five long frames: 0.2 s of the half-second fade-in.
            for (int i = 0; i < 5; ++i)
                game.Frame(0.05f);
            const DecodedPicture fading = game.Shot(failures);
            for (int i = 0; i < 20; ++i)
                game.Frame(0.04f);
            ExpectAt(failures, game.Shot(failures), kMiddleX, kMiddleY, kMiddleColour, "shown");
            if (fading.argb.size() == 1024u * 768u)
            {
                const uint32_t got = fading.argb[kMiddleY * 1024 + kMiddleX];
                for (int shift = 0; shift < 24; shift += 8)
                {
                    const float part = float((got >> shift) & 0xFF) / float((kMiddleColour >> shift) & 0xFF);
                    if (part < 0.15f || part > 0.6f)
                        failures << "fading in: " << std::hex << got << " is not part of the picture; ";
                }
            }

            // Space skips to the fade-out; then the quest's room.
            game.Frame(0.04f, {Key::Space});
            for (int i = 0; i < 100 && game.loop->GetSplashSequence() != nullptr; ++i)
                game.Frame(0.04f);
            if (game.loop->GetSplashSequence() != nullptr)
                return "the splashes did not end";
            for (int i = 0; i < 600 && game.loop->GetEngine()->GetTopState() != qe::QES_Playing; ++i)
                game.Frame(1.0f / 60);
            if (game.loop->GetEngine()->GetTopState() != qe::QES_Playing)
                return "the quest does not play";
            const auto& chapter = game.loop->GetEngine()->GetCurrentChapter();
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
            if (!aFileSystem::LoadFile(
                    aFileSystem::aPath(L"gamedata:_Locations\\Village\\Gate\\Images\\gate.png"), bytes,
                    size) ||
                !DecodePicture(bytes, size, gate, reason))
                return "no gate picture " + reason;
            delete[] bytes;
            const uint32_t gatePixel = gate.argb[50 * gate.width + 50];
            ExpectAt(failures, game.Shot(failures), 50, 50, gatePixel, "the room");

            game.loop->OnActivate(false);
            ExpectAt(failures, game.InactiveShot(failures), 50, 50, Scaled(gatePixel, 1.0f - 0xB0 / 255.0f),
                     "paused");
            game.loop->OnActivate(true);
            game.Frame(1.0f / 60);
            ExpectAt(failures, game.Shot(failures), 50, 50, gatePixel, "active again");

            DestroyGameLoop();
            aSound::GetEngine().Release();
            return failures.str();
        });
    unsetenv("XDG_DATA_HOME");
}

} // namespace vorn::test
