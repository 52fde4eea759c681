#pragma once

#include "quest/script/LuaBind.h"

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

// The "Serializer" a script's "OnSerialize" receives: one record per value in
// the unit's data (a 4-byte Lua type tag, then the value), written or read in
// call order, so the same script code saves and restores.
class CLuaSerializer : public CLuaScriptable
{
public:
    CLuaSerializer(vorn::aSerialize::aSerializeUnit& unit, lua_State* L);

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;

    bool IsLoading() const;
    bool IsSaving() const;
    // Writing: each argument, returned unchanged. Reading: one record per argument.
    int Serialize(lua_State* L);
    int Put(lua_State* L);
    int Get(lua_State* L);

    // The record of the value at index. Values without a record form are logged:
    // tables and functions keep their bare tag, object boxes become nil.
    void SaveValueFromLuaStack(int index);
    // Reads one record and pushes its value; false (nothing pushed, logged) for a
    // tag without data. An unknown value-type name raises the archive error.
    bool LoadValueToLuaStack();

private:
    vorn::aSerialize::aSerializeUnit& m_unit;
    lua_State* m_state;
};

} // namespace qe
