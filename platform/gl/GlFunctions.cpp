#include "platform/gl/GlFunctions.h"

#include <SDL.h>

namespace vorn::platform::gfx
{

bool GlFunctions::Load()
{
    bool complete = true;
// Stringizes the name after gl, so Clear is looked up as glClear. Each lookup still runs after a
// failure, so a missing one leaves only its own member null.
#define VORN_GL_LOAD(type, name)                                                                                       \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                                  \
    complete = complete && name != nullptr;
    VORN_GL_FUNCTIONS(VORN_GL_LOAD)
#undef VORN_GL_LOAD
    return complete;
}

} // namespace vorn::platform::gfx
