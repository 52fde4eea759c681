#pragma once

#include "engine/graphics/aFont.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/headless/HeadlessInputSystem.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/engine/graphics/HeadlessMachine.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace vorn::bench
{

// The headless machine, 1024 x 768 graphics server, input and resource manager
// (loading on the calling thread) that the benchmarks of game screens run on,
// after the classes that registerClasses registers.
struct BenchScreen
{
    explicit BenchScreen(void (*registerClasses)()) : machine(std::make_shared<platform::gfx::HeadlessGraphics>())
    {
        registerClasses();
        test::InstallHeadlessMachine(machine, windows, cursors);
        server = std::make_unique<aGraphServer>(1024, 768, false, false, true, false, true);
        platform::SetInputSystem(&devices);
        input = std::make_unique<aInputServer>([] { return aFramePlacement::Unscaled(1024, 768); });
        resources.EnableLoadOnMultiThreads(false);
    }

    // The test font "fix" (white boxes) in the group "", queued for the caller's load.
    void AddFixFont()
    {
        files.dir.Write("res/fix.font", test::kFixtureFont);
        files.dir.Write("res/fix.png", test::MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFF808080u)));
        if (!resources.AddOneResourceToTask<aFont>(test::TestFileSystem::Path(L"res"), "fix.font", "", nullptr,
                                                   nullptr, true, true))
            std::abort();
    }

    ~BenchScreen()
    {
        input.reset();
        platform::SetInputSystem(nullptr);
    }

    std::shared_ptr<platform::gfx::HeadlessGraphics> machine;
    platform::HeadlessWindowSystem windows;
    platform::HeadlessCursorSystem cursors;
    std::unique_ptr<aGraphServer> server;
    platform::HeadlessInputSystem devices;
    std::unique_ptr<aInputServer> input;
    test::TestFileSystem files;
    aResManager resources;
};

} // namespace vorn::bench
