/*
 * Saves values a script hands it as tagged records in a serialize unit and reads them back onto
 * the Lua stack; Serialize, Put and Get are the script's entry points, and SaveValueFromLuaStack
 * and LoadValueToLuaStack do the work. Before a record is written, PCharge counts its bytes
 * against kMaxSavedBytes and PCountString counts its string against the string bounds. Both use
 * the serializer's own counters, or shared static ones while a SaveScope or StringScope lives.
 * Value types are stored as their type name followed by their fields. Passing a bound throws
 * aSerializeException, and DescribeBound tells from the exception which bound was passed.
 */
#include "quest/script/CLuaSerializer.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/LuaBudget.h"

#include <algorithm>
#include <cstring>

namespace qe
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using namespace vorn::aSerialize;

namespace
{

// Each overload both writes and reads, because the unit's mode decides the direction. The field
// order here is the record layout, so saving and loading agree only because both go through the
// same overload.
void PFields(aSerializeUnit& unit, vorn::aVector2& v)
{
    SerializeFloat(unit, v.x);
    SerializeFloat(unit, v.y);
}

void PFields(aSerializeUnit& unit, vorn::Point& p)
{
    SerializeInteger(unit, p.x);
    SerializeInteger(unit, p.y);
}

// A colour is stored as its single packed argb integer.
void PFields(aSerializeUnit& unit, vorn::aColor& c)
{
    SerializeInteger(unit, c.argb);
}

void PFields(aSerializeUnit& unit, vorn::Rect& r)
{
    SerializeInteger(unit, r.x);
    SerializeInteger(unit, r.y);
    SerializeInteger(unit, r.w);
    SerializeInteger(unit, r.h);
}

void PFields(aSerializeUnit& unit, vorn::RectF& r)
{
    SerializeFloat(unit, r.x);
    SerializeFloat(unit, r.y);
    SerializeFloat(unit, r.w);
    SerializeFloat(unit, r.h);
}

// Writes the value at index when it is a T: its name, then its fields.
template <class T> bool PSaveValue(aSerializeUnit& unit, lua_State* L, int index)
{
    // Returning false without writing lets the caller's || chain try the next value type.
    if (!LuaMatchValue<T>(L, index))
        return false;
    std::string name = LuaValueType<T>::Name;
    SerializeString(unit, name);
    // PFields takes a modifiable reference, so it is given a copy and the value the Lua box holds
    // is never passed to it.
    T copy = *LuaToValue<T>(L, index);
    PFields(unit, copy);
    return true;
}

// Reads nothing when the name does not match, so the chain moves on. On a match it fills a
// default-made T from the fields and pushes a new box of it.
template <class T> bool PLoadValue(aSerializeUnit& unit, lua_State* L, const std::string& name)
{
    if (name != LuaValueType<T>::Name)
        return false;
    T value;
    PFields(unit, value);
    LuaPushValue(L, value);
    return true;
}

// The same text builds the thrown reason and is matched again in DescribeBound. With the constants
// shown, byCount gives "more than 8192 strings", and the other bound reads "(1024 MiB)", since 1
// << 30 shifted right by 20 is 1024.
std::string PStringsText(const bool byCount)
{
    if (byCount)
        return "more than " + std::to_string(CLuaSerializer::kMaxStrings) + " strings";
    return "more strings of " + std::to_string(CLuaSerializer::kLongString) +
           " bytes or more of one length than Lua compares in time (" +
           std::to_string(CLuaSerializer::kMaxLongStringCompares >> 20) + " MiB)";
}

// DescribeBound compares whole reasons, so this prefix must match the one PCountString throws
// with.
const wchar_t kStringsReason[] = L"the saved values hold ";

} // namespace

// Pushing a value takes its class table for a moment too, and a class table
// that is not built yet a few slots more.
constexpr int kValueSlots = LUA_MINSTACK;

namespace
{

// A saved text is walked for its end, counted and copied into the section,
// whose buffer may move as it grows; a loaded one is copied out of the section,
// walked and copied into the state. Each charged before it is touched.
constexpr double kStringCopies = 3;

// Charges three passes over the bytes. For example, a 1000-byte string costs 3000 ×
// kScriptAllocatedByteSeconds.
void PChargeString(lua_State* L, const size_t length)
{
    LuaChargeSeconds(L, kStringCopies * static_cast<double>(length) * kScriptAllocatedByteSeconds,
                     "a saved value", LuaWork::Engine);
}

// A string's record read as SerializeString reads it, charged by its stated
// length (bounded by the bytes left) before its bytes are copied.
void PReadString(aSerializeUnit& unit, lua_State* L, std::string& text)
{
    // The stated length is checked against the data before the charge and the resize, so a damaged
    // record cannot make the read charge for or allocate more than the section holds.
    uint32_t length = 0;
    unit.SerializeSize(length);
    unit.CheckCount(length, 1);
    PChargeString(L, length);
    text.resize(length);
    if (length != 0)
        unit.SerializeBytes(text.data(), static_cast<int32_t>(length));
}

} // namespace

CLuaSerializer::CLuaSerializer(aSerializeUnit& unit) : m_unit(unit) {}

void CLuaSerializer::RegisterLuaClass(lua_State* L)
{
    // IsNew is false when this state already built the class table, so the methods are bound once
    // per state.
    LuaObjectClass cls(L, "Serializer", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("IsLoading", &CLuaSerializer::IsLoading)
        .Method("IsSaving", &CLuaSerializer::IsSaving)
        .Method("Serialize", &CLuaSerializer::Serialize)
        .Method("Put", &CLuaSerializer::Put)
        .Method("Get", &CLuaSerializer::Get);
}

void CLuaSerializer::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

// Shared by every serializer; scopes swap these in and out.
uint64_t CLuaSerializer::s_scopeWritten = 0;
bool CLuaSerializer::s_scopeActive = false;

// Only the outermost scope resets the count to zero. A nested scope keeps adding to the running
// total, so everything inside the outermost scope counts against one bound.
CLuaSerializer::SaveScope::SaveScope() : m_before(s_scopeWritten), m_wasActive(s_scopeActive)
{
    if (!m_wasActive)
        s_scopeWritten = 0;
    s_scopeActive = true;
}

// Only the outermost scope puts back the count from before it. When a nested scope ends, its
// charges stay: an outer scope at 0 whose inner scope charged 5 MiB still reads 5 MiB.
CLuaSerializer::SaveScope::~SaveScope()
{
    s_scopeActive = m_wasActive;
    if (!m_wasActive)
        s_scopeWritten = m_before;
}

// Zero when no scope is active, so a caller outside a save sees nothing charged.
uint64_t CLuaSerializer::SaveScope::GetCharged()
{
    return s_scopeActive ? s_scopeWritten : 0;
}

void CLuaSerializer::SaveScope::SetCharged(const uint64_t bytes)
{
    if (s_scopeActive)
        s_scopeWritten = bytes;
}

// Adds at most what is left under the bound. At 63 MiB, a 5 MiB charge adds 1 MiB and reaches 64
// MiB without throwing, and after that any PCharge of nonzero bytes throws.
void CLuaSerializer::SaveScope::Charge(const uint64_t bytes)
{
    if (s_scopeActive)
        s_scopeWritten += std::min(bytes, kMaxSavedBytes - std::min(s_scopeWritten, kMaxSavedBytes));
}

// Compares with the room left instead of adding written and bytes, so the sum cannot overflow.
// With 10 bytes left, a 16-byte record throws.
void CLuaSerializer::PCharge(const uint64_t bytes)
{
    uint64_t& written = s_scopeActive ? s_scopeWritten : m_written;
    if (bytes > kMaxSavedBytes - std::min(written, kMaxSavedBytes))
    {
        // The caller tells what is left out (the save, or a room's state).
        const std::string limit = std::to_string(kMaxSavedBytes >> 20) + " MiB";
        // Charged in full: every later value is refused as well.
        written = kMaxSavedBytes;
        // The TooLarge file error is what DescribeBound checks for to recognise the byte bound.
        throw aSerializeException(aSerializeException::BadSize, std::wstring(),
                                  static_cast<int32_t>(vorn::aFileSystem::FileError::TooLarge),
                                  L"the saved values pass the limit of " + vorn::StringToWString(limit));
    }
    written += bytes;
}

CLuaSerializer::StringCounts CLuaSerializer::s_scopeStrings;
bool CLuaSerializer::s_stringScopeActive = false;

// Unlike SaveScope, a nested StringScope counts from zero. The outer counts are moved aside and
// put back by the destructor.
CLuaSerializer::StringScope::StringScope() : m_outer(std::move(s_scopeStrings)), m_wasActive(s_stringScopeActive)
{
    s_scopeStrings = StringCounts();
    s_stringScopeActive = true;
}

CLuaSerializer::StringScope::~StringScope()
{
    s_scopeStrings = std::move(m_outer);
    s_stringScopeActive = m_wasActive;
}

// The string bounds are tried first by their exact reason. A string bound passed while saving also
// carries TooLarge, and without this order it would be reported as the byte bound. A string bound
// passed while loading carries code 0, so only the reason finds it.
std::string CLuaSerializer::DescribeBound(const aSerializeException& error)
{
    for (const bool byCount : {true, false})
    {
        const std::string text = PStringsText(byCount);
        if (error.GetReason() == kStringsReason + vorn::StringToWString(text))
            return text;
    }
    if (error.GetFileError() == static_cast<int32_t>(vorn::aFileSystem::FileError::TooLarge))
        return "more than the limit of " + std::to_string(kMaxSavedBytes >> 20) + " MiB";
    return std::string();
}

// The compares for a long string are the strings of its length seen before it times the length.
// For example, a third 100-byte string adds 2 × 100 = 200. Short strings add none.
void CLuaSerializer::PCountString(const size_t length)
{
    StringCounts& counted = s_stringScopeActive ? s_scopeStrings : m_strings;
    const bool byCount = counted.count >= kMaxStrings;
    const bool isLong = length >= kLongString;
    const uint64_t compares = byCount || !isLong ? 0 : uint64_t(counted.byLength[length]) * length;
    // Checking that compares is at most the bound before subtracting keeps the subtraction from
    // wrapping once compares has been set past the bound.
    if (!byCount && counted.compares <= kMaxLongStringCompares &&
        compares <= kMaxLongStringCompares - counted.compares)
    {
        ++counted.count;
        if (isLong)
            ++counted.byLength[length];
        counted.compares += compares;
        return;
    }
    // Counted past the bound: every later string is refused as well, unlogged.
    const bool first = byCount ? counted.count == kMaxStrings : counted.compares <= kMaxLongStringCompares;
    if (byCount)
        counted.count = kMaxStrings + 1;
    else
        counted.compares = kMaxLongStringCompares + 1;
    const std::string text = PStringsText(byCount);
    const std::wstring reason = kStringsReason + vorn::StringToWString(text);
    // Saving throws with TooLarge, like the byte bound, so the save is refused. Loading throws
    // with code 0, which is read as damaged data.
    if (IsSaving())
        throw aSerializeException(aSerializeException::BadSize, std::wstring(),
                                  static_cast<int32_t>(vorn::aFileSystem::FileError::TooLarge), reason);
    if (first)
        vorn::LogLine("qe::CLuaSerializer::LoadValueToLuaStack(). The saved values hold " + text +
                      ": the save is read as damaged");
    throw aSerializeException(aSerializeException::BadSize, std::wstring(), 0, reason);
}

bool CLuaSerializer::IsLoading() const
{
    return m_unit.GetMode() == aSerializeUnit::ModeRead;
}

bool CLuaSerializer::IsSaving() const
{
    return m_unit.GetMode() == aSerializeUnit::ModeWrite;
}

int CLuaSerializer::Serialize(lua_State* L)
{
    // Argument 1 is the serializer box itself. Saving Serialize(a, b) writes two records.
    const int count = lua_gettop(L) - 1;
    if (count < 1)
    {
        vorn::LogLine("qe::CLuaSerializer::Serialize(). No arguments!");
        return 0;
    }
    if (IsSaving())
    {
        for (int i = 2; i <= count + 1; ++i)
            SaveValueFromLuaStack(L, i);
        return count;
    }
    // Each record is read and pushed before the next. A tag without data pushes nothing, so fewer
    // values come back and later ones shift to earlier result positions.
    luaL_checkstack(L, count + kValueSlots, "too many values to read");
    int pushed = 0;
    for (int i = 0; i < count; ++i)
        pushed += LoadValueToLuaStack(L) ? 1 : 0;
    return pushed;
}

int CLuaSerializer::Put(lua_State* L)
{
    // Put takes exactly one value after the box and returns no results.
    if (IsLoading())
        vorn::LogLine("qe::CLuaSerializer::Put(). Error operation in save mode!");
    else if (lua_gettop(L) != 2)
        vorn::LogLine("qe::CLuaSerializer::Put(). Bad arguments!");
    else
        SaveValueFromLuaStack(L, 2);
    return 0;
}

int CLuaSerializer::Get(lua_State* L)
{
    if (IsSaving())
    {
        vorn::LogLine("qe::CLuaSerializer::Get(). Error operation in load mode!");
        return 0;
    }
    // Room for one value plus the slots a value type's class table may need.
    luaL_checkstack(L, kValueSlots, "too many values to read");
    return LoadValueToLuaStack(L) ? 1 : 0;
}

void CLuaSerializer::SaveValueFromLuaStack(lua_State* L, int index)
{
    // The stored tag is the Lua type code itself, so loading relies on the same codes.
    int32_t tag = lua_type(L, index);
    // Userdata that is none of the five value types is an object box.
    const bool box = tag == LUA_TUSERDATA && !LuaMatchValue<vorn::aVector2>(L, index) &&
                     !LuaMatchValue<vorn::Point>(L, index) && !LuaMatchValue<vorn::aColor>(L, index) &&
                     !LuaMatchValue<vorn::Rect>(L, index) && !LuaMatchValue<vorn::RectF>(L, index);
    if (box)
    {
        // An object has no record form; a nil keeps every later record in place.
        vorn::LogLine(
            "qe::CLuaSerializer::SaveValueFromLuaStack(). No support serialize this userdata type!");
        tag = LUA_TNIL;
    }
    // Each record: its tag, its value and its own bookkeeping.
    size_t length = 0;
    // Only for a string tag, because lua_tolstring would turn a number on the stack into a string
    // in place.
    const char* const text = tag == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    // Charged on the full Lua length, while the count and the stored bytes stop at the first zero.
    // For "ab\0cd", 21 bytes are charged and 2 are stored.
    PCharge(16 + uint64_t(length));
    if (text != nullptr)
        PChargeString(L, length);
    // Stored up to the first zero byte: that is the string a load makes.
    const size_t stored = text != nullptr ? std::strlen(text) : 0;
    if (text != nullptr)
        PCountString(stored);
    // Tables, functions and other unsupported types get only their tag. A load then reaches the
    // default case and pushes nothing, so the records stay aligned.
    SerializeInteger(m_unit, tag);
    switch (tag)
    {
    case LUA_TNIL:
        break;
    case LUA_TBOOLEAN:
    {
        bool value = lua_toboolean(L, index) != 0;
        SerializeBool(m_unit, value);
        break;
    }
    case LUA_TNUMBER:
    {
        double value = lua_tonumber(L, index);
        SerializeDouble(m_unit, value);
        break;
    }
    case LUA_TSTRING:
    {
        // As a string's record, from the bytes Lua holds: a long text is
        // copied once, into the section. The bound above keeps it far under
        // one run's limit.
        uint32_t size = static_cast<uint32_t>(stored);
        // Written as size then bytes, the layout PReadString reads back.
        m_unit.SerializeSize(size);
        m_unit.SerializeBytes(const_cast<char*>(text), static_cast<int32_t>(stored));
        break;
    }
    case LUA_TUSERDATA:
        // Exactly one of these matches, because any userdata that matched none was already turned
        // into nil above.
        PSaveValue<vorn::aVector2>(m_unit, L, index) || PSaveValue<vorn::Point>(m_unit, L, index) ||
            PSaveValue<vorn::aColor>(m_unit, L, index) || PSaveValue<vorn::Rect>(m_unit, L, index) ||
            PSaveValue<vorn::RectF>(m_unit, L, index);
        break;
    default:
        vorn::LogLine(std::string("qe::CLuaSerializer::SaveValueFromLuaStack(). No support type: ") +
                      lua_typename(L, tag));
        break;
    }
}

bool CLuaSerializer::LoadValueToLuaStack(lua_State* L)
{
    int32_t tag = 0;
    SerializeInteger(m_unit, tag);
    switch (tag)
    {
    case LUA_TNIL:
        lua_pushnil(L);
        return true;
    case LUA_TBOOLEAN:
    {
        bool value = false;
        SerializeBool(m_unit, value);
        lua_pushboolean(L, value ? 1 : 0);
        return true;
    }
    case LUA_TNUMBER:
    {
        double value = 0.0;
        SerializeDouble(m_unit, value);
        lua_pushnumber(L, value);
        return true;
    }
    case LUA_TSTRING:
    {
        std::string text;
        // The string is counted up to its first zero byte, as when saving, so the same string
        // counts the same both ways.
        PReadString(m_unit, L, text);
        // Pushed up to the first zero byte.
        PCountString(std::strlen(text.c_str()));
        LPCD::PushString(L, text);
        return true;
    }
    case LUA_TUSERDATA:
    {
        std::string name;
        // The type name is charged and read the same way as a string value.
        PReadString(m_unit, L, name);
        if (PLoadValue<vorn::aVector2>(m_unit, L, name) || PLoadValue<vorn::Point>(m_unit, L, name) ||
            PLoadValue<vorn::aColor>(m_unit, L, name) || PLoadValue<vorn::Rect>(m_unit, L, name) ||
            PLoadValue<vorn::RectF>(m_unit, L, name))
            return true;
        // Its fields cannot be skipped without knowing the type: every later
        // record would be misread.
        vorn::LogLine("qe::CLuaSerializer::LoadValueToLuaStack(). Load unknown userdata type (" + name +
                      ")!");
        throw aSerializeException(aSerializeException::ObjectNotCreated, vorn::StringToWString(name));
    }
    default:
        vorn::LogLine("qe::CLuaSerializer::LoadValueToLuaStack(). Load unknown type (" + std::to_string(tag) +
                      ")!");
        // Tags that carry no data leave the read position on the next record.
        return false;
    }
}

} // namespace qe
