#include "engine/graphics/aGraphServer.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/platform/gfx/BmpReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// Whole frames of the graphics server on the OpenGL device (SDL's offscreen
// driver), read back once they have ended and been shown, in a child process.
namespace vorn::test
{
namespace
{

using platform::gfx::LockArea;

constexpr uint32_t kSize = 64;

struct Rig : GlServerRig
{
    // The whole back buffer, top row first; empty when it cannot be read.
    std::vector<uint32_t> ReadFrame()
    {
        std::vector<uint32_t> pixels;
        if (platform::gfx::Failed(
                server->GetDevice()->ReadPixels(nullptr, LockArea{0, 0, kSize, kSize}, pixels)) ||
            pixels.size() != size_t(kSize) * kSize)
            pixels.clear();
        return pixels;
    }
    void ExpectFramePixel(const std::vector<uint32_t>& frame, uint32_t x, uint32_t y, uint32_t expected,
                          const std::string& what)
    {
        const uint32_t got = frame.empty() ? 0 : frame[size_t(y) * kSize + x];
        if (got != expected)
            failures << PixelMismatch(what, x, y, got, expected);
    }
};

void OnOpenGL(const std::function<void(Rig&)>& body)
{
    OnGlServer<Rig>(L"server test", kSize, body);
}

// Frames of changing clear colours, each with a picture in another place, read
// back after endScene (which shows the frame): every read holds that frame and
// nothing of the earlier ones. The driver may still be finishing a frame when
// the read comes, so a good many frames make a stale read show. A screenshot
// taken afterwards holds the last frame.
TEST(aGraphServerGl, EveryShownFrameReadsBackAsDrawn)
{
    OnOpenGL(
        [](Rig& rig)
        {
            platform::gfx::IDevice* const device = rig.server->GetDevice();
            const std::vector<uint32_t> yellow(8 * 8, 0xFFFFFF00);
            std::shared_ptr<platform::gfx::ITexture> picture;
            if (device == nullptr || rig.server->GetSprite() == nullptr ||
                platform::gfx::Failed(device->CreateTextureFromArgb(8, 8, platform::gfx::Format::A8R8G8B8,
                                                                    yellow.data(), 0, picture)))
            {
                rig.failures << "no device, sprite or picture; ";
                return;
            }

            const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080};
            std::vector<uint32_t> last;
            for (uint32_t frame = 0; frame < 12; ++frame)
            {
                const uint32_t colour = colours[frame % 4];
                // The picture, 8 x 8, moves along the diagonal by 16 each frame.
                const uint32_t at = 4 + 16 * (frame % 4), before = 4 + 16 * ((frame + 3) % 4);
                rig.server->SetClearColor(colour);
                if (!rig.server->beginScene())
                {
                    rig.failures << "frame " << frame << " not begun; ";
                    return;
                }
                platform::gfx::SpriteDraw draw;
                draw.texture = picture.get();
                draw.x = float(at);
                draw.y = float(at);
                rig.server->GetSprite()->Draw(draw);
                rig.server->endScene();

                last = rig.ReadFrame();
                const std::string what = "frame " + std::to_string(frame);
                rig.ExpectFramePixel(last, 60, 2, colour, what + ", cleared");
                rig.ExpectFramePixel(last, at + 1, at + 1, 0xFFFFFF00, what + ", picture");
                rig.ExpectFramePixel(last, at + 6, at + 6, 0xFFFFFF00, what + ", picture");
                rig.ExpectFramePixel(last, before + 4, before + 4, colour, what + ", where the picture was");
            }

            TestFileSystem files;
            rig.server->SaveScreenshot(TestFileSystem::Path(L"shots"));
            std::vector<uint32_t> shot;
            uint32_t width = 0, height = 0;
            bool read = false;
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(files.dir.Path() / "shots", error))
                read = entry.path().extension() == ".bmp" &&
                       LoadBmp24(entry.path().wstring(), shot, width, height);
            if (!read || width != kSize || height != kSize)
                rig.failures << "no screenshot of the frame's size; ";
            else if (shot != last)
                rig.failures << "the screenshot is not the last frame; ";
        });
}

} // namespace
} // namespace vorn::test
