#pragma once

#include "engine/core/TextUtils.h"
#include "engine/graphics/aFont.h"
#include "quest/script/CDebugUIManager.h"
#include "quest/script/CDebugWindow.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CQeCursor.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/quest/script/DialogFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{

// DirectInput codes of the debug keys.
constexpr uint8_t kF2 = 0x3C;
constexpr uint8_t kF6 = 0x40;

// A window of a fixed rectangle that writes "<name> <topmost>" for each update.
class ProbeWindow : public CDebugWindow
{
public:
    ProbeWindow(std::string name, const vorn::Rect& rect, std::vector<std::string>& trace)
        : m_name(std::move(name)), m_rect(rect), m_trace(trace)
    {
    }
    vorn::Rect GetRect() const override { return m_rect; }
    void Update(float, const bool topmost) override { m_trace.push_back(m_name + (topmost ? " top" : "")); }
    void Draw() override { m_trace.push_back("draw " + m_name); }

private:
    std::string m_name;
    vorn::Rect m_rect;
    std::vector<std::string>& m_trace;
};

// The dialog fixture (recording device, scripted input, GUI server) with the
// quest setup, whose system font is the small fixture font once LoadFont ran,
// and the game cursor.
class DebugTest : public DialogTest
{
protected:
    using Frame = vorn::platform::HeadlessInputSystem::Frame;

    ~DebugTest() override = default;

    // "fix": A 10 wide, B 8, a blank 4; line height 12, line spacing 3.
    vorn::aFont* LoadFont()
    {
        fs.dir.Write("res/fix.font", vorn::test::kFixtureFont);
        fs.dir.Write("res/fix.png", vorn::test::MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFF808080u)));
        EXPECT_TRUE(resources.AddOneResourceToTask<vorn::aFont>(vorn::test::TestFileSystem::Path(L"res"), "fix.font",
                                                                "", nullptr, nullptr, true, true));
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        setup.Parse("[General]\nSystemFont=fix\n");
        setup.LoadSettings();
        EXPECT_NE(setup.GetSystemFont(), nullptr);
        return setup.GetSystemFont();
    }

    static Frame At(const int32_t x, const int32_t y, const bool left = false, std::initializer_list<uint8_t> keys = {})
    {
        Frame f;
        f.moveCursor = true;
        f.cursorX = x;
        f.cursorY = y;
        f.buttons[0] = left;
        f.keys = keys;
        return f;
    }
    static Frame Keys(std::initializer_list<uint8_t> keys) { return At(1000, 750, false, keys); }

    // One frame of input, then the windows.
    void Step(const Frame& frame, const float dt = 0.1f)
    {
        devices.Push(frame);
        input->Update();
        windows.Update(dt);
    }
    // One frame of input only.
    void Input(const Frame& frame)
    {
        devices.Push(frame);
        input->Update();
    }

    // The draw order's names, bottom first.
    std::vector<std::string> DrawOrder() const
    {
        std::vector<std::string> out;
        for (const CDebugUIManager::DebugWindowEntry* entry : windows.GetDrawOrder())
            out.push_back(entry->name);
        return out;
    }

    // What `draw` drew inside a frame: shapes as "<primitive> <left>,<top> <right>,<bottom> <colour>"
    // by the bounds of their points, glyphs as "glyph <x>,<y> <colour>".
    template <typename F> std::vector<std::string> Drawn(F&& draw)
    {
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
        draw();
        std::vector<std::string> out;
        char text[128];
        for (const vorn::platform::gfx::HeadlessCall& call : machine->Calls())
        {
            if (call.op == HeadlessOp::SpriteDraw)
            {
                std::snprintf(text, sizeof text, "glyph %g,%g %08X", call.sprite.x, call.sprite.y, call.sprite.color);
                out.emplace_back(text);
                continue;
            }
            if (call.op != HeadlessOp::DrawPrimitive || call.colorVertices.empty())
                continue;
            float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
            for (const vorn::platform::gfx::ColorVertex& v : call.colorVertices)
            {
                l = std::min(l, v.x);
                t = std::min(t, v.y);
                r = std::max(r, v.x);
                b = std::max(b, v.y);
            }
            std::snprintf(text, sizeof text, "%s %g,%g %g,%g %08X", call.text.substr(14).c_str(), l, t, r, b,
                          call.colorVertices[0].color);
            out.emplace_back(text);
        }
        server->endScene();
        return out;
    }
    static size_t Count(const std::vector<std::string>& drawn, const std::string& prefix)
    {
        return static_cast<size_t>(std::count_if(drawn.begin(), drawn.end(),
                                                 [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
    }

    CQeSetup setup;
    CQeCursor cursor;
    CDebugUIManager windows;
    std::vector<std::string> updates;
};

} // namespace qe::test
