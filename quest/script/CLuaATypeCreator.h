#pragma once

#include "quest/script/LuaBind.h"

namespace qe
{

// The global "ctypes": makes the value types "Color", "Vector2", "Point",
// "Rect" and "RectF" for scripts. Each value lives inside its own userdata, so
// nothing is shared between states or threads but the live counts.
class CLuaATypeCreator : public CLuaScriptable
{
public:
    // The one creator; made on first use (thread-safe), lives until exit.
    static CLuaATypeCreator& GetInstance();

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;

    // Each takes the creator and then: nothing (a zero value), a value of the
    // kind (its copy), or the fields as numbers. Anything else is logged and
    // gives no value.
    int LuaCreateAColor(lua_State* L);
    int LuaCreateAVector2(lua_State* L);
    int LuaCreateAPoint(lua_State* L);
    int LuaCreateARect(lua_State* L);
    int LuaCreateARectF(lua_State* L);

    // Script copies not yet collected, of every kind.
    static int GetLiveValues();

private:
    CLuaATypeCreator() = default;
};

// Builds the class tables of the five value types in L (once per state).
void RegisterValueTypeClasses(lua_State* L);

} // namespace qe
