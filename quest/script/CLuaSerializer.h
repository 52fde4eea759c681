#pragma once

#include "quest/script/LuaBind.h"

#include <unordered_map>

namespace vorn::aSerialize
{
class aSerializeUnit;
class aSerializeException;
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
    // logged) for a tag without data. An unknown value-type name, or a string
    // past the bounds on strings, raises the archive error. The caller makes
    // room for the value and two more slots.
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

    // Every string Lua makes is looked up in one chain of its string table and
    // compared with the strings of its length there. Lua 5.1 hashes a string of
    // kLongString bytes or more from some of its bytes only, and a shorter one
    // whole but by a rule anyone can run offline: either way, strings that
    // share one chain can be built, and each one read walks all before it. So
    // the strings one section of a save (the chapter's, or one room's) carries
    // are bounded in number, and the long ones also in the bytes Lua may have
    // to compare for them, which keeps the worst case to a fraction of a
    // second; real games save a handful. Past either bound a read fails with
    // the archive error, as a damaged save does, and so does a write: no
    // section is saved that could not be loaded.
    static constexpr size_t kLongString = 32;
    static constexpr uint32_t kMaxStrings = 8192;
    static constexpr uint64_t kMaxLongStringCompares = uint64_t(1) << 30;
    struct StringCounts
    {
        uint32_t count = 0;
        // Each long string's length times the strings of that length before it.
        uint64_t compares = 0;
        std::unordered_map<size_t, uint32_t> byLength;
    };
    // While one lives, every script's strings read or written count together
    // (one section); otherwise each serializer counts its own. A scope made
    // inside another counts afresh and gives the outer count back when it ends.
    class StringScope
    {
    public:
        StringScope();
        ~StringScope();
        StringScope(const StringScope&) = delete;
        StringScope& operator=(const StringScope&) = delete;

    private:
        StringCounts m_outer;
        bool m_wasActive;
    };
    // The bound an archive error raised by a serializer tells of, for a log line
    // ("more than the limit of 64 MiB"); "" for any other error.
    static std::string DescribeBound(const vorn::aSerialize::aSerializeException& error);

private:
    // Counts bytes about to be written; throws past the bound.
    void PCharge(uint64_t bytes);
    // Counts a string about to be written or pushed; throws past the bounds,
    // logging the first time when reading.
    void PCountString(size_t length);

    vorn::aSerialize::aSerializeUnit& m_unit;
    uint64_t m_written = 0;
    StringCounts m_strings;
    // Written in the running save scope (main thread only).
    static uint64_t s_scopeWritten;
    static bool s_scopeActive;
    // Strings counted in the running string scope (main thread only).
    static StringCounts s_scopeStrings;
    static bool s_stringScopeActive;
};

} // namespace qe
