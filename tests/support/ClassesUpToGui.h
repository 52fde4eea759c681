#pragma once

#include "engine/gui/GuiClasses.h"
#include "tests/support/ClassesUpToMedia.h"

namespace vorn::test
{

// What start-up registers for a program of the GUI layer: every layer's classes
// up to engine/gui, in layer order. Fixtures call it.
inline void RegisterClassesUpToGui()
{
    RegisterClassesUpToMedia();
    RegisterGuiClasses();
}

} // namespace vorn::test
