#pragma once

#include "engine/media/MediaClasses.h"
#include "tests/support/ClassesUpToGraphics.h"

namespace vorn::test
{

// What start-up registers for a program of the media layer: every layer's
// classes up to engine/media, in layer order. Fixtures call it.
inline void RegisterClassesUpToMedia()
{
    RegisterClassesUpToGraphics();
    RegisterMediaClasses();
}

} // namespace vorn::test
