#include "engine/core/CoreClasses.h"
#include "engine/core/aEventReceiver.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/GraphicsClasses.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aTextBlock.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aResManager.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/platform/gfx/BmpReader.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SourceTree.h"
#include "tests/support/TempDir.h"
#include "tools/demoview/DemoScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

// The engine's lower half in one picture: the demo viewer's scene (a folder of
// images, sprites, a sheet, an animation, a mask, fonts and texts), loaded on
// worker threads from the demo archive mounted under "gamedata" with a loose
// file over one of its entries, drawn by the graphics server on the OpenGL
// device (SDL's offscreen driver), saved as a screenshot in the build folder and
// checked pixel by pixel.
// It runs in a child process, because SDL and the driver keep process-wide state.
namespace vorn::test
{
namespace
{

namespace fs = std::filesystem;
using aFileSystem::aPath;

using demo::kGroup;
constexpr uint32_t kOverrideColour = 0xFF3366CC;

// A point of a picture whose 3 x 3 neighbourhood is one opaque colour, so that
// filtering cannot change it on screen; (-1, -1) when there is none.
struct SolidPoint
{
    int32_t x = -1;
    int32_t y = -1;
    uint32_t colour = 0;
};

SolidPoint FindSolid(
    int32_t width, int32_t height, const std::function<uint32_t(int32_t, int32_t)>& pixel,
    const std::function<bool(uint32_t)>& wanted = [](uint32_t) { return true; })
{
    for (int32_t y = 1; y + 1 < height; ++y)
        for (int32_t x = 1; x + 1 < width; ++x)
        {
            const uint32_t colour = pixel(x, y);
            bool solid = (colour >> 24) == 0xFF && wanted(colour);
            for (int32_t dy = -1; solid && dy <= 1; ++dy)
                for (int32_t dx = -1; solid && dx <= 1; ++dx)
                    solid = pixel(x + dx, y + dy) == colour;
            if (solid)
                return SolidPoint{x, y, colour};
        }
    return SolidPoint{};
}

bool IsText(uint32_t c)
{
    return ((c >> 16) & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) < 80;
}

bool IsTitle(uint32_t c)
{
    return ((c >> 16) & 0xFF) < 80 && ((c >> 8) & 0xFF) > 200 && (c & 0xFF) > 200;
}

struct Scene
{
    std::ostringstream failures;
    std::vector<uint32_t> shot; // the screenshot, 1024 x 768, top row first
    uint32_t width = 0;
    uint32_t height = 0;

    void Expect(bool ok, const std::string& what)
    {
        if (!ok)
            failures << what << "; ";
    }
    uint32_t At(int32_t x, int32_t y) const { return shot[size_t(y) * width + size_t(x)]; }
    void ExpectPixel(int32_t x, int32_t y, uint32_t expected, const std::string& what)
    {
        const uint32_t got = At(x, y);
        if (!ChannelsNear(got, expected, 3, 3))
            failures << PixelMismatch(what, x, y, got, expected);
    }
    // Pixels of the kind inside [x0, x1) x [y0, y1), clipped to the shot.
    int32_t Count(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool (*kind)(uint32_t)) const
    {
        int32_t n = 0;
        for (int32_t y = std::max(y0, 0); y < std::min(y1, int32_t(height)); ++y)
            for (int32_t x = std::max(x0, 0); x < std::min(x1, int32_t(width)); ++x)
                n += kind(At(x, y));
        return n;
    }
};

// The threads that loaded resources (event 1 comes on the loading thread).
class LoaderThreads : public Utils::aEventReceiver
{
public:
    explicit LoaderThreads(aResManager& manager)
    {
        Utils::aEventSender<aResManager>::Connect(&manager, this, &LoaderThreads::OnEvent);
    }
    ~LoaderThreads() override { ReleaseConnectionList(); }

    int OnEvent(aResManager*, const int32_t code, void*)
    {
        if (code == RESMAN_EVENT_LOADED)
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ids.insert(std::this_thread::get_id());
        }
        return 0;
    }

    std::mutex mutex;
    std::set<std::thread::id> ids;
};

// The screenshot the server wrote into folder (the only BMP there).
bool ReadShot(const fs::path& folder, Scene& scene)
{
    for (const auto& entry : fs::directory_iterator(folder))
    {
        if (entry.path().extension() != ".bmp")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        return DecodeBmp24(bytes, scene.shot, scene.width, scene.height);
    }
    return false;
}

std::string RunScene()
{
    OffscreenWindow window;
    const std::string noWindow = window.Open(L"end to end");
    if (!noWindow.empty())
        return noWindow;
    const LogCapture& log = window.log;

    // "gamedata:" is a folder holding one loose picture, with the demo archive
    // mounted on it: the loose field.png stands over the archive's.
    TempDir loose;
    loose.Write("Pictures/Backgrounds/field.png",
                MakePng(64, 64, std::vector<uint32_t>(64 * 64, kOverrideColour)));
    RegisterCoreClasses();
    aFileSystem::aFSCore core;
    core.RegisterPlugins();
    core.SetAssign(L"gamedata", aPath(loose.Path().wstring()));
    const fs::path archive = SourceRoot() / "data" / "gamedata.pak";
    if (!aFileSystem::AddContainer(L"gamedata:", aPath(archive.wstring())))
        return "the demo archive does not mount: " + archive.string();

    std::unique_ptr<aGraphServer> server;
    const std::string noServer = MakeGlServer(server, 1024, 768, true);
    if (!noServer.empty())
        return noServer;

    Scene scene;
    // The screenshot goes beside the test program, in the build folder.
    const aPath shotFolder(L"home:EndToEndGlShots");
    const fs::path shots(aFileSystem::aFileSysWin32Plugin::ToRealName(core.ResolvePath(shotFolder, true)));
    {
        RegisterGraphicsClasses();
        aResManager manager;
        manager.SetProcessorCountSource([] { return 4u; });
        manager.EnableLoadOnMultiThreads(true);
        scene.Expect(demo::QueueScene(manager), "something was not queued");
        LoaderThreads loaders(manager);
        manager.LoadTasks(LOAD_MODE_AT_ONCE);
        scene.Expect(!loaders.ids.empty() && loaders.ids.count(std::this_thread::get_id()) == 0,
                     "the resources were not loaded on worker threads");

        demo::Scene demo;
        const bool taken = demo.Take(manager);
        aImage* const gate = demo.background;
        aImage* const field = manager.GetImage("field", kGroup, true);
        aAdvAnim* const candle = demo.candle;
        if (!taken || !field || demo.items.size() != 4 || !demo.icon || !demo.door || demo.titleText.empty() ||
            demo.greeting.empty() || demo.intro->GetText().empty())
            return scene.failures.str() + "a resource did not load";
        Sprite* const key = demo.items[0];
        Sprite* const coin = demo.items[1];
        Sprite* const lantern = demo.icon;
        aMask* const door = demo.door;
        scene.Expect(gate->GetWidth() == 1024 && gate->GetHeight() == 768, "the gate is not 1024 x 768");
        scene.Expect(field->GetWidth() == 64, "the loose field.png does not stand over the archive's");
        scene.Expect(lantern->GetRect().x == 48 && lantern->GetRect().w == 48,
                     "the sheet's rectangle is wrong");
        scene.Expect(door->IsSet(500, 400) && !door->IsSet(100, 100), "the door mask is wrong");
        scene.Expect(candle->GetTotalFrames() == 8 && candle->IsPlaying(),
                     "the candle is not playing 8 frames");

        // The flame changes colour from frame to frame: a point where frame 3
        // is solid and differs from frame 0 proves which frame is drawn.
        const auto hit = [&](int32_t x, int32_t y) { return candle->HitTest(x, y); };
        scene.Expect(candle->SetFrame(0), "frame 0 not set");
        std::vector<uint32_t> first(48 * 64);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 48; ++x)
                first[size_t(y) * 48 + size_t(x)] = hit(x, y);
        scene.Expect(candle->SetFrame(3), "frame 3 not set");
        const SolidPoint flame =
            FindSolid(48, 64, hit, [](uint32_t c) { return (c & 0xFF) < 0x80 && ((c >> 16) & 0xFF) > 0xF0; });
        scene.Expect(flame.x >= 0 && first[size_t(flame.y) * 48 + size_t(flame.x)] != flame.colour,
                     "no point tells frame 3 from frame 0");

        const aTextBlock& block = *demo.intro;
        scene.Expect(block.GetLineCount() >= 3, "the text did not wrap");

        const SolidPoint keyPoint = FindSolid(key->GetWidth(), key->GetHeight(),
                                              [&](int32_t x, int32_t y) { return key->GetPixel(x, y); });
        const SolidPoint lanternPoint =
            FindSolid(lantern->GetWidth(), lantern->GetHeight(),
                      [&](int32_t x, int32_t y) { return lantern->GetPixel(x, y); });

        server->SetClearColor(0xFF000000);
        if (!server->beginScene())
            return "the frame did not begin";
        demo.Draw();
        field->Draw(0.0f, 0.0f); // nothing else of the scene lies there
        server->endScene();

        std::error_code ec;
        fs::remove_all(shots, ec);
        server->SaveScreenshot(shotFolder);
        if (!ReadShot(shots, scene) || scene.width != 1024 || scene.height != 768)
            return scene.failures.str() + "no screenshot of 1024 x 768 in " + shots.string();

        // The background where nothing covers it, the loose picture over it.
        for (const auto& [x, y] :
             {std::make_pair(820, 130), std::make_pair(500, 400), std::make_pair(900, 700)})
            scene.ExpectPixel(x, y, gate->GetPixel(x, y), "background");
        scene.ExpectPixel(32, 32, kOverrideColour, "loose picture");

        // Sprites and the animation frame: a solid point of each, and the
        // background through a clear corner.
        scene.Expect(keyPoint.x >= 0 && lanternPoint.x >= 0, "no solid point in the sprites");
        const auto at = [](const aVector2& corner, int32_t dx, int32_t dy)
        { return std::make_pair(int32_t(corner.x) + dx, int32_t(corner.y) + dy); };
        const aVector2 keyAt = demo::Scene::ItemPosition(0);
        const aVector2 coinAt = demo::Scene::ItemPosition(1);
        const aVector2 lanternAt = demo::Scene::ItemPosition(demo.items.size());
        const aVector2 candleAt(demo::kCandleX, demo::kCandleY);
        for (const auto& [where, expected, what] : {
                 std::make_tuple(at(keyAt, keyPoint.x, keyPoint.y), keyPoint.colour, "key sprite"),
                 std::make_tuple(at(lanternAt, lanternPoint.x, lanternPoint.y), lanternPoint.colour, "sheet sprite"),
                 std::make_tuple(at(keyAt, 0, 0), gate->GetPixel(int32_t(keyAt.x), int32_t(keyAt.y)),
                                 "clear corner of the key"),
                 std::make_tuple(at(coinAt, 32, 32), coin->GetPixel(32, 32), "coin sprite"),
             })
            scene.ExpectPixel(where.first, where.second, expected, what);
        if (flame.x >= 0)
            scene.ExpectPixel(int32_t(candleAt.x) + flame.x, int32_t(candleAt.y) + flame.y, flame.colour,
                              "animation frame 3");

        // The wrapped text lies in its box, every line inked, nothing right of it.
        const aFontDetail::aBaseFontData* const main = demo.main->GetData();
        const float advance = float(main->GetLineHeight()) + main->GetLineSpacing();
        const int32_t left = int32_t(demo::kIntroX);
        const int32_t right = left + demo::kIntroWidth;
        for (uint32_t line = 0; line < block.GetLineCount(); ++line)
        {
            const int32_t top = int32_t(demo::kIntroY) + int32_t(float(line) * advance);
            scene.Expect(scene.Count(left, top, right, top + int32_t(advance), IsText) > 30,
                         "line " + std::to_string(line) + " of the text has no ink");
        }
        const int32_t bottom = int32_t(demo::kIntroY) + int32_t(block.GetTextHeight()) + 2;
        scene.Expect(scene.Count(right + 2, 100, 1024, bottom, IsText) == 0, "text right of its box");
        scene.Expect(scene.Count(0, bottom, 1024, 768, IsText) == 0, "text below its box");
        scene.Expect(block.GetTextWidth() <= float(demo::kIntroWidth), "a line wider than the box");

        // The title is centred as a block on the middle of the screen.
        int32_t titleLeft = 1024, titleRight = -1;
        for (int32_t y = int32_t(demo::kTitleY); y < int32_t(demo::kTitleY + demo::kTitleHeight); ++y)
            for (int32_t x = 0; x < 1024; ++x)
                if (IsTitle(scene.At(x, y)))
                {
                    titleLeft = std::min(titleLeft, x);
                    titleRight = std::max(titleRight, x);
                }
        scene.Expect(titleRight > titleLeft && std::abs((titleLeft + titleRight) / 2 - 512) <= 4,
                     "the title is not centred: " + std::to_string(titleLeft) + " .. " +
                         std::to_string(titleRight));
        scene.Expect(scene.Count(int32_t(demo::kGreetingX), int32_t(demo::kGreetingY), 600,
                                 int32_t(demo::kGreetingY) + 40,
                                 [](uint32_t c) { return (c & 0xFFFFFF) > 0xE0E0E0; }) > 30,
                     "the Cyrillic greeting has no ink");
    }
    // Every character drawn is in the fonts: a missing one is logged when the
    // font is released, with the manager above.
    for (const std::wstring& line : log.Lines())
        if (line.find(L"missing symbols") != std::wstring::npos || line.find(L"rror") != std::wstring::npos)
            scene.failures << std::string(line.begin(), line.end()) << "; ";
    if (!scene.failures.str().empty())
        for (const std::wstring& line : log.Lines())
            scene.failures << "\n  log: " << std::string(line.begin(), line.end());
    server.reset();
    return scene.failures.str();
}

TEST(EndToEndGl, TheDemoDataLoadsAndDrawsThroughTheWholeStack)
{
    ExpectInOffscreenChild("pixels ok", RunScene);
}

} // namespace
} // namespace vorn::test
