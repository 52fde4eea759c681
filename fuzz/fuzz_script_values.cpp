// Saved script values: the bytes as a unit's data, read record after record as
// a script's "OnSerialize" reads them when a game is loaded, until the archive
// reports the end or an error.
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CLuaSerializer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lua_State* const L = luaL_newstate();
    if (size > (1u << 20))
        return 0;
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    std::vector<uint8_t> bytes(data, data + size);
    if (!bytes.empty())
        unit.SerializeBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    unit.Rewind();
    qe::CLuaSerializer serializer(unit);
    try
    {
        // Every record takes at least its 4-byte tag, so this ends.
        for (;;)
        {
            const int top = lua_gettop(L);
            const bool pushed = serializer.LoadValueToLuaStack(L);
            if (lua_gettop(L) != top + (pushed ? 1 : 0))
                __builtin_trap();
            lua_settop(L, 0);
        }
    }
    catch (const aSerializeException&)
    {
    }
    lua_settop(L, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
