// Patterns a script hands to the string library, on subjects of up to 128 KiB:
// the checks in front of the library must refuse or charge every pattern whose
// matching would run long or recurse deep, so each call ends quickly either way.
// Input: a kind byte (find, match, gmatch, gsub, plain find), a size byte (the
// subject repeats its seed up to 2^size bytes), then the pattern, a zero byte
// and the subject's seed.
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBudget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

const char* const kRun = R"(
function Run(kind, s, p)
  if kind == 0 then return s:find(p)
  elseif kind == 1 then return s:match(p)
  elseif kind == 2 then local n = 0 for a in s:gmatch(p) do n = n + 1 end return n
  elseif kind == 3 then return s:gsub(p, '%0')
  else return s:find(p, 1, true) end
end
)";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static qe::CLuaScript* const script = []()
    {
        auto* const made = new qe::CLuaScript();
        made->Init();
        if (luaL_dostring(made->GetState(), kRun) != 0)
            __builtin_trap();
        return made;
    }();
    if (size < 2 || size > 4096)
        return 0;
    const int kind = data[0] % 5;
    const size_t wanted = size_t{1} << (data[1] % 18);
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const size_t cut = rest.find('\0');
    const std::string pattern = rest.substr(0, cut);
    const std::string seed = cut == std::string::npos ? std::string("a") : rest.substr(cut + 1);
    std::string subject;
    if (!seed.empty())
        while (subject.size() < wanted)
            subject += seed.substr(0, std::min(seed.size(), wanted - subject.size()));

    lua_State* const L = script->GetState();
    const int top = lua_gettop(L);
    lua_getglobal(L, "Run");
    lua_pushnumber(L, kind);
    lua_pushlstring(L, subject.data(), subject.size());
    lua_pushlstring(L, pattern.data(), pattern.size());
    qe::LuaBudgetedCall(L, 3, 0);
    lua_settop(L, top);
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}
