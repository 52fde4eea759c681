// Script files: the bytes compiled as the script resource compiles them (never
// run), and as a script's own loadstring and load (a reader handing one byte,
// then the rest) compile them. Precompiled chunks are refused every way; text
// goes through Lua's parser.
#include "quest/script/CLuaScript.h"

#include <cstddef>
#include <cstdint>

namespace
{

const char* const kLoaders = R"(
function ByString(text) return loadstring(text) end
function ByReader(text)
  local n = 0
  return load(function() n = n + 1 if n == 1 then return text:sub(1, 1) elseif n == 2 then return text:sub(2) end end)
end
)";

// Calls the script's loader name with the bytes; true when it gave a function.
bool Loaded(lua_State* L, const char* name, const uint8_t* data, size_t size)
{
    const int top = lua_gettop(L);
    lua_getglobal(L, name);
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 1, 0) != 0)
        __builtin_trap();
    const bool loaded = lua_type(L, -1) == LUA_TFUNCTION;
    lua_settop(L, top);
    return loaded;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lua_State* const L = luaL_newstate();
    static qe::CLuaScript* const script = []()
    {
        auto* const made = new qe::CLuaScript();
        made->Init();
        if (luaL_dostring(made->GetState(), kLoaders) != 0)
            __builtin_trap();
        return made;
    }();
    if (size > (1u << 20))
        return 0;
    const int top = lua_gettop(L);
    const bool compiled = qe::CLuaScript::CompileChunk(L, data, size, L"fuzz.lua");
    if (lua_gettop(L) != top + (compiled ? 1 : 0) || (compiled && lua_type(L, -1) != LUA_TFUNCTION))
        __builtin_trap();
    lua_settop(L, top);
    lua_gc(L, LUA_GCCOLLECT, 0);

    lua_State* const S = script->GetState();
    const bool precompiled = size > 0 && data[0] == 0x1B;
    if (Loaded(S, "ByString", data, size) != compiled || (precompiled && Loaded(S, "ByReader", data, size)))
        __builtin_trap();
    lua_gc(S, LUA_GCCOLLECT, 0);
    return 0;
}
