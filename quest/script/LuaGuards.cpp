// Checked stand-ins for the library functions whose time, size or stack use the
// instruction count cannot see. Each checks its arguments, charges the work it
// is about to do and then calls the library's own function (upvalue 1).
#include "quest/script/LuaBudget.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace qe
{

namespace
{

// Work below this many bytes a call is left to the frame's clock: charging it
// would cost the call more than the work (a short string's upper, say).
constexpr double kSmallWorkBytes = 4096;

void PChargeBytes(lua_State* L, double bytes, const char* doing)
{
    if (bytes >= kSmallWorkBytes)
        LuaChargeSeconds(L, bytes * kScriptWalkedByteSeconds, doing);
}

// Runs the library's function in this call, on the same arguments: its results
// are the top values it returns. The functions wrapped keep no upvalues of
// their own, and a second call of the machine would cost as much as the check.
int PCallOriginal(lua_State* L)
{
    return lua_tocfunction(L, lua_upvalueindex(1))(L);
}

// pcall, coroutine.resume and load catch errors; the budget's error goes on
// (their second result is the error value).
int PPassBudgetOn(lua_State* L)
{
    const int results = PCallOriginal(L);
    const int first = lua_gettop(L) - results + 1;
    if (results >= 1 && !lua_toboolean(L, first))
        LuaChargeSeconds(L, kScriptErrorSeconds, nullptr);
    if (LuaBudgetExhausted(L))
    {
        if (results >= 2)
            lua_pushvalue(L, first + 1);
        else
            lua_pushliteral(L, "the script's budget for this call is used up");
        return lua_error(L);
    }
    return results;
}

// xpcall: the handler runs after the error has unwound, as ordinary code under
// the count (the library runs it with hooks off, so a handler that loops would
// never end). A memory error skips the handler, as the library does.
int PXpcall(lua_State* L)
{
    luaL_checkany(L, 2);
    lua_settop(L, 2);
    lua_pushvalue(L, 1);
    const int status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (status == 0)
    {
        lua_pushboolean(L, 1);
        lua_replace(L, 1);
        lua_remove(L, 2);
        return lua_gettop(L);
    }
    LuaChargeSeconds(L, kScriptErrorSeconds, nullptr);
    if (LuaBudgetExhausted(L))
        return lua_error(L);
    if (status != LUA_ERRMEM)
    {
        lua_pushvalue(L, 2);
        lua_insert(L, -2);
        if (lua_pcall(L, 1, 1, 0) != 0)
        {
            if (LuaBudgetExhausted(L))
                return lua_error(L);
            lua_pop(L, 1);
            lua_pushliteral(L, "error in error handling");
        }
    }
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
}

bool PIsText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

constexpr double kRepByteSeconds = 2 * kScriptFreshByteSeconds + kScriptWalkedByteSeconds;

// string.rep: the result is bounded; an empty piece gives "" at once (the
// library would still count to n).
int PRep(lua_State* L)
{
    if (!PIsText(L, 1) || lua_type(L, 2) != LUA_TNUMBER)
        return PCallOriginal(L);
    size_t length = 0;
    lua_tolstring(L, 1, &length);
    const double count = std::trunc(lua_tonumber(L, 2));
    if (length == 0 || !(count >= 1.0))
    {
        lua_pushliteral(L, "");
        return 1;
    }
    const double size = static_cast<double>(length) * count;
    if (size > static_cast<double>(kScriptStringLimit))
        return luaL_error(L, "string.rep: the result would be longer than %d bytes",
                          static_cast<int>(kScriptStringLimit));
    // Built here by doubling a block: the library adds the text a byte at a
    // time and merges its pieces as they grow, about the result's bytes times
    // their log in fresh strings (80 ns a byte of one letter, 1.15 s for
    // 14 MiB). Here the block and the result are each fresh memory touched
    // once, and the result's hash walks it.
    if (size < kSmallWorkBytes)
        return PCallOriginal(L);
    // Its time is the frame's, not the call's count of instructions: the
    // longest result allowed costs more than a call may run by itself. The
    // allocator asks the frame again for each of its two blocks, each a part
    // of this: the frame's clock counts the work once, so they pass where
    // this did.
    LuaChargeSeconds(L, size * kRepByteSeconds, "string.rep", LuaWork::Engine);
    const size_t total = static_cast<size_t>(size);
    const char* const text = lua_tostring(L, 1);
    // From the state's own allocator, so that it is counted, and given back
    // as the call ends (an error unwinds through the holder).
    struct Block
    {
        lua_Alloc allocate;
        void* owner;
        size_t bytes;
        char* data;
        ~Block()
        {
            if (data != nullptr)
                allocate(owner, data, bytes, 0);
        }
    } held{nullptr, nullptr, total, nullptr};
    held.allocate = lua_getallocf(L, &held.owner);
    held.data = static_cast<char*>(held.allocate(held.owner, nullptr, 0, total));
    // Refused: asked again through the state, which raises its own memory
    // error (and, should it fit now, holds the block until it is collected).
    char* const block = held.data != nullptr ? held.data : static_cast<char*>(lua_newuserdata(L, total));
    std::memcpy(block, text, length);
    for (size_t done = length; done < total;)
    {
        const size_t step = std::min(done, total - done);
        std::memcpy(block + done, block, step);
        done += step;
    }
    lua_pushlstring(L, block, total);
    return 1;
}

// string.upper, lower, reverse and format take every byte of their string
// arguments through the library's buffer one at a time, also when the result
// is a string the state already holds (and so allocates nothing that would be
// charged); tonumber reads its string whole.
double PStringBytes(lua_State* L)
{
    double bytes = 0;
    for (int i = 1, top = lua_gettop(L); i <= top; ++i)
        if (lua_type(L, i) == LUA_TSTRING)
            bytes += static_cast<double>(lua_objlen(L, i));
    return bytes;
}

int PChargeStrings(lua_State* L)
{
    const double bytes = PStringBytes(L);
    if (bytes >= kSmallWorkBytes)
        LuaChargeSeconds(L, bytes * kScriptBufferedByteSeconds, nullptr);
    return PCallOriginal(L);
}

// string.reverse: a byte at a time, but without a call for each (measured at
// about four times a block's fill).
int PChargeReverse(lua_State* L)
{
    const double bytes = PStringBytes(L);
    if (bytes >= kSmallWorkBytes)
        LuaChargeSeconds(L, bytes * 4 * kScriptAllocatedByteSeconds, nullptr);
    return PCallOriginal(L);
}

// string.format copies "%s" arguments whole; only "%q" takes them a byte at a time.
int PChargeFormat(lua_State* L)
{
    const double bytes = PStringBytes(L);
    if (bytes >= kSmallWorkBytes)
    {
        const bool quoted = lua_type(L, 1) == LUA_TSTRING && std::strstr(lua_tostring(L, 1), "%q") != nullptr;
        LuaChargeSeconds(L, bytes * (quoted ? kScriptBufferedByteSeconds : kScriptAllocatedByteSeconds), nullptr);
    }
    return PCallOriginal(L);
}

// collectgarbage: a collection walks what the state holds; a step works off
// its argument's kilobytes times the collector's step multiplier, at most a
// collection. The other options are constant.
int PCollectGarbage(lua_State* L)
{
    const char* const option = lua_isnoneornil(L, 1)               ? "collect"
                               : lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1)
                                                               : "";
    const bool collect = std::strcmp(option, "collect") == 0;
    if (collect || std::strcmp(option, "step") == 0)
    {
        double bytes = static_cast<double>(LuaMemoryInUse(L));
        if (!collect)
        {
            const int multiplier = lua_gc(L, LUA_GCSETSTEPMUL, 200);
            lua_gc(L, LUA_GCSETSTEPMUL, multiplier);
            const double kilobytes = std::max(1.0, lua_type(L, 2) == LUA_TNUMBER ? lua_tonumber(L, 2) : 0.0);
            bytes = std::min(bytes, kilobytes * 1024.0 * std::max(1, multiplier) / 100.0);
        }
        LuaChargeSeconds(L, bytes * kScriptCollectedByteSeconds, "collectgarbage");
    }
    return PCallOriginal(L);
}

// table.maxn walks every key of the table in one call: the walk is made here,
// charged as it goes, so that the frame's checks run between its steps.
int PMaxn(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TTABLE);
    constexpr int kChargedKeys = 4096;
    double most = 0;
    int walked = 0;
    lua_pushnil(L);
    while (lua_next(L, 1) != 0)
    {
        lua_pop(L, 1);
        if (lua_type(L, -1) == LUA_TNUMBER)
            most = std::max(most, lua_tonumber(L, -1));
        if (++walked == kChargedKeys)
        {
            // A key's step costs about as much as a few instructions.
            LuaChargeSeconds(L, 4.0 * walked * kScriptSecondsPerInstruction, "table.maxn");
            walked = 0;
        }
    }
    lua_pushnumber(L, most);
    return 1;
}

// loadstring: the compile of its chunk runs in one call; a compile the budget
// stopped (its comparisons of names with locals are charged as it runs) stops
// the script, not just the chunk.
int PChargeChunk(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING)
        LuaChargeCompile(L, lua_objlen(L, 1));
    return PPassBudgetOn(L);
}

// load: each piece the script's reader (upvalue 1) gives is compiled as soon
// as it is given, outside the count.
int PChargedReader(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, 1);
    if (lua_type(L, -1) == LUA_TSTRING)
        LuaChargeCompile(L, lua_objlen(L, -1));
    return 1;
}

int PLoadGuard(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TFUNCTION)
    {
        lua_pushvalue(L, 1);
        lua_pushcclosure(L, &PChargedReader, 1);
        lua_replace(L, 1);
    }
    return PPassBudgetOn(L);
}

// os.date: each conversion of the format is a call of the calendar's.
int PChargeDate(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING && lua_objlen(L, 1) >= 64)
        LuaChargeSeconds(L, static_cast<double>(lua_objlen(L, 1)) * kScriptDateFormatByteSeconds, "os.date");
    return PCallOriginal(L);
}

// string.dump: the size is known only as it is written, so each piece is
// charged before the library's buffer takes it a byte at a time.
struct PDumpBuffer
{
    luaL_Buffer buffer;
    size_t uncharged = 0;
};

int PDumpWriter(lua_State* L, const void* piece, size_t size, void* data)
{
    auto* const dump = static_cast<PDumpBuffer*>(data);
    dump->uncharged += size;
    if (static_cast<double>(dump->uncharged) >= kSmallWorkBytes)
    {
        LuaChargeSeconds(L, static_cast<double>(dump->uncharged) * kScriptBufferedByteSeconds, "string.dump");
        dump->uncharged = 0;
    }
    luaL_addlstring(&dump->buffer, static_cast<const char*>(piece), size);
    return 0;
}

int PDump(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TFUNCTION || lua_iscfunction(L, 1))
        return PCallOriginal(L); // the library names the error
    lua_settop(L, 1);
    PDumpBuffer dump;
    luaL_buffinit(L, &dump.buffer);
    if (lua_dump(L, &PDumpWriter, &dump) != 0)
        return luaL_error(L, "unable to dump given function");
    luaL_pushresult(&dump.buffer);
    return 1;
}

// An optional integer argument, NaN and out of the int range refused.
bool POptInt(lua_State* L, int index, double fallback, double& out)
{
    out = lua_isnoneornil(L, index) ? fallback : std::trunc(lua_tonumber(L, index));
    return lua_isnoneornil(L, index) || lua_type(L, index) == LUA_TNUMBER;
}

bool PIntRange(double value)
{
    return value >= static_cast<double>(INT_MIN) && value <= static_cast<double>(INT_MAX);
}

// table.concat is checked from inside the library as its result grows (see
// lua_setworkhook): a guard that walked the values itself cost a short join
// a fifth of its time. Each value's bytes are counted before it is added, the
// result stops at the string limit, and the work is charged as it grows.
int PJoinHook(lua_State* L, size_t work, size_t size)
{
    if (size > kScriptStringLimit)
        return luaL_error(L, "table.concat: the result would be longer than %d bytes",
                          static_cast<int>(kScriptStringLimit));
    LuaChargeSeconds(L, static_cast<double>(work) * kScriptWalkedByteSeconds, "table.concat");
    // Asked again before the result can pass the limit; about every 90 us of work.
    constexpr size_t kJoinStep = 65536;
    return static_cast<int>(std::min(kJoinStep, kScriptStringLimit - size));
}

// unpack: the count is checked in a wide type before the library's int sum
// can overflow (its own check is then gone).
int PUnpack(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE)
        return PCallOriginal(L);
    double first = 0;
    double last = 0;
    if (!POptInt(L, 2, 1, first) || !POptInt(L, 3, static_cast<double>(lua_objlen(L, 1)), last))
        return PCallOriginal(L);
    if (first > last)
        return 0;
    if (last - first + 1 > kScriptUnpackLimit || !PIntRange(first) || !PIntRange(last))
        return luaL_error(L, "too many results to unpack");
    return PCallOriginal(L);
}

// table.insert at a position shifts every element above it, one at a time;
// a position below 1 would walk up from far below the table.
int PInsert(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE)
        return PCallOriginal(L);
    // An append moves nothing: its length is the library's to find, once.
    if (lua_gettop(L) == 3 && lua_type(L, 2) == LUA_TNUMBER)
    {
        const double length = static_cast<double>(lua_objlen(L, 1));
        const double position = std::trunc(lua_tonumber(L, 2));
        if (!(position >= 1.0) || position > static_cast<double>(INT_MAX))
            return luaL_argerror(L, 2, "position out of bounds");
        LuaChargeSeconds(L, std::max(0.0, length + 1 - position) * kScriptSecondsPerInstruction, "table.insert");
    }
    return PCallOriginal(L);
}

int PRemove(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TTABLE)
    {
        const double length = static_cast<double>(lua_objlen(L, 1));
        const double position = lua_type(L, 2) == LUA_TNUMBER ? std::trunc(lua_tonumber(L, 2)) : length;
        LuaChargeSeconds(L, std::max(0.0, std::min(length, length - position)) * kScriptSecondsPerInstruction,
                         "table.remove");
    }
    return PCallOriginal(L);
}

// Strings at least this long are compared through PSortCompare, which charges
// each compare; shorter ones cost about an instruction and are in the sort's
// charge up front.
constexpr size_t kLongCompareBytes = 1024;

int PSortCompare(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TSTRING && lua_type(L, 2) == LUA_TSTRING)
    {
        // The compare walks the common length, also of one string with itself.
        const double bytes = static_cast<double>(std::min(lua_objlen(L, 1), lua_objlen(L, 2)));
        LuaChargeSeconds(L, bytes * kScriptComparedByteSeconds, "table.sort");
    }
    lua_pushboolean(L, lua_lessthan(L, 1, 2));
    return 1;
}

// table.sort: n log n compares are charged first. A comparator of the script's
// runs under the count; without one, a table that holds long strings is sorted
// through PSortCompare, so that each compare is charged as it comes (a sort of
// one long string in every slot takes seconds in one call).
int PSort(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE)
        return PCallOriginal(L);
    const size_t length = lua_objlen(L, 1);
    const double n = static_cast<double>(length);
    LuaChargeSeconds(L, n * std::log2(n + 1.0) * kScriptSecondsPerInstruction, "table.sort");
    if (!lua_isnoneornil(L, 2) || length > static_cast<size_t>(INT_MAX))
        return PCallOriginal(L);
    bool longStrings = false;
    for (int i = 1; i <= static_cast<int>(length) && !longStrings; ++i)
    {
        lua_rawgeti(L, 1, i);
        longStrings = lua_type(L, -1) == LUA_TSTRING && lua_objlen(L, -1) >= kLongCompareBytes;
        lua_pop(L, 1);
    }
    if (longStrings)
    {
        lua_settop(L, 1);
        lua_pushcfunction(L, &PSortCompare);
    }
    return PCallOriginal(L);
}

// ---------------------------------------------------------------------------
// Patterns. The library's matcher backtracks without a bound and recurses once
// for each quantifier and capture. Before it runs, the pattern is read here:
// its nesting is capped, and the most steps the matching could take on this
// subject are charged to the budget. Each quantified item may try every length
// of its longest run in the subject, so the bound multiplies those run lengths;
// an item followed by a character it cannot match has only one way on and
// counts once.

using PCharSet = std::bitset<256>;

bool PClassHas(unsigned char c, unsigned char cls)
{
    bool in = false;
    switch (std::tolower(cls))
    {
    case 'a':
        in = std::isalpha(c) != 0;
        break;
    case 'c':
        in = std::iscntrl(c) != 0;
        break;
    case 'd':
        in = std::isdigit(c) != 0;
        break;
    case 'l':
        in = std::islower(c) != 0;
        break;
    case 'p':
        in = std::ispunct(c) != 0;
        break;
    case 's':
        in = std::isspace(c) != 0;
        break;
    case 'u':
        in = std::isupper(c) != 0;
        break;
    case 'w':
        in = std::isalnum(c) != 0;
        break;
    case 'x':
        in = std::isxdigit(c) != 0;
        break;
    case 'z':
        in = c == 0;
        break;
    default:
        return c == cls;
    }
    return std::isupper(cls) != 0 ? !in : in;
}

// Items of a pattern as its reading keeps them. Captures and quantified items
// are bounded by the nesting cap; single items between them are kept as one
// run of their summed cost, so that a long pattern takes a few items, not one
// (with its set) for each of its bytes.
struct PItem
{
    PCharSet set{};
    char quantifier = 0; // 0, '*', '+', '-', '?'
    bool literal = false; // of the first item of a run
    unsigned char literalChar = 0;
    bool capture = false; // '(' or ')': no character
    // Steps one test of the item takes (the library walks a set's text at each
    // test); for a run, of its items that take a byte each, summed, with their
    // count and the costliest. A try of a run tests no more of those than the
    // subject has bytes, and each of its frontiers (which take none) once.
    double cost = 1;
    double bytes = 1;
    double most = 1;
    double frontiers = 0;
};

struct PPattern
{
    std::vector<PItem> items;
    int nesting = 0;
    int scans = 0; // %b and back references: each may walk the subject
    const char* error = nullptr;
};

// Reads the class at p (one character class or a set) into set; the position
// after it, or null for a malformed one.
// The set of each class letter, made once: a pattern is read at each call of a
// pattern function, and its classes would otherwise ask 256 characters each time.
const PCharSet& PClassSet(unsigned char cls)
{
    static const std::vector<PCharSet> sets = []
    {
        std::vector<PCharSet> made(256);
        for (int k = 0; k < 256; ++k)
            for (int c = 0; c < 256; ++c)
                made[k][c] = PClassHas(static_cast<unsigned char>(c), static_cast<unsigned char>(k));
        return made;
    }();
    return sets[cls];
}

const char* PReadClass(const char* p, const char* end, PCharSet& set, bool& literal)
{
    literal = false;
    set.reset();
    if (*p == '.')
    {
        set.set();
        return p + 1;
    }
    if (*p == '%')
    {
        if (p + 1 >= end)
            return nullptr;
        const auto cls = static_cast<unsigned char>(p[1]);
        set = PClassSet(cls);
        literal = std::isalpha(cls) == 0;
        return p + 2;
    }
    if (*p == '[')
    {
        const char* q = p + 1;
        const bool negate = q < end && *q == '^';
        if (negate)
            ++q;
        bool firstOne = true;
        while (q < end && (firstOne || *q != ']'))
        {
            firstOne = false;
            if (*q == '%')
            {
                if (q + 1 >= end)
                    return nullptr;
                set |= PClassSet(static_cast<unsigned char>(q[1]));
                q += 2;
            }
            else if (q + 2 < end && q[1] == '-' && q[2] != ']')
            {
                // A range costs its set a few words, whatever its width.
                const int low = static_cast<unsigned char>(q[0]);
                const int high = static_cast<unsigned char>(q[2]);
                if (low <= high)
                {
                    PCharSet range;
                    range.set();
                    range >>= static_cast<size_t>(255 - (high - low));
                    range <<= static_cast<size_t>(low);
                    set |= range;
                }
                q += 3;
            }
            else
            {
                set[static_cast<unsigned char>(*q)] = true;
                ++q;
            }
        }
        if (q >= end)
            return nullptr;
        if (negate)
            set.flip();
        return q + 1;
    }
    set[static_cast<unsigned char>(*p)] = true;
    literal = true;
    return p + 1;
}

bool PIsQuantifier(char c)
{
    return c == '*' || c == '+' || c == '-' || c == '?';
}

// A byte that may start more than a plain byte's item, or quantify the one before.
bool PIsSpecial(char c)
{
    switch (c)
    {
    case '(':
    case ')':
    case '%':
    case '[':
    case '.':
    case '$':
    case '*':
    case '+':
    case '-':
    case '?':
        return true;
    default:
        return false;
    }
}

// A byte of a set's text, walked at each test of the set, in matching steps.
constexpr double kSetByteSteps = kScriptWalkedByteSeconds / kScriptSecondsPerInstruction;

// Adds a single item of the given cost: to the run before it where there is one.
void PAddSingle(PPattern& pattern, const PItem& item, bool frontier = false)
{
    if (pattern.items.empty() || pattern.items.back().capture || pattern.items.back().quantifier != 0)
    {
        pattern.items.push_back(item);
        PItem& added = pattern.items.back();
        if (frontier)
        {
            added.frontiers = added.cost;
            added.cost = added.bytes = added.most = 0;
        }
        else
            added.most = added.cost;
        return;
    }
    PItem& run = pattern.items.back();
    if (frontier)
    {
        run.frontiers += item.cost;
        return;
    }
    run.cost += item.cost;
    run.bytes += 1;
    run.most = std::max(run.most, item.cost);
}

// Reads the pattern in one pass. It stops as soon as the nesting passes its cap
// (the caller refuses the pattern then), so a long pattern costs its reading
// no more than its bytes, which the caller has charged.
PPattern PReadPattern(const char* p, const char* end)
{
    PPattern pattern;
    while (p < end)
    {
        PItem item;
        if (*p == '(' || *p == ')')
        {
            item.capture = true;
            pattern.items.push_back(item);
            ++p;
            if (++pattern.nesting > kScriptPatternDepth)
                return pattern;
            continue;
        }
        if (*p == '$' && p + 1 == end)
            break;
        if (*p == '%' && p + 1 < end && (p[1] == 'b' || p[1] == 'f' || std::isdigit(static_cast<unsigned char>(p[1]))))
        {
            if (p[1] == 'b')
            {
                if (p + 4 > end)
                {
                    pattern.error = "malformed pattern (missing arguments to '%b')";
                    return pattern;
                }
                ++pattern.scans;
                p += 4;
            }
            else if (p[1] == 'f')
            {
                p += 2;
                const char* const set = p;
                bool literal = false;
                if (p >= end || *p != '[' || (p = PReadClass(p, end, item.set, literal)) == nullptr)
                {
                    pattern.error = "malformed pattern (frontier)";
                    return pattern;
                }
                // Each try tests the set on the bytes before and at its place.
                item.cost = 2 * (1 + static_cast<double>(p - set) * kSetByteSteps);
                PAddSingle(pattern, item, true);
            }
            else
            {
                ++pattern.scans;
                p += 2;
            }
            continue;
        }
        // Plain bytes not quantified join the run before them at once: most of
        // a long pattern's bytes are read so.
        if (!pattern.items.empty() && !pattern.items.back().capture && pattern.items.back().quantifier == 0)
        {
            const char* q = p;
            while (q < end && !PIsSpecial(*q))
                ++q;
            if (q < end && q > p && PIsQuantifier(*q))
                --q; // the byte before a quantifier is its item
            if (q > p)
            {
                PItem& run = pattern.items.back();
                run.cost += static_cast<double>(q - p);
                run.bytes += static_cast<double>(q - p);
                run.most = std::max(run.most, 1.0);
                p = q;
                continue;
            }
        }
        const char* const next = PReadClass(p, end, item.set, item.literal);
        if (next == nullptr)
        {
            pattern.error = "malformed pattern";
            return pattern;
        }
        item.literalChar = static_cast<unsigned char>(*p == '%' ? p[1] : *p);
        if (*p == '[')
            item.cost = 1 + static_cast<double>(next - p) * kSetByteSteps;
        p = next;
        if (p < end && PIsQuantifier(*p))
        {
            item.quantifier = *p++;
            pattern.items.push_back(item);
            if (++pattern.nesting > kScriptPatternDepth)
                return pattern;
            continue;
        }
        PAddSingle(pattern, item);
    }
    return pattern;
}

// The most steps matching could take. Working it out walks the subject once
// for each distinct quantified set (and once for a first plain byte); a pattern
// may ask for hundreds, so those walks are charged before any is made.
// anchored: only the first position is tried.
double PPatternWork(lua_State* L, const char* name, const PPattern& pattern, const unsigned char* subject,
                    size_t length, bool anchored)
{
    const double n = static_cast<double>(length);
    std::vector<const PCharSet*> sets;
    std::vector<size_t> runs;
    {
        size_t first = 0;
        while (first < pattern.items.size() && pattern.items[first].capture)
            ++first;
        double walks = !anchored && first < pattern.items.size() && pattern.items[first].literal &&
                               (pattern.items[first].quantifier == 0 || pattern.items[first].quantifier == '+')
                           ? 1
                           : 0;
        for (const PItem& item : pattern.items)
        {
            if (item.capture || item.quantifier == 0 || item.quantifier == '?')
                continue;
            bool seen = false;
            for (const PCharSet* set : sets)
                seen = seen || *set == item.set;
            if (!seen)
            {
                sets.push_back(&item.set);
                ++walks;
            }
        }
        sets.clear();
        PChargeBytes(L, walks * n, name);
    }
    auto longestRun = [&](const PCharSet& set) -> double
    {
        for (size_t k = 0; k < sets.size(); ++k)
            if (*sets[k] == set)
                return static_cast<double>(runs[k]);
        size_t best = 0;
        size_t run = 0;
        for (size_t i = 0; i < length; ++i)
        {
            run = set[subject[i]] ? run + 1 : 0;
            best = std::max(best, run);
        }
        sets.push_back(&set);
        runs.push_back(best);
        return static_cast<double>(best);
    };

    const std::vector<PItem>& items = pattern.items;
    double starts = n + 1;
    if (anchored)
        starts = 1;
    else
    {
        size_t j = 0;
        while (j < items.size() && items[j].capture)
            ++j;
        if (j < items.size() && items[j].literal && (items[j].quantifier == 0 || items[j].quantifier == '+'))
        {
            // Only the places holding the first character go further than one test.
            starts = 1;
            for (size_t i = 0; i < length; ++i)
                starts += items[j].set[subject[i]] ? 1 : 0;
        }
    }
    double tries = starts; // tries that reach the item
    double work = n + 1;
    for (size_t i = 0; i < items.size() && work < 1e300; ++i)
    {
        const PItem& item = items[i];
        if (item.capture)
            work += tries;
        else if (item.quantifier == 0)
            work += tries * (item.frontiers + std::min(item.cost, std::min(item.bytes, n + 1) * item.most));
        if (item.capture || item.quantifier == 0)
            continue;
        if (item.quantifier == '?')
        {
            tries *= 2;
            continue;
        }
        const double ways = 1 + longestRun(item.set);
        work += tries * ways * item.cost;
        size_t j = i + 1;
        while (j < items.size() && items[j].capture)
            ++j;
        if (j == items.size())
            continue; // the rest matches at the first length tried
        const PItem& after = items[j];
        if (after.literal && (after.quantifier == 0 || after.quantifier == '+') && !item.set[after.literalChar])
            continue; // only the end of the run can go on
        tries *= ways;
    }
    return work + tries + tries * static_cast<double>(pattern.scans) * n;
}

// As the library decides: its look for specials ends at the first zero byte.
bool PHasSpecials(const char* p)
{
    return std::strpbrk(p, "^$*+?.([%-") != nullptr;
}

// Pieces up to this long are searched by the library's own memchr and memcmp:
// at most this many compares at each place of the subject, fast ones.
constexpr size_t kShortPieceBytes = 256;
// Below this many compared bytes a plain search is left to the library uncharged.
constexpr double kShortSearchBytes = 65536;

// What a check answers when the library's own function is to run on the
// arguments as they are.
constexpr int kLetLibraryRun = -1;

// A plain find (or one whose piece has no specials), its strings at subjectAt
// and patternAt: charged by what it can take at most before it runs; a long
// piece is searched here. args: the call's arguments; copies: values the caller pushed
// above them, taken off before the results (or kLetLibraryRun).
int PPlainFind(lua_State* L, const char* name, int args, int subjectAt, int patternAt, int copies)
{
    const size_t n = lua_objlen(L, subjectAt);
    const size_t m = lua_objlen(L, patternAt);
    const double dn = static_cast<double>(n);
    const double dm = static_cast<double>(m);
    const bool fromStart = args < 3 || lua_isnil(L, 3);
    if (dn * dm <= kShortSearchBytes || m <= kShortPieceBytes || (!fromStart && lua_isnumber(L, 3) == 0))
    {
        // The library's own search: the walk for the first byte, then at most
        // the piece's length compared at each place. A wrong start it names
        // before any search.
        if (dn * dm > kShortSearchBytes)
            LuaChargeSeconds(L, dn * kScriptWalkedByteSeconds + dn * dm * kScriptComparedByteSeconds, name);
        lua_pop(L, copies);
        return kLetLibraryRun;
    }
    // A longer piece, that could match all but its end at each place, is
    // searched by the C library's memmem, which for such pieces never goes back
    // over the subject: at most about two compares a byte, after a pass over
    // the piece to find where its search starts from.
    PChargeBytes(L, 2.0 * (dn + dm), name);
    const char* const s = lua_tostring(L, subjectAt);
    const char* const p = lua_tostring(L, patternAt);
    // The start as the library takes it, through its own conversion (a start
    // past what an integer holds comes out as its least): from the end when
    // negative, within the subject.
    const lua_Integer asked = fromStart ? 1 : lua_tointeger(L, 3);
    const double init = asked < 0 ? dn + static_cast<double>(asked) + 1 : static_cast<double>(asked);
    const size_t from = !(init >= 1.0) ? 0 : static_cast<size_t>(std::min(init - 1.0, dn));
    const auto* const found = static_cast<const char*>(::memmem(s + from, n - from, p, m));
    lua_pop(L, copies);
    if (found == nullptr)
    {
        lua_pushnil(L);
        return 1;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(found - s) + 1);
    lua_pushinteger(L, static_cast<lua_Integer>(found - s) + static_cast<lua_Integer>(m));
    return 2;
}

// A replacement text is walked whole at each match, and its escapes of
// captures may add nothing: what they cost is charged before, for as many
// matches as the subject (and the call's count) allows. Its plain bytes go to
// the result, which the memory account bounds.
void PChargeReplacement(lua_State* L, const char* name, size_t subjectLength)
{
    size_t length = 0;
    const char* const text = lua_tolstring(L, 3, &length);
    PChargeBytes(L, static_cast<double>(length), name);
    double escapes = 0;
    const char* const end = text + length;
    for (const char* p = text;
         (p = static_cast<const char*>(std::memchr(p, '%', static_cast<size_t>(end - p)))) != nullptr;)
    {
        ++escapes;
        if (end - p <= 2)
            break;
        p += 2;
    }
    if (escapes == 0)
        return;
    double matches = static_cast<double>(subjectLength) + 1;
    if (lua_type(L, 4) == LUA_TNUMBER)
        matches = std::min(matches, std::max(0.0, lua_tonumber(L, 4)));
    if (matches * escapes > 1000)
        LuaChargeSeconds(L, matches * escapes * kScriptSecondsPerInstruction, name);
}

// Subjects this short may skip the pattern's reading (see PPatternGuard).
constexpr size_t kShortSubject = 64;
// The most steps such a matching may take unread (tens of microseconds).
constexpr double kShortMatchSteps = 16384;

enum class PMatchKind
{
    Find,
    Match,
    Gmatch,
    Gsub,
};

// The check of a pattern function's call: its results when it answered the
// call itself, else kLetLibraryRun once the work is charged.
template <PMatchKind Kind> int PPatternCheck(lua_State* L)
{
    static const char* const names[] = {"string.find", "string.match", "string.gmatch", "string.gsub"};
    const char* const name = names[static_cast<int>(Kind)];
    const int subjectType = lua_type(L, 1);
    const int patternType = lua_type(L, 2);
    if ((subjectType != LUA_TSTRING && subjectType != LUA_TNUMBER) ||
        (patternType != LUA_TSTRING && patternType != LUA_TNUMBER))
        return kLetLibraryRun;
    const bool strings = subjectType == LUA_TSTRING && patternType == LUA_TSTRING;
    if (Kind == PMatchKind::Find && strings && lua_toboolean(L, 4) != 0)
    {
        // Most plain finds are short: left to the library at once.
        if (static_cast<double>(lua_objlen(L, 1)) * static_cast<double>(lua_objlen(L, 2)) <= kShortSearchBytes)
            return kLetLibraryRun;
        return PPlainFind(L, name, lua_gettop(L), 1, 2, 0);
    }
    if (Kind == PMatchKind::Gsub && lua_type(L, 3) == LUA_TSTRING)
    {
        // A short subject with a short replacement costs less than asking.
        const size_t n = subjectType == LUA_TSTRING ? lua_objlen(L, 1) : 64;
        if ((static_cast<double>(n) + 1) * static_cast<double>(lua_objlen(L, 3)) > kSmallWorkBytes)
            PChargeReplacement(L, name, n);
    }
    // The pattern is looked over for a short subject and read whole below.
    if (patternType == LUA_TSTRING)
        PChargeBytes(L, 2.0 * static_cast<double>(lua_objlen(L, 2)), name);
    if (strings && lua_objlen(L, 1) <= kShortSubject)
    {
        // A short subject: each quantifier tries at most every length of it, so
        // the matching's steps are bounded by a power of its length, small for
        // the few quantifiers of an everyday pattern. Reading the pattern would
        // cost more than that matching.
        size_t patternLength = 0;
        const char* const text = lua_tolstring(L, 2, &patternLength);
        int quantifiers = 0;
        bool malformed = false;
        for (size_t i = 0; i < patternLength; ++i)
        {
            quantifiers += PIsQuantifier(text[i]) ? 1 : 0;
            malformed = malformed || text[i] == '[' ||
                        (text[i] == '%' && (i + 1 == patternLength || text[i + 1] == 'b' || text[i + 1] == 'f'));
        }
        // (length + 1) to the power of quantifiers + 1, times the pattern's
        // bytes, multiplied only until it passes the bound: pow was a twentieth
        // of an everyday match's time.
        const double each = static_cast<double>(lua_objlen(L, 1)) + 1.0;
        double tries = static_cast<double>(patternLength + 1);
        for (int k = 0; k <= quantifiers && tries <= kShortMatchSteps; ++k)
            tries *= each;
        // Sets, balances and frontiers are read by the guard, which names a malformed one.
        if (!malformed && tries <= kShortMatchSteps)
            return kLetLibraryRun;
    }
    const bool plain = Kind == PMatchKind::Find && lua_toboolean(L, 4) != 0;
    const int args = lua_gettop(L);
    // A number is read through a copy, so that its conversion leaves the
    // arguments as they were; a string is read where it is.
    int subjectAt = 1;
    int patternAt = 2;
    int copies = 0;
    for (int* const at : {&subjectAt, &patternAt})
        if (lua_type(L, *at) != LUA_TSTRING)
        {
            lua_pushvalue(L, *at);
            *at = lua_gettop(L);
            ++copies;
        }
    size_t length = 0;
    size_t patternLength = 0;
    const auto* const subject = reinterpret_cast<const unsigned char*>(lua_tolstring(L, subjectAt, &length));
    const char* const text = lua_tolstring(L, patternAt, &patternLength);
    if (plain || (Kind == PMatchKind::Find && !PHasSpecials(text)))
        return PPlainFind(L, name, args, subjectAt, patternAt, copies);
    const bool anchorable = Kind != PMatchKind::Gmatch;
    const bool anchored = anchorable && patternLength > 0 && text[0] == '^';
    const char* const begin = anchored ? text + 1 : text;
    const PPattern pattern = PReadPattern(begin, text + patternLength);
    if (pattern.error != nullptr)
        return luaL_error(L, "%s: %s", name, pattern.error);
    if (pattern.nesting > kScriptPatternDepth)
        return luaL_error(L, "%s: the pattern nests more than %d quantifiers and captures", name,
                          kScriptPatternDepth);
    const double work = PPatternWork(L, name, pattern, subject, length, anchored);
    LuaChargeSeconds(L, work * kScriptSecondsPerInstruction, name);
    lua_pop(L, copies);
    return kLetLibraryRun;
}

// match, gmatch and gsub: the check, then the library's function.
template <PMatchKind Kind> int PPatternGuard(lua_State* L)
{
    const int results = PPatternCheck<Kind>(L);
    return results != kLetLibraryRun ? results : PCallOriginal(L);
}

// find is checked from inside the library, once it has its strings (a long
// plain search or a pattern; see lua_setworkhook): a guard around it cost a
// short plain find a third of its time in argument checks.
int PFindHook(lua_State* L, size_t, size_t)
{
    return PPatternCheck<PMatchKind::Find>(L);
}

void PWrap(lua_State* L, int table, const char* name, lua_CFunction guard)
{
    lua_getfield(L, table, name);
    if (lua_tocfunction(L, -1) == nullptr)
    {
        lua_pop(L, 1);
        return;
    }
    lua_pushcclosure(L, guard, 1);
    lua_setfield(L, table, name);
}

} // namespace

void LuaInstallLibraryGuards(lua_State* L)
{
    const int top = lua_gettop(L);
    PWrap(L, LUA_GLOBALSINDEX, "pcall", &PPassBudgetOn);
    PWrap(L, LUA_GLOBALSINDEX, "load", &PLoadGuard);
    PWrap(L, LUA_GLOBALSINDEX, "unpack", &PUnpack);
    PWrap(L, LUA_GLOBALSINDEX, "collectgarbage", &PCollectGarbage);
    PWrap(L, LUA_GLOBALSINDEX, "tonumber", &PChargeStrings);
    PWrap(L, LUA_GLOBALSINDEX, "loadstring", &PChargeChunk);
    lua_pushcfunction(L, &PXpcall);
    lua_setfield(L, LUA_GLOBALSINDEX, "xpcall");

    lua_getfield(L, LUA_GLOBALSINDEX, LUA_COLIBNAME);
    if (lua_type(L, -1) == LUA_TTABLE)
        PWrap(L, lua_gettop(L), "resume", &PPassBudgetOn);
    lua_settop(L, top);

    lua_getfield(L, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    if (lua_type(L, -1) == LUA_TTABLE)
    {
        const int strings = lua_gettop(L);
        PWrap(L, strings, "rep", &PRep);
        for (const char* name : {"upper", "lower"})
            PWrap(L, strings, name, &PChargeStrings);
        PWrap(L, strings, "reverse", &PChargeReverse);
        PWrap(L, strings, "format", &PChargeFormat);
        PWrap(L, strings, "dump", &PDump);
        lua_setworkhook(L, LUA_WORKFIND, &PFindHook);
        PWrap(L, strings, "match", &PPatternGuard<PMatchKind::Match>);
        PWrap(L, strings, "gmatch", &PPatternGuard<PMatchKind::Gmatch>);
        // gfind is the library's older name for the same iterator.
        PWrap(L, strings, "gfind", &PPatternGuard<PMatchKind::Gmatch>);
        PWrap(L, strings, "gsub", &PPatternGuard<PMatchKind::Gsub>);
    }
    lua_settop(L, top);

    lua_getfield(L, LUA_GLOBALSINDEX, LUA_OSLIBNAME);
    if (lua_type(L, -1) == LUA_TTABLE)
        PWrap(L, lua_gettop(L), "date", &PChargeDate);
    lua_settop(L, top);

    lua_getfield(L, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
    if (lua_type(L, -1) == LUA_TTABLE)
    {
        const int tables = lua_gettop(L);
        lua_setworkhook(L, LUA_WORKCONCAT, &PJoinHook);
        PWrap(L, tables, "insert", &PInsert);
        PWrap(L, tables, "remove", &PRemove);
        PWrap(L, tables, "sort", &PSort);
        PWrap(L, tables, "maxn", &PMaxn);
    }
    lua_settop(L, top);
}

} // namespace qe
