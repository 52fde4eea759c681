#pragma once

#include "platform/headless/HeadlessCursorSystem.h"
#include "platform/headless/HeadlessGraphics.h"
#include "platform/headless/HeadlessWindowSystem.h"

#include <memory>

namespace vorn::test
{

// Makes machine the drawing hardware and windows and cursors the current
// systems, with a headless window on a 1280 x 1024 desktop: what a graphics
// server on the recording device needs. No gtest here: benchmarks use it too.
inline void InstallHeadlessMachine(const std::shared_ptr<platform::gfx::HeadlessGraphics>& machine,
                                   platform::HeadlessWindowSystem& windows,
                                   platform::HeadlessCursorSystem& cursors)
{
    platform::gfx::SetAdapterMaker([m = machine]() -> std::unique_ptr<platform::gfx::IAdapter>
                                   { return std::make_unique<platform::gfx::HeadlessAdapter>(m); });
    platform::SetWindowSystem(&windows);
    platform::SetCursorSystem(&cursors);
    windows.CreateWindow(platform::WindowDesc{});
    windows.SetWorkArea(platform::WindowRect{0, 0, 1280, 994});
    windows.SetDisplayRect(platform::WindowRect{0, 0, 1280, 1024});
    machine->desktop = platform::gfx::DisplayMode{1280, 1024, 60, platform::gfx::Format::X8R8G8B8};
}

} // namespace vorn::test
