#pragma once

#include "engine/core/CoreClasses.h"
#include "engine/graphics/GraphicsClasses.h"

namespace vorn::test
{

// What start-up registers for a program of the graphics layer: the classes of
// engine/core and engine/graphics, in layer order. Fixtures call it.
inline void RegisterClassesUpToGraphics()
{
    RegisterCoreClasses();
    RegisterGraphicsClasses();
}

} // namespace vorn::test
