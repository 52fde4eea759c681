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
#include "tests/support/TempDir.h"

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

// The engine's lower half in one picture: the demo archive mounted under
// "gamedata" with a loose file over one of its entries, a folder of images,
// sprites, a sheet, an animation, a mask, fonts and texts loaded on worker
// threads, drawn by the graphics server on the OpenGL device (SDL's offscreen
// driver), saved as a screenshot in the build folder and checked pixel by pixel.
// It runs in a child process, because SDL and the driver keep process-wide state.
namespace vorn::test
{
namespace
{

namespace fs = std::filesystem;
using aFileSystem::aPath;

constexpr const char* kGroup = "demo";
constexpr uint32_t kOverrideColour = 0xFF3366CC;
constexpr uint32_t kTextColour = 0xFFFFFF00;  // yellow: nowhere in the demo pictures
constexpr uint32_t kTitleColour = 0xFF00FFFF; // cyan: neither

fs::path SourceRoot()
{
    return fs::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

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
        const auto folder = [](const wchar_t* name) { return aPath(std::wstring(L"gamedata:") + name); };
        bool queued = manager.AddDirToTask(folder(L"Pictures\\Backgrounds"), "Image", kGroup, nullptr,
                                           nullptr, true, true);
        queued =
            manager.AddDirToTask<Sprite>(folder(L"Pictures\\Items"), kGroup, nullptr, nullptr, true, true) &&
            queued;
        for (const auto& [where, file, type] : {
                 std::make_tuple(L"Pictures\\Inventory", L"icons.sprites", "Sprite"),
                 std::make_tuple(L"Pictures\\Anims", L"candle.anim", "AdvAnim"),
                 std::make_tuple(L"Pictures\\Masks", L"gate_door.mask", "Mask"),
                 std::make_tuple(L"Fonts", L"Main.font", "Font"),
                 std::make_tuple(L"Fonts", L"Title.font", "Font"),
             })
            queued = manager.AddOneResourceToTask(folder(where), file, type, kGroup, nullptr, nullptr, true,
                                                  true) &&
                     queued;
        queued = manager.AddStringDirToTask(folder(L"Text"), kGroup, nullptr, nullptr, true, true) && queued;
        scene.Expect(queued, "something was not queued");
        LoaderThreads loaders(manager);
        manager.LoadTasks(LOAD_MODE_AT_ONCE);
        scene.Expect(!loaders.ids.empty() && loaders.ids.count(std::this_thread::get_id()) == 0,
                     "the resources were not loaded on worker threads");

        aImage* const gate = manager.GetImage("gate", kGroup, true);
        aImage* const field = manager.GetImage("field", kGroup, true);
        Sprite* const key = manager.GetTyped<Sprite>("key", kGroup, true);
        Sprite* const coin = manager.GetTyped<Sprite>("coin", kGroup, true);
        Sprite* const lantern = manager.GetTyped<Sprite>("icon_lantern", kGroup, true);
        aAdvAnim* const candle = manager.GetTyped<aAdvAnim>("candle", kGroup, true);
        aMask* const door = manager.GetTyped<aMask>("gate_door", kGroup, true);
        aFont* const main = manager.GetTyped<aFont>("Main", kGroup, true);
        aFont* const title = manager.GetTyped<aFont>("Title", kGroup, true);
        const std::wstring& intro = manager.GetStringText("INTRO", kGroup, true);
        const std::wstring& greeting = manager.GetStringText("greeting_ru", kGroup, true);
        if (!gate || !field || !key || !coin || !lantern || !candle || !door || !main || !title ||
            intro.empty() || greeting.empty())
            return scene.failures.str() + "a resource did not load";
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

        aTextBlock block(intro, 300, 0, false);
        aTextStyle& style = block.GetStyle();
        style.font = main;
        style.wordWrap = true;
        style.color = aColor(kTextColour);
        style.overrides |=
            aTextStyle::OVERRIDE_FONT | aTextStyle::OVERRIDE_WORD_WRAP | aTextStyle::OVERRIDE_COLOR;
        block.Update(nullptr);
        scene.Expect(block.GetLineCount() >= 3, "the text did not wrap");

        const SolidPoint keyPoint = FindSolid(key->GetWidth(), key->GetHeight(),
                                              [&](int32_t x, int32_t y) { return key->GetPixel(x, y); });
        const SolidPoint lanternPoint =
            FindSolid(lantern->GetWidth(), lantern->GetHeight(),
                      [&](int32_t x, int32_t y) { return lantern->GetPixel(x, y); });

        server->SetClearColor(0xFF000000);
        if (!server->beginScene())
            return "the frame did not begin";
        gate->Draw(0.0f, 0.0f);
        field->Draw(0.0f, 0.0f);
        const aVector2 keyAt(100.0f, 600.0f), coinAt(200.0f, 600.0f), lanternAt(300.0f, 600.0f);
        key->Draw(&keyAt, aColor(0xFFFFFFFF));
        coin->Draw(&coinAt, aColor(0xFFFFFFFF));
        lantern->Draw(&lanternAt, aColor(0xFFFFFFFF));
        candle->Draw(700.0f, 580.0f);
        block.Draw(aVector2(40.0f, 120.0f));
        title->DrawTextInRect(RectF(0.0f, 20.0f, 1024.0f, 40.0f),
                              manager.GetStringText("TITLE", kGroup, true), HORZ_ALIGN_CENTER,
                              VERT_ALIGN_CENTER, true, aColor(kTitleColour));
        main->DrawText(aVector2(40.0f, 700.0f), greeting, true, aColor(0xFFFFFFFF));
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
        scene.ExpectPixel(100 + keyPoint.x, 600 + keyPoint.y, keyPoint.colour, "key sprite");
        scene.ExpectPixel(300 + lanternPoint.x, 600 + lanternPoint.y, lanternPoint.colour, "sheet sprite");
        scene.ExpectPixel(100, 600, gate->GetPixel(100, 600), "clear corner of the key");
        scene.ExpectPixel(232, 632, coin->GetPixel(32, 32), "coin sprite");
        if (flame.x >= 0)
            scene.ExpectPixel(700 + flame.x, 580 + flame.y, flame.colour, "animation frame 3");

        // The wrapped text lies in its box, every line inked, nothing right of it.
        const float advance = float(main->GetData()->GetLineHeight()) + main->GetData()->GetLineSpacing();
        for (uint32_t line = 0; line < block.GetLineCount(); ++line)
        {
            const int32_t top = 120 + int32_t(float(line) * advance);
            scene.Expect(scene.Count(40, top, 340, top + int32_t(advance), IsText) > 30,
                         "line " + std::to_string(line) + " of the text has no ink");
        }
        const int32_t bottom = 120 + int32_t(block.GetTextHeight()) + 2;
        scene.Expect(scene.Count(342, 100, 1024, bottom, IsText) == 0, "text right of its box");
        scene.Expect(scene.Count(0, bottom, 1024, 768, IsText) == 0, "text below its box");
        scene.Expect(block.GetTextWidth() <= 300.0f, "a line wider than the box");

        // The title is centred as a block on the middle of the screen.
        int32_t left = 1024, right = -1;
        for (int32_t y = 20; y < 60; ++y)
            for (int32_t x = 0; x < 1024; ++x)
                if (IsTitle(scene.At(x, y)))
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        scene.Expect(right > left && std::abs((left + right) / 2 - 512) <= 4,
                     "the title is not centred: " + std::to_string(left) + " .. " + std::to_string(right));
        scene.Expect(scene.Count(40, 700, 600, 740, [](uint32_t c) { return (c & 0xFFFFFF) > 0xE0E0E0; }) >
                         30,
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
