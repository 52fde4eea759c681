#pragma once

#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/engine/gui/GuiFixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn::test
{

// The GUI fixture with a file system for GUI scripts and the resources they name.
class GuiScriptTest : public GuiTest
{
protected:
    GUI::Widget* root() { return gui->GetRoot(); }

    // Reads text as a GUI script. Windows start hidden; show shows them.
    void Load(const std::string& text, bool show = true)
    {
        fs.dir.Write("test.gui", text);
        gui->Parse(fs.Path(L"test.gui"));
        if (show)
            for (GUI::Widget* w : root()->GetChildren())
                w->SetVisible(true);
    }

    template <class T>
    T* Find(const std::string& name)
    {
        T* const w = dynamic_cast<T*>(root()->FindChild(name, true));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A left click through the Click event.
    static void Click(GUI::Widget* w)
    {
        GUI::MouseEventArgs args(w);
        args.button = GUI::MOUSE_LEFT;
        w->LaunchEvent("Click", args);
    }

    // A sprite of one image; the pixel at (x, y) is pixel(x, y) ARGB.
    template <class F>
    void AddSprite(const std::string& name, uint32_t w, uint32_t h, F&& pixel)
    {
        aImage picture;
        picture.Create(w, h);
        ImageLockInfo info;
        ASSERT_TRUE(picture.Lock(info, nullptr, false));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                info.pixels[y * info.pitch + x] = pixel(x, y);
        picture.Unlock();
        resources.AddResource(name, "", std::make_shared<Sprite>(picture, Rect(0, 0, static_cast<uint16_t>(w), static_cast<uint16_t>(h))));
    }
    // Columns of alpha 0, 100, 200 and 255, repeating.
    static uint32_t kAlphaSteps(uint32_t x, uint32_t)
    {
        static const uint32_t alphas[] = {0, 100, 200, 255};
        return alphas[x % 4] << 24 | 0x123456;
    }

    // The fixture font as "fix" (line height 12, line spacing 3).
    void AddFont()
    {
        fs.dir.Write("res/fix.font", kFixtureFont);
        fs.dir.Write("res/fix.png", MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFF808080u)));
        ASSERT_TRUE(resources.AddOneResourceToTask<aFont>(TestFileSystem::Path(L"res"), "fix.font", "", nullptr,
                                                          nullptr, true, true));
        resources.LoadTasks(LOAD_MODE_AT_ONCE);
    }

    // The sprite draws of draw, as "src l,t,r,b ... at x,y colour".
    template <class F>
    std::vector<std::string> SpriteDraws(F&& draw)
    {
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
        draw();
        std::vector<std::string> out;
        for (const platform::gfx::HeadlessCall& call : machine->Calls())
            if (call.op == platform::gfx::HeadlessOp::SpriteDraw)
                out.push_back(call.text.substr(call.text.find(" src ") + 1));
        server->endScene();
        return out;
    }

    TestFileSystem fs;
};

} // namespace vorn::test
