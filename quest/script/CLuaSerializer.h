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
// call order, so the same script code saves and restores. Every operation works
// on the state it is called from (a coroutine of the hook has its own stack).
// Its boxes are tracked: a box the hook kept is cut off when the serializer goes,
// and one the hook dropped is forgotten when collected.
class CLuaSerializer : public CLuaScriptable
{
public:
    explicit CLuaSerializer(vorn::aSerialize::aSerializeUnit& unit);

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
    void SaveValueFromLuaStack(lua_State* L, int index);
    // Reads one record and pushes its value onto L; false (nothing pushed,
    // logged) for a tag without data. An unknown value-type name raises the
    // archive error. The caller makes room for the value and two more slots.
    bool LoadValueToLuaStack(lua_State* L);

    // The bytes the values of scripts may take in a save: past it the write fails
    // with the archive error, which the save turns into a refused save.
    static constexpr uint64_t kMaxSavedBytes = uint64_t(64) << 20;
    // While one lives, every script's values written count against one bound
    // (one save); otherwise each serializer counts its own.
    class SaveScope
    {
    public:
        SaveScope();
        ~SaveScope();
        SaveScope(const SaveScope&) = delete;
        SaveScope& operator=(const SaveScope&) = delete;

        // The bytes charged in this scope so far; a section left out of the save
        // gives back what it charged by setting the count it began at. Charge
        // counts bytes written outside a script (saturating, never throwing).
        static uint64_t GetCharged();
        static void SetCharged(uint64_t bytes);
        static void Charge(uint64_t bytes);

    private:
        uint64_t m_before;
        bool m_wasActive;
    };

private:
    // Counts bytes about to be written; throws past the bound.
    void PCharge(uint64_t bytes);

    vorn::aSerialize::aSerializeUnit& m_unit;
    uint64_t m_written = 0;
    // Written in the running save scope (main thread only).
    static uint64_t s_scopeWritten;
    static bool s_scopeActive;
};

} // namespace qe
