#pragma once

#include "game/app/CGameRoom.h"
#include "quest/script/LuaBind.h"

#include <functional>
#include <initializer_list>
#include <type_traits>

// The property look-up of the class tables and the protected script call, under
// the names the puzzle rooms use.
inline constexpr lua_CFunction LuaPropertyIndex = &qe::LuaPropsIndex;
inline constexpr lua_CFunction LuaPropertyNewIndex = &qe::LuaPropsNewIndex;
using qe::CallLuaFunction;

// One method of a puzzle's script class table: a member function of Room (or of
// a class it derives from), bound through the script binding, which checks each
// argument strictly (a string is a string, a number a number) and raises "bad
// argument" for a wrong or missing one.
template <class Room> class MinigameMethod
{
public:
    template <class R, class C, class... A> MinigameMethod(const char* name, R (C::*method)(A...)) : m_name(name)
    {
        static_assert(std::is_base_of_v<C, Room>, "a method of the room");
        // Bound as the room's own, so the object is checked against the room's table.
        R (Room::*const own)(A...) = method;
        m_bind = [own](qe::LuaObjectClass& cls, const char* as) { cls.Method(as, own); };
    }

    void Bind(qe::LuaObjectClass& cls) const { m_bind(cls, m_name); }

private:
    const char* m_name;
    std::function<void(qe::LuaObjectClass&, const char*)> m_bind;
};

// Pushes the puzzle's script class table name: made once per state with the
// property look-up, the given methods (the object comes from the first argument)
// and "CGameRoom" as its metatable, so every game room and room method stays
// reachable. An existing table is reused as it is.
template <class Room>
void BindMinigameTable(lua_State* L, const char* name, std::initializer_list<MinigameMethod<Room>> methods)
{
    qe::LuaObjectClass cls(L, name, qe::LuaIndexStyle::Chained);
    if (!cls.IsNew())
        return;
    // Methods before the base: with the base as metatable a new key would reach
    // the base's property setter.
    for (const MinigameMethod<Room>& method : methods)
        method.Bind(cls);
    cls.Base(&CGameRoom::BindLua);
}
