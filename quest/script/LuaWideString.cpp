#include "quest/script/LuaWideString.h"

#include "engine/core/TextUtils.h"
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"

#include <lua.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace qe
{

namespace
{

// The length of the character starting at text[at]: a well-formed sequence
// (no overlong form, no surrogate, nothing above U+10FFFF) or one stray byte.
size_t PCharLength(const unsigned char* text, size_t size, size_t at, uint32_t* code = nullptr)
{
    const unsigned char lead = text[at];
    size_t length = 1;
    uint32_t value = lead;
    uint32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, value = lead & 0x1Fu, minimum = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, value = lead & 0x0Fu, minimum = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, value = lead & 0x07u, minimum = 0x10000;
    if (length > 1)
    {
        if (size - at < length)
            length = 1;
        for (size_t i = 1; i < length; ++i)
        {
            if ((text[at + i] & 0xC0u) != 0x80)
            {
                length = 1;
                break;
            }
            value = (value << 6) | (text[at + i] & 0x3Fu);
        }
        if (length > 1 && (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
            length = 1;
    }
    if (code != nullptr)
        *code = length == 1 ? lead : value;
    return length;
}

struct PText
{
    const unsigned char* data;
    size_t size;
};

PText PCheckText(lua_State* L, int index)
{
    size_t size = 0;
    const char* const text = luaL_checklstring(L, index, &size);
    return {reinterpret_cast<const unsigned char*>(text), size};
}

// A text's characters as the functions find them. A long text is walked once:
// its character count and the byte offset of every kStride-th character are
// kept for the last long text asked about (a loop over its characters asks
// each time), so a look-up walks fewer than kStride characters.
constexpr size_t kStride = 32;
constexpr size_t kIndexedFrom = 2 * kStride;

struct PIndexed
{
    PText text;
    size_t count = 0;
    const size_t* marks = nullptr; // null: walked from the start (short, or one byte a character)
};

struct PIndexBlock
{
    const unsigned char* data;
    size_t size;
    size_t count;
    size_t marks; // offsets follow the block
};

// Registry keys: the indexed text (held, so its address stays its own) and its index.
char g_indexedText;
char g_indexBlock;

size_t PWalk(const PText& text, size_t from, size_t bytes)
{
    size_t count = 0;
    for (size_t at = from; at < bytes; at += PCharLength(text.data, text.size, at))
        ++count;
    return count;
}

PIndexed PIndex(lua_State* L, const PText& text)
{
    PIndexed indexed;
    indexed.text = text;
    if (text.size < kIndexedFrom)
    {
        indexed.count = PWalk(text, 0, text.size);
        return indexed;
    }
    lua_pushlightuserdata(L, &g_indexedText);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const bool same = lua_tostring(L, -1) == reinterpret_cast<const char*>(text.data);
    lua_pop(L, 1);
    lua_pushlightuserdata(L, &g_indexBlock);
    if (same)
    {
        lua_rawget(L, LUA_REGISTRYINDEX);
        const auto* const block = static_cast<const PIndexBlock*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        if (block != nullptr && block->data == text.data && block->size == text.size)
        {
            indexed.count = block->count;
            indexed.marks = block->marks > 0 ? reinterpret_cast<const size_t*>(block + 1) : nullptr;
            return indexed;
        }
        lua_pushlightuserdata(L, &g_indexBlock);
    }
    // The walk is the script's work, as the string library's is: a loop over
    // two long texts rebuilds this at every call, far between two counts.
    LuaChargeSeconds(L, static_cast<double>(text.size) * kScriptWalkedByteSeconds, nullptr);
    const size_t count = PWalk(text, 0, text.size);
    // One byte a character needs no offsets.
    const size_t marks = count == text.size ? 0 : count / kStride + 1;
    auto* const block = static_cast<PIndexBlock*>(lua_newuserdata(L, sizeof(PIndexBlock) + marks * sizeof(size_t)));
    *block = PIndexBlock{text.data, text.size, count, marks};
    auto* const offsets = reinterpret_cast<size_t*>(block + 1);
    size_t at = 0;
    for (size_t i = 0; i < count; ++i)
    {
        if (marks > 0 && i % kStride == 0)
            offsets[i / kStride] = at;
        at += PCharLength(text.data, text.size, at);
    }
    if (marks > 0 && count % kStride == 0)
        offsets[count / kStride] = text.size;
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &g_indexedText);
    lua_pushlstring(L, reinterpret_cast<const char*>(text.data), text.size);
    lua_rawset(L, LUA_REGISTRYINDEX);
    indexed.count = count;
    indexed.marks = marks > 0 ? offsets : nullptr;
    return indexed;
}

// The characters before a byte offset.
size_t PCountChars(const PIndexed& indexed, size_t bytes)
{
    if (bytes >= indexed.text.size)
        return indexed.count;
    if (indexed.count == indexed.text.size)
        return bytes;
    if (indexed.marks == nullptr)
        return PWalk(indexed.text, 0, bytes);
    // The last kept offset at or before the byte.
    const size_t* const end = indexed.marks + indexed.count / kStride + 1;
    const size_t* const mark = std::upper_bound(indexed.marks, end, bytes) - 1;
    return static_cast<size_t>(mark - indexed.marks) * kStride + PWalk(indexed.text, *mark, bytes);
}

// The byte offset of the character with the 0-based index (the size past the last one).
size_t PByteOffset(const PIndexed& indexed, size_t index)
{
    if (index >= indexed.count)
        return indexed.text.size;
    if (indexed.count == indexed.text.size)
        return index;
    size_t at = 0;
    if (indexed.marks != nullptr)
    {
        at = indexed.marks[index / kStride];
        index %= kStride;
    }
    for (; index > 0; --index)
        at += PCharLength(indexed.text.data, indexed.text.size, at);
    return at;
}

// A Lua position (1-based, negative from the end) as a 0-based character index, clamped to [0, count].
size_t PCharIndex(lua_Integer position, size_t count)
{
    if (position < 0)
        position += static_cast<lua_Integer>(count) + 1;
    if (position < 1)
        return 0;
    const auto index = static_cast<size_t>(position - 1);
    return index > count ? count : index;
}

lua_Integer POptPosition(lua_State* L, int index, lua_Integer fallback)
{
    const lua_Number value = luaL_optnumber(L, index, static_cast<lua_Number>(fallback));
    // Far outside any string: clamp before it becomes an integer.
    if (!(value > -1e15))
        return -1000000000000000;
    if (!(value < 1e15))
        return 1000000000000000;
    return static_cast<lua_Integer>(value);
}

// The characters from argument 2 to argument 3 (1-based, negative counting from
// the end; lastFallback 0 for the first alone) clamped to the text; false when
// that leaves none.
bool PCharRange(lua_State* L, const PIndexed& text, lua_Integer lastFallback, lua_Integer& first, lua_Integer& last)
{
    const auto n = static_cast<lua_Integer>(text.count);
    first = POptPosition(L, 2, 1);
    if (first < 0)
        first += n + 1;
    last = POptPosition(L, 3, lastFallback == 0 ? first : lastFallback);
    if (last < 0)
        last += n + 1;
    first = std::max<lua_Integer>(first, 1);
    last = std::min(last, n);
    return first <= last;
}

int PLen(lua_State* L)
{
    const PIndexed text = PIndex(L, PCheckText(L, 1));
    lua_pushinteger(L, static_cast<lua_Integer>(text.count));
    return 1;
}

int PSub(lua_State* L)
{
    const PIndexed text = PIndex(L, PCheckText(L, 1));
    lua_Integer first = 0;
    lua_Integer last = 0;
    if (!PCharRange(L, text, -1, first, last))
    {
        lua_pushliteral(L, "");
        return 1;
    }
    const size_t from = PByteOffset(text, static_cast<size_t>(first - 1));
    const size_t to = PByteOffset(text, static_cast<size_t>(last));
    lua_pushlstring(L, reinterpret_cast<const char*>(text.text.data + from), to - from);
    return 1;
}

void PAppendUtf8(std::string& out, uint32_t code)
{
    if (code < 0x80)
        out += static_cast<char>(code);
    else if (code < 0x800)
    {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Upper case as the inverse of the engine's fixed fold, which covers the code
// points below U+2000; the first upper form found wins ('I' rather than U+0130).
constexpr uint32_t kFoldRange = 0x2000;

uint32_t PUpper(uint32_t code)
{
    static const std::array<uint16_t, kFoldRange> table = []()
    {
        std::array<uint16_t, kFoldRange> made{};
        for (uint32_t c = kFoldRange; c-- > 0;)
        {
            const auto lower = static_cast<uint32_t>(vorn::FoldCaseW(static_cast<wchar_t>(c)));
            if (lower != c && lower < kFoldRange)
                made[lower] = static_cast<uint16_t>(c);
        }
        return made;
    }();
    return code < kFoldRange && table[code] != 0 ? table[code] : code;
}

uint32_t PLower(uint32_t code)
{
    return code <= 0x10FFFF ? static_cast<uint32_t>(vorn::FoldCaseW(static_cast<wchar_t>(code))) : code;
}

template <uint32_t (*Map)(uint32_t)> int PMapCase(lua_State* L)
{
    const PText text = PCheckText(L, 1);
    LuaChargeSeconds(L, static_cast<double>(text.size) * kScriptWalkedByteSeconds, nullptr);
    std::string out;
    out.reserve(text.size);
    for (size_t at = 0; at < text.size;)
    {
        uint32_t code = 0;
        const size_t length = PCharLength(text.data, text.size, at, &code);
        if (length == 1 && code >= 0x80)
            out += static_cast<char>(code); // a stray byte stays as it was
        else
            PAppendUtf8(out, Map(code));
        at += length;
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int PReverse(lua_State* L)
{
    const PText text = PCheckText(L, 1);
    LuaChargeSeconds(L, static_cast<double>(text.size) * kScriptWalkedByteSeconds, nullptr);
    std::string out(text.size, '\0');
    for (size_t at = 0; at < text.size;)
    {
        const size_t length = PCharLength(text.data, text.size, at);
        for (size_t i = 0; i < length; ++i)
            out[text.size - at - length + i] = static_cast<char>(text.data[at + i]);
        at += length;
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int PByte(lua_State* L)
{
    const PIndexed text = PIndex(L, PCheckText(L, 1));
    lua_Integer first = 0;
    lua_Integer last = 0;
    // Without a last position, the first alone.
    if (!PCharRange(L, text, 0, first, last))
        return 0;
    luaL_checkstack(L, static_cast<int>(last - first + 1), "string slice too long");
    size_t at = PByteOffset(text, static_cast<size_t>(first - 1));
    for (lua_Integer i = first; i <= last; ++i)
    {
        uint32_t code = 0;
        at += PCharLength(text.text.data, text.text.size, at, &code);
        lua_pushinteger(L, static_cast<lua_Integer>(code));
    }
    return static_cast<int>(last - first + 1);
}

int PChar(lua_State* L)
{
    const int count = lua_gettop(L);
    std::string out;
    for (int i = 1; i <= count; ++i)
    {
        const lua_Number code = luaL_checknumber(L, i);
        luaL_argcheck(L, code >= 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF), i,
                      "invalid value");
        PAppendUtf8(out, static_cast<uint32_t>(code));
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// find and match: the string library's own (upvalue 1) on the bytes, with the
// start position and the numbers it answers turned between characters and bytes.
int PFindOrMatch(lua_State* L)
{
    const PIndexed text = PIndex(L, PCheckText(L, 1));
    luaL_checkstring(L, 2);
    const int args = lua_gettop(L);
    if (args >= 3 && !lua_isnil(L, 3))
    {
        const size_t count = text.count;
        const lua_Integer init = POptPosition(L, 3, 1);
        // Past the end stays past the end: the library answers nil there.
        const size_t byte = (init > static_cast<lua_Integer>(count) + 1)
                                ? text.text.size + 1
                                : PByteOffset(text, PCharIndex(init, count));
        lua_pushinteger(L, static_cast<lua_Integer>(byte + 1));
        lua_replace(L, 3);
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, args, LUA_MULTRET);
    const int results = lua_gettop(L);
    const bool find = lua_toboolean(L, lua_upvalueindex(2)) != 0;
    for (int i = 1; i <= results; ++i)
    {
        if (lua_type(L, i) != LUA_TNUMBER)
            continue;
        // A byte position: the start of a match or a position capture counts the
        // characters before it; find's end counts those up to and with it.
        const auto byte = static_cast<size_t>(lua_tointeger(L, i));
        const bool end = find && i == 2;
        const size_t chars = PCountChars(text, byte > text.text.size + 1 ? text.text.size : (end ? byte : byte - 1));
        lua_pushinteger(L, static_cast<lua_Integer>(end ? chars : chars + 1));
        lua_replace(L, i);
    }
    return results;
}

} // namespace

void OpenWideString(lua_State* L)
{
    lua_newtable(L);
    // The byte-neutral functions (format, rep, gmatch, gsub) are the string library's own.
    lua_getglobal(L, LUA_STRLIBNAME);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0)
    {
        lua_pushvalue(L, -2);
        lua_insert(L, -2);
        lua_rawset(L, -5);
    }
    const luaL_Reg own[] = {
        {"len", &PLen},           {"sub", &PSub},         {"upper", &PMapCase<&PUpper>},
        {"lower", &PMapCase<&PLower>}, {"reverse", &PReverse}, {"byte", &PByte},
        {"char", &PChar},
    };
    for (const luaL_Reg& entry : own)
    {
        lua_pushcfunction(L, entry.func);
        lua_setfield(L, -3, entry.name);
    }
    for (const char* name : {"find", "match"})
    {
        lua_getfield(L, -1, name);
        lua_pushboolean(L, name[0] == 'f' ? 1 : 0);
        lua_pushcclosure(L, &PFindOrMatch, 2);
        lua_setfield(L, -3, name);
    }
    lua_pop(L, 1);
    LuaSetGlobalRaw(L, "wstring");
}

} // namespace qe
