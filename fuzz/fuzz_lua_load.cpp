// Script files: the bytes compiled as the script resource compiles them (never
// run). Precompiled chunks are refused; text goes through Lua's parser.
#include "quest/script/CLuaScript.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lua_State* const L = luaL_newstate();
    if (size > (1u << 20))
        return 0;
    const int top = lua_gettop(L);
    const bool compiled = qe::CLuaScript::CompileChunk(L, data, size, L"fuzz.lua");
    if (lua_gettop(L) != top + (compiled ? 1 : 0) || (compiled && lua_type(L, -1) != LUA_TFUNCTION))
        __builtin_trap();
    lua_settop(L, top);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
