#pragma once

#include "game/app/CGameRoom.h"
#include "quest/script/LuaBind.h"

#include <initializer_list>
#include <utility>

// The property look-up of the class tables and the protected script call, under
// the names the puzzle rooms use.
inline constexpr lua_CFunction LuaPropertyIndex = &qe::LuaPropsIndex;
inline constexpr lua_CFunction LuaPropertyNewIndex = &qe::LuaPropsNewIndex;
using qe::CallLuaFunction;

// Pushes the puzzle's script class table name: made once per state with the
// property look-up, the given methods (no arguments, no results; the object
// comes from the first argument) and "CGameRoom" as its metatable, so every game
// room and room method stays reachable. An existing table is reused as it is.
template <class Room>
void BindMinigameTable(lua_State* L, const char* name,
                       std::initializer_list<std::pair<const char*, void (Room::*)()>> methods)
{
    qe::LuaObjectClass cls(L, name, qe::LuaIndexStyle::Chained);
    if (!cls.IsNew())
        return;
    // Methods before the base: with the base as metatable a new key would reach
    // the base's property setter.
    for (const auto& method : methods)
        cls.Method(method.first, method.second);
    cls.Base(&CGameRoom::BindLua);
}
