// Lua for C++: this build of Lua is compiled as C++, so its functions have C++
// linkage and a script error unwinds through C++ frames.
#pragma once

#include "lua.h"
#include "lualib.h"
#include "lauxlib.h"
