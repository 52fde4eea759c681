#include "quest/script/CGameDataStore.h"

#include "engine/core/ClampTo.h"
#include "engine/core/ILog.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeRun.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/LuaBudget.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

namespace qe
{

using vorn::aVariant;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The key argument as text: a string, or a number as Lua prints it. False for other types.
bool PKeyArg(lua_State* L, const int index, std::string& key)
{
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return false;
    // lua_tostring turns a number into a string in place: convert a copy.
    lua_pushvalue(L, index);
    key = LPCD::GetString(L, -1);
    lua_pop(L, 1);
    return true;
}

// One value of type T through its getter and setter: a run writes it, a unit
// reads it back through the field reader of the same form.
template <class T>
void PSerializeAs(vorn::aSerialize::aSerializeRun& run, aVariant& value, T (aVariant::*get)() const, void (aVariant::*)(T))
{
    run.Put((value.*get)());
}

template <class T>
void PSerializeAs(aSerializeUnit& unit, aVariant& value, T (aVariant::*get)() const, void (aVariant::*set)(T))
{
    using namespace vorn::aSerialize;
    T v = (value.*get)();
    if constexpr (std::is_same_v<T, bool>)
        SerializeBool(unit, v);
    else if constexpr (std::is_same_v<T, float>)
        SerializeFloat(unit, v);
    else if constexpr (std::is_same_v<T, double>)
        SerializeDouble(unit, v);
    else
        SerializeInteger(unit, v);
    (value.*set)(v);
}

void PSerializeText(vorn::aSerialize::aSerializeRun& run, aVariant& value)
{
    run.Put(value.GetString());
}

void PSerializeText(aSerializeUnit& unit, aVariant& value)
{
    std::string v = value.GetString();
    vorn::aSerialize::SerializeString(unit, v);
    value.SetString(v);
}

void PSerializeTag(vorn::aSerialize::aSerializeRun& run, int32_t& tag)
{
    run.Put(tag);
}

void PSerializeTag(aSerializeUnit& unit, int32_t& tag)
{
    vorn::aSerialize::SerializeInteger(unit, tag);
}

// One tagged value: its tag, then the value's bytes; written a run at a time
// (io a run writer) or read (io a unit) through the one list of tags. An
// unknown tag is a damaged section.
template <class Io> void PSerializeVariant(Io& io, aVariant& value)
{
    constexpr bool reading = std::is_same_v<Io, aSerializeUnit>;
    int32_t tag = value.GetType();
    PSerializeTag(io, tag);
    switch (tag)
    {
    case aVariant::TYPE_EMPTY:
        if constexpr (reading)
            value.Clear();
        break;
    case aVariant::TYPE_BOOL:
        PSerializeAs(io, value, &aVariant::GetBool, &aVariant::SetBool);
        break;
    case aVariant::TYPE_CHAR:
        PSerializeAs(io, value, &aVariant::GetChar, &aVariant::SetChar);
        break;
    case aVariant::TYPE_SHORT:
        PSerializeAs(io, value, &aVariant::GetShort, &aVariant::SetShort);
        break;
    case aVariant::TYPE_USHORT:
        PSerializeAs(io, value, &aVariant::GetUShort, &aVariant::SetUShort);
        break;
    case aVariant::TYPE_INT:
        PSerializeAs(io, value, &aVariant::GetInt, &aVariant::SetInt);
        break;
    case aVariant::TYPE_UINT:
        PSerializeAs(io, value, &aVariant::GetUInt, &aVariant::SetUInt);
        break;
    case aVariant::TYPE_FLOAT:
        PSerializeAs(io, value, &aVariant::GetFloat, &aVariant::SetFloat);
        break;
    case aVariant::TYPE_DOUBLE:
        PSerializeAs(io, value, &aVariant::GetDouble, &aVariant::SetDouble);
        break;
    case aVariant::TYPE_STRING:
        PSerializeText(io, value);
        break;
    default:
        // Anything after an unknown tag would be misread.
        throw aSerializeException(aSerializeException::BadSize, L"data store value");
    }
}

// The bytes of a size field holding value.
uint64_t PSizeFieldBytes(const uint32_t value)
{
    uint8_t field[6];
    return aSerializeUnit::EncodeSize(value, field);
}

// The bytes an entry's key, tag and value take written.
uint64_t PWrittenEntryBytes(const std::string& key, const aVariant& value)
{
    uint64_t bytes = PSizeFieldBytes(static_cast<uint32_t>(key.size())) + key.size() + 4;
    switch (value.GetType())
    {
    case aVariant::TYPE_BOOL:
    case aVariant::TYPE_CHAR:
        return bytes + 1;
    case aVariant::TYPE_SHORT:
    case aVariant::TYPE_USHORT:
        return bytes + 2;
    case aVariant::TYPE_INT:
    case aVariant::TYPE_UINT:
    case aVariant::TYPE_FLOAT:
        return bytes + 4;
    case aVariant::TYPE_DOUBLE:
        return bytes + 8;
    case aVariant::TYPE_STRING:
        return bytes + PSizeFieldBytes(static_cast<uint32_t>(value.GetString().size())) + value.GetString().size();
    default:
        return bytes;
    }
}

// Charges a store call by the bytes it copies: a text of up to the store's
// whole bound is copied several times over (out of the script, into the
// store, into its event and every listener's script), each copy a fresh block.
void PChargeCopies(lua_State* L, const double bytes, const char* doing)
{
    LuaChargeSeconds(L, bytes * kScriptAllocatedByteSeconds, doing, LuaWork::Engine);
}

// The copies a change makes of its value: from the script, the variant, the
// store's entry, the event, the chapter's copy of it and the pushes of it into
// the game's, the chapter's and an entered room's script.
constexpr double kChangeCopies = 8;
// Each further room entered (a close-up keeps the rooms below it entered) is
// pushed the value for each of its two hooks.
constexpr double kMoreHearerCopies = 2;
// A read copies the key in and the value out (as a variant, then into the state).
constexpr double kReadCopies = 3;

size_t PArgBytes(lua_State* L, const int index)
{
    size_t length = 0;
    if (lua_type(L, index) == LUA_TSTRING)
        lua_tolstring(L, index, &length);
    return length;
}

// What entries take in memory, at the rate a save's read of them is charged.
uint64_t PHeldBytes(const size_t entryBytes, const size_t entries)
{
    return uint64_t{entryBytes} + uint64_t{entries} * vorn::aSerialize::kMapEntryMemoryBytes;
}

// The most bytes a section of these entries takes in a save: the read holds
// that copy beside the entries it builds.
uint64_t PSavedBytes(const size_t entryBytes, const size_t entries)
{
    return uint64_t{entryBytes} + 2 * uint64_t{entries} + 64;
}

// The charge grows and shrinks in steps, so that each change does not ask the
// account; a step that does not fit falls back to the bytes themselves, so a
// save's read takes exactly what play could hold.
constexpr uint64_t kChargeStep = 4096;

} // namespace

aVariant CGameDataStore::GetValue(const std::string& key) const
{
    const auto found = m_values.find(key);
    return found != m_values.end() ? found->second : aVariant();
}

bool CGameDataStore::SetValue(const std::string& key, const aVariant& value)
{
    const auto found = m_values.find(key);
    if (found != m_values.end() && found->second == value)
        return true;
    const size_t kept = found != m_values.end() ? EntryBytes(key, found->second) : 0;
    if (m_bytes - kept + EntryBytes(key, value) > kScriptBytesLimit)
    {
        vorn::LogLine("qe::CGameDataStore::SetValue(). The value of key \"" + key +
                      "\" is not kept: the store would hold more than " + std::to_string(kScriptBytesLimit) +
                      " bytes!");
        return false;
    }
    // What the store holds is in the memory account, at the rate a save's read
    // charges it, with room for its section's copy that the read holds beside
    // it, so that the game's own save of it reads back.
    const size_t entries = m_values.size() + (found == m_values.end() ? 1 : 0);
    const size_t bytes = m_bytes - kept + EntryBytes(key, value);
    const size_t keyBytes = m_keyBytes + (found == m_values.end() ? key.size() : 0);
    const uint64_t held = PHeldBytes(bytes, entries) + PShadowBytes(keyBytes, entries) + PSavedBytes(bytes, entries);
    const auto what = [&key]
    { return L"the value of key \"" + vorn::LogTextToWide(key.substr(0, 64)) + L"\""; };
    // A change that grows nothing is kept even when the room owed for the
    // saved copy (not taken at the last read) still does not fit.
    const bool grows = found == m_values.end() || bytes > m_bytes;
    if (grows && !m_charge.CoverInSteps(held, kChargeStep, L"(a script's data store)", what,
                                        L"qe::CGameDataStore::SetValue()."))
        return false;
    if (!grows && held > m_charge.GetBytes())
        m_charge.TryGrow(held - m_charge.GetBytes());
    m_charge.TrimTo(held, kChargeStep);
    m_bytes = bytes;
    m_keyBytes = keyBytes;
    m_values[key] = value;
    m_section.reset();
    CGameDataStoreEvent event{key, value};
    SendEvent(EVENT_Changed, &event);
    return true;
}

bool CGameDataStore::IsKeyExists(const std::string& key) const
{
    return m_values.count(key) != 0;
}

void CGameDataStore::Clear()
{
    m_section.reset();
    m_values.clear();
    m_bytes = 0;
    m_keyBytes = 0;
    m_charge.Clear();
}

size_t CGameDataStore::EntryBytes(const std::string& key, const aVariant& value)
{
    // A value that is no text still takes room: count it as a few bytes.
    return kEntryBytes + key.size() + (value.GetType() == aVariant::TYPE_STRING ? value.GetString().size() : 0);
}

void CGameDataStore::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    if (unit.GetMode() == aSerializeUnit::ModeWrite)
    {
        // Written in one run: at most kEntryBytes + 2 bytes an entry besides its key and text.
        unit.Reserve(m_bytes + 2 * m_values.size() + 6);
        // A million entries written a field at a time cost more than their bytes.
        vorn::aSerialize::aSerializeRun run(unit);
        run.Size(static_cast<uint32_t>(m_values.size()));
        for (auto& [key, value] : m_values)
        {
            run.Put(key);
            PSerializeVariant(run, value);
        }
        run.Flush();
        return;
    }
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    m_section.reset();
    m_readAsWritten = false;
    const size_t start = unit.GetDataRead();
    uint32_t count = 0;
    unit.SerializeSize(count);
    // Each entry takes at least its key's size field and its tag.
    unit.CheckCount(count, vorn::aSerialize::kMinStringBytes + 4);
    const auto tooLarge = []
    {
        return aSerializeException(aSerializeException::BadSize, L"(the saved game's data store)", 0,
                                   L"holds more than the " + std::to_wstring(kScriptBytesLimit) +
                                       L" bytes a store may hold");
    };
    if (count > kMaxKeys)
        throw tooLarge();
    ValueMap values;
    // The values read replace the ones held, so the read counts their charge
    // as its own: a store reads its own save in place (a load during play, or
    // what a refused load puts back) under the total it was filled in. A
    // refused read gives back only what it took.
    const uint64_t kept = m_charge.GetBytes();
    vorn::aMemoryCharge charge = std::move(m_charge);
    const auto putBack = [&]
    {
        charge.Shrink(charge.GetBytes() - std::min(kept, charge.GetBytes()));
        m_charge = std::move(charge);
    };
    uint64_t used = 0;
    uint64_t held = 0;
    // The bytes a write of the values read takes, and whether every key came
    // after the one before and every value is in its written form.
    uint64_t written = PSizeFieldBytes(count);
    bool asWritten = true;
    try
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            std::string key;
            vorn::aSerialize::SerializeString(unit, key);
            aVariant value;
            PSerializeVariant(unit, value);
            // A yes of another byte than 1 reads as yes, but a write holds 1.
            if (value.GetType() == aVariant::TYPE_BOOL && unit.GetData()[unit.GetDataRead() - 1] > 1)
                asWritten = false;
            written += PWrittenEntryBytes(key, value);
            asWritten = asWritten && (values.empty() || values.rbegin()->first < key);
            held += EntryBytes(key, value);
            if (held > kScriptBytesLimit)
                throw tooLarge();
            // The section's copy is held by the read itself: the room for it
            // is taken once that copy is let go.
            used += PHeldBytes(EntryBytes(key, value), 1) + PShadowBytes(key.size(), 1);
            if (!charge.CoverInSteps(
                    used, kChargeStep, L"(the saved game's data store)",
                    [] { return std::wstring(L"a data store"); }, L"qe::CGameDataStore::Serialize()."))
                throw aSerializeException(aSerializeException::OpenFailed, L"(the saved game's data store)",
                                          0, L"larger in memory than the game's memory for data");
            // A store writes its keys ascending: each goes in at the end, without
            // a walk down the tree (a damaged save's repeated key keeps its last value).
            values.emplace_hint(values.end(), std::move(key), aVariant())->second = std::move(value);
        }
    }
    catch (...)
    {
        putBack();
        throw;
    }
    m_values.swap(values);
    m_readAsWritten = asWritten && written == unit.GetDataRead() - start;
    m_bytes = 0;
    m_keyBytes = 0;
    for (const auto& [key, value] : m_values)
    {
        m_bytes += EntryBytes(key, value);
        m_keyBytes += key.size();
    }
    // Room for the next read's copy while there is some; else the next change
    // takes it, once the copy read now is let go.
    const uint64_t room = PSavedBytes(m_bytes, m_values.size());
    const uint64_t target = used + room;
    charge.TrimTo(charge.GetBytes() >= target || charge.TryGrow(target - charge.GetBytes()) ? target : used, kChargeStep);
    m_charge = std::move(charge);
}

void CGameDataStore::SerializeSection(aSerializeUnit& unit)
{
    if (unit.GetMode() != aSerializeUnit::ModeWrite)
    {
        unit.SerializeChild(*this);
        // Kept only when writing it again gives the same bytes as writing the
        // values would: a section of another form (a damaged save's repeated
        // keys, a field longer than it needs, a child hung on it) is written anew.
        const std::shared_ptr<aSerializeUnit> read = unit.GetMode() == aSerializeUnit::ModeRead ? unit.GetLastChild() : nullptr;
        if (read && m_readAsWritten && read->GetKeep() == 0 && !read->GetData().empty() && read->GetData()[0] == 0 &&
            read->FindUnnamedChild(0) == nullptr && read->GetChildNames().empty())
            m_section = read;
        m_readAsWritten = false;
        return;
    }
    if (!m_section)
    {
        aSerializeUnit scratch(aSerializeUnit::ModeWrite);
        scratch.SerializeChild(*this);
        m_section = scratch.GetLastChild();
    }
    unit.AppendChild(m_section);
}

uint64_t CGameDataStore::PShadowBytes(const size_t keyBytes, const size_t entries) const
{
    return m_shadowNodeBytes == 0 ? 0 : uint64_t{keyBytes} + uint64_t{entries} * m_shadowNodeBytes;
}

void CGameDataStore::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CGameDataStore", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("IsKeyExists", &CGameDataStore::LuaIsKeyExists)
        .Method("SetKey", &CGameDataStore::LuaSetKey)
        .Method("GetKey", &CGameDataStore::LuaGetKey)
        .Method("__index", &CGameDataStore::LuaGetKey)
        .Method("__newindex", &CGameDataStore::LuaSetKey);
}

void CGameDataStore::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

int CGameDataStore::LuaSetKey(lua_State* L)
{
    const double more = m_moreHearers ? static_cast<double>(m_moreHearers()) : 0.0;
    PChargeCopies(L, (kChangeCopies + kMoreHearerCopies * more) * static_cast<double>(PArgBytes(L, 2) + PArgBytes(L, 3)),
                  "store:SetKey");
    std::string key;
    if (!PKeyArg(L, 2, key))
        return 0;
    aVariant value;
    switch (lua_type(L, 3))
    {
    case LUA_TBOOLEAN:
        value.SetBool(lua_toboolean(L, 3) != 0);
        break;
    case LUA_TNUMBER:
        // Outside the 32-bit range the value saturates; NaN gives 0.
        value.SetInt(vorn::ClampTo<int32_t>(LuaTruncate(lua_tonumber(L, 3))));
        break;
    case LUA_TSTRING:
        value.SetString(LPCD::GetString(L, 3));
        break;
    case LUA_TNIL:
    case LUA_TNONE:
        break;
    default:
        vorn::LogLine("Error in script \"xstore" + key + "\" - unknown assign type \"" +
                      lua_typename(L, lua_type(L, 3)) + "\"!");
        return 0;
    }
    const auto found = m_values.find(key);
    const size_t kept = found != m_values.end() ? EntryBytes(key, found->second) : 0;
    if (m_bytes - kept + EntryBytes(key, value) > kScriptBytesLimit)
        return luaL_error(L, "the store would hold more than %d bytes (key \"%s\")",
                          static_cast<int>(kScriptBytesLimit), key.c_str());
    if (!SetValue(key, value))
        return luaL_error(L, "the game's memory for data is full (key \"%s\")", key.substr(0, 64).c_str());
    return 0;
}

int CGameDataStore::LuaGetKey(lua_State* L)
{
    PChargeCopies(L, kReadCopies * static_cast<double>(PArgBytes(L, 2)), "store:GetKey");
    std::string key;
    if (!PKeyArg(L, 2, key))
    {
        lua_pushnil(L);
        return 1;
    }
    // The class table's fields (methods and metamethods) shadow stored keys.
    lua_getfield(L, lua_upvalueindex(2), key.c_str());
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    const auto found = m_values.find(key);
    if (found == m_values.end())
        lua_pushnil(L);
    else
    {
        const aVariant& value = found->second;
        if (value.GetType() == aVariant::TYPE_STRING)
            PChargeCopies(L, kReadCopies * static_cast<double>(value.GetString().size()), "store:GetKey");
        LPCD::Push(L, value);
    }
    return 1;
}

int CGameDataStore::LuaIsKeyExists(lua_State* L)
{
    // The key is copied out of the script and compared along the map's path.
    PChargeCopies(L, kReadCopies * static_cast<double>(PArgBytes(L, 2)), "store:IsKeyExists");
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_typerror(L, 2, lua_typename(L, LUA_TSTRING));
    lua_pushboolean(L, IsKeyExists(LPCD::GetString(L, 2)) ? 1 : 0);
    return 1;
}

} // namespace qe
