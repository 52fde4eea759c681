#pragma once

#include "engine/graphics/aGraphServer.h"
#include "platform/headless/HeadlessCursorSystem.h"
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessWindowSystem.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/support/ClassesUpToGraphics.h"
#include "tests/support/Doubles.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn::test
{

// The graphics server on the recording device, in a headless window on a
// scripted machine: a 1280 x 1024 desktop (4:3 would hide the wide cases, so
// each test sets the desktop it needs) with the game at 1024 x 768.
class GraphicsTest : public testing::Test
{
protected:
    using DisplayMode = platform::gfx::DisplayMode;
    using Format = platform::gfx::Format;
    using HeadlessOp = platform::gfx::HeadlessOp;
    using Result = platform::gfx::Result;

    GraphicsTest() : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        RegisterClassesUpToGraphics();
        InstallHeadlessMachine(machine, windows, cursors);
        windows.SetFrame(platform::WindowFrame{3, 22, 3, 3});
    }

    ~GraphicsTest() override
    {
        server.reset();
        platform::gfx::SetAdapterMaker({});
        platform::SetWindowSystem(nullptr);
        platform::SetCursorSystem(nullptr);
    }

    void SetDesktop(uint32_t width, uint32_t height)
    {
        machine->desktop = DisplayMode{width, height, 60, Format::X8R8G8B8};
    }

    static DisplayMode Mode(uint32_t width, uint32_t height, uint32_t rate = 60, Format format = Format::X8R8G8B8)
    {
        return DisplayMode{width, height, rate, format};
    }

    aGraphServer& Make(bool fullScreen = false, bool wide = false, bool vsync = false)
    {
        server = std::make_unique<aGraphServer>(1024, 768, fullScreen, wide, true, vsync, true);
        return *server;
    }

    // One frame with the drawing of `draw` in it; false when it did not begin.
    template <typename F> bool Frame(F&& draw)
    {
        if (!server->beginScene())
            return false;
        draw();
        return server->endScene();
    }
    bool Frame()
    {
        return Frame([] {});
    }

    // The recorded texts of the given kinds since the last ClearCalls.
    std::vector<std::string> Texts(std::initializer_list<HeadlessOp> only = {}) const { return machine->Texts(only); }

    platform::gfx::HeadlessCall LastCall(HeadlessOp op) const
    {
        const std::vector<platform::gfx::HeadlessCall> calls = machine->Calls();
        const auto found =
            std::find_if(calls.rbegin(), calls.rend(), [op](const auto& call) { return call.op == op; });
        return found != calls.rend() ? *found : platform::gfx::HeadlessCall{};
    }

    LogCapture log;
    ManualClock time;
    RecordingMsgBox boxes;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    std::unique_ptr<aGraphServer> server;
};

} // namespace vorn::test
