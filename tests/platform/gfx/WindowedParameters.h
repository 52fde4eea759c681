#pragma once

#include "platform/gfx/DeviceTypes.h"

namespace vorn::test
{

// A windowed back buffer of the given size with a depth-stencil, as the
// device tests draw on.
inline platform::gfx::PresentParameters WindowedParameters(uint32_t width, uint32_t height)
{
    using namespace platform::gfx;
    PresentParameters params;
    params.backBufferWidth = width;
    params.backBufferHeight = height;
    params.backBufferFormat = Format::X8R8G8B8;
    params.backBufferCount = 1;
    params.swapEffect = SwapEffect::Copy;
    params.windowed = true;
    params.enableAutoDepthStencil = true;
    params.autoDepthStencilFormat = Format::D24S8;
    return params;
}

} // namespace vorn::test
