// Saved script values: the bytes as a unit's data, read record after record as
// a script's "OnSerialize" reads them when a game is loaded, until the archive
// reports the end or an error. Then the same bytes go through a script's hook:
// the first byte picks how it reads (one "Get" at a time or "Serialize" in
// batches) and whether from a coroutine; what it read is saved again (also in
// the coroutine when it read there) and must read back the same.
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/CLuaSerializer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

const char* const kHook = R"(
local kinds = {'Color', 'Vector2', 'Point', 'Rect', 'RectF'}
local function Text(v)
  if type(v) == 'userdata' then
    for _, k in ipairs(kinds) do if getmetatable(v) == _G[k] then return k .. ' ' .. tostring(v) end end
  end
  return tostring(v)
end
function OnSerialize(s)
  local function body()
    if s:IsSaving() then
      for i = 1, n, 50 do s:Serialize(unpack(vals, i, math.min(i + 49, n))) end
      return
    end
    n, vals, texts = 0, {}, {}
    local function keep(...)
      for i = 1, select('#', ...) do
        local v = select(i, ...)
        n = n + 1 vals[n] = v texts[n] = Text(v)
      end
    end
    if batches then
      local want = {} for i = 1, 40 do want[i] = 0 end
      while true do keep(s:Serialize(unpack(want))) end
    else
      while true do keep(s:Get()) end
    end
  end
  if threaded then
    local ok = coroutine.resume(coroutine.create(body))
    if ok and s:IsLoading() then error('the reading ended without an archive error') end
  else
    body()
  end
end
function Texts() return table.concat(texts, '|', 1, n) end
)";

aSerializeUnit ReadUnit(const std::vector<uint8_t>& bytes)
{
    aSerializeUnit unit(aSerializeUnit::ModeWrite);
    std::vector<uint8_t> copy(bytes);
    if (!copy.empty())
        unit.SerializeBytes(copy.data(), static_cast<int32_t>(copy.size()));
    unit.Rewind();
    return unit;
}

// Runs the hook on unit; true when the archive ended it.
bool RunHook(qe::CLuaScript& script, aSerializeUnit& unit)
{
    try
    {
        script.Serialize(unit);
    }
    catch (const aSerializeException&)
    {
        return true;
    }
    return false;
}

std::string Texts(lua_State* L)
{
    lua_getglobal(L, "Texts");
    if (lua_pcall(L, 0, 1, 0) != 0 || lua_type(L, -1) != LUA_TSTRING)
        __builtin_trap();
    std::string text(lua_tostring(L, -1), lua_objlen(L, -1));
    lua_pop(L, 1);
    return text;
}

void SetFlag(lua_State* L, const char* name, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    lua_setglobal(L, name);
}

void ThroughTheHook(const uint8_t* data, size_t size)
{
    static qe::CLuaScript* const script = []()
    {
        auto* const made = new qe::CLuaScript();
        made->Init();
        lua_State* const L = made->GetState();
        if (luaL_dostring(L, kHook) != 0)
            __builtin_trap();
        return made;
    }();
    lua_State* const L = script->GetState();
    const int top = lua_gettop(L);
    SetFlag(L, "batches", (data[0] & 1) != 0);
    SetFlag(L, "threaded", (data[0] & 2) != 0);

    aSerializeUnit loading = ReadUnit(std::vector<uint8_t>(data + 1, data + size));
    if (!RunHook(*script, loading))
        __builtin_trap();
    const std::string loaded = Texts(L);

    aSerializeUnit saving(aSerializeUnit::ModeWrite);
    if (RunHook(*script, saving))
        __builtin_trap();
    SetFlag(L, "batches", false);
    aSerializeUnit again = ReadUnit(saving.GetData());
    if (!RunHook(*script, again) || Texts(L) != loaded || lua_gettop(L) != top)
        __builtin_trap();
    lua_pushnil(L);
    lua_setglobal(L, "vals");
    lua_gc(L, LUA_GCCOLLECT, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static lua_State* const L = luaL_newstate();
    if (size > (1u << 20))
        return 0;
    aSerializeUnit unit = ReadUnit(std::vector<uint8_t>(data, data + size));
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
    if (size > 0 && size <= (1u << 16))
        ThroughTheHook(data, size);
    return 0;
}
