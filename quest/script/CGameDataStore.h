#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/aEventSender.h"
#include "engine/core/aVariant.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

// The data of a store's change event (code 0): the key and a copy of the new value.
struct CGameDataStoreEvent
{
    std::string key;
    vorn::aVariant value;
};

// Named values that scripts keep for the game's progress (the global store and
// each chapter's). Every change is an event to the class-wide listeners, then
// to the store's own.
class CGameDataStore : public vorn::Utils::aEventSender<CGameDataStore>, public CLuaScriptable
{
public:
    enum Event : int32_t
    {
        EVENT_Changed = 0,
    };

    using ValueMap = std::map<std::string, vorn::aVariant>;

    // The most bytes of keys and texts scripts may keep in one store: the store
    // lives outside the script's memory budget, and each of its values is saved.
    // A saved store may bring in no more, so a game that loaded can always
    // write it back: an entry counts kEntryBytes more than its key and text,
    // and is written in at most kEntryBytes + 2 more (size fields, tag, value),
    // so one store writes at most kScriptBytesLimit / kEntryBytes keys in
    // 18/16 of the limit: 18 MiB.
    static constexpr size_t kScriptBytesLimit = size_t{16} << 20;
    static constexpr size_t kEntryBytes = 16;
    static constexpr size_t kMaxKeys = kScriptBytesLimit / kEntryBytes;

    // The empty value when the key is absent.
    vorn::aVariant GetValue(const std::string& key) const;
    // Stores the value and sends the change event, unless the same tag and value
    // are there. False, with a log line, when the store would then hold more
    // than kScriptBytesLimit, or the memory account cannot hold it: a save of
    // it could not be read back.
    bool SetValue(const std::string& key, const vorn::aVariant& value);
    bool IsKeyExists(const std::string& key) const;
    // Removes every value without events.
    void Clear();
    const ValueMap& GetValues() const { return m_values; }
    // The bytes of the keys and texts held.
    size_t GetBytes() const { return m_bytes; }
    // The most bytes its section takes in a save.
    uint64_t GetSavedBytes() const { return uint64_t{m_bytes} + 2 * uint64_t{m_values.size()} + 64; }
    // Another holder keeps a copy of each key and nodeBytes beside it (the
    // chapter's record of which keys changed): the store charges them with
    // its own entries, so that they are in the memory account wherever a key
    // comes in (play or a save's read).
    void SetKeyShadowBytes(uint64_t nodeBytes) { m_shadowNodeBytes = nodeBytes; }
    // The most any store's section takes in a save: a store may grow to its
    // bound after rooms were saved beside it, and the save must still fit.
    static constexpr uint64_t kMostSavedBytes = uint64_t{kScriptBytesLimit} + 2 * uint64_t{kMaxKeys} + 64;

    // Reading replaces the values only once the whole section has been read, and sends no events.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version);
    // The store as a section of unit, as unit.SerializeChild(*this) reads and
    // writes it. A write shares the section last written or read while the
    // values are still as it holds them, instead of writing them again (the
    // saved game's tree keeps that section until the next save anyway).
    void SerializeSection(vorn::aSerialize::aSerializeUnit& unit);
    // Lets go of the section kept for the next write: before a read, whose
    // own copy of it would be held beside.
    void DropSavedSection() { m_section.reset(); }

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;

    // How many rooms' scripts hear a change besides the first: each is handed
    // the value, so a change is charged for those copies too.
    void SetMoreHearers(std::function<size_t()> count) { m_moreHearers = std::move(count); }

    // Script entry points.
    int LuaSetKey(lua_State* L);
    int LuaGetKey(lua_State* L);
    int LuaIsKeyExists(lua_State* L);

private:
    static size_t EntryBytes(const std::string& key, const vorn::aVariant& value);
    uint64_t PShadowBytes(size_t keyBytes, size_t entries) const;

    ValueMap m_values;
    // The section of the values as they are, kept for the next write; null once they change.
    std::shared_ptr<vorn::aSerialize::aSerializeUnit> m_section;
    // The last read's section holds exactly the bytes a write of its values would.
    bool m_readAsWritten = false;
    size_t m_bytes = 0; // EntryBytes summed over m_values
    size_t m_keyBytes = 0; // the keys' sizes summed
    uint64_t m_shadowNodeBytes = 0;
    vorn::aMemoryCharge m_charge; // what m_values take in memory, at a save read's rate
    std::function<size_t()> m_moreHearers;
};

} // namespace qe
