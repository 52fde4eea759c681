#include "lchains.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace qe
{
namespace
{

using State = std::unique_ptr<lua_State, void (*)(lua_State*)>;

State NewState()
{
    State state(luaL_newstate(), &lua_close);
    luaL_openlibs(state.get());
    return state;
}

constexpr uint32_t kKeys = 8192;
// Chains a sound hash gives a table of kKeys keys: a few nodes at most, and
// little over one step a lookup on average.
constexpr size_t kLongestChain = 16;
constexpr size_t kStepsPerKey = 2;

// Doubles whose two 32-bit halves sum alike: a hash that adds the halves puts
// them all in one chain.
double HalvesSummingAlike(const uint32_t i)
{
    const uint64_t high = 0x40000000u + i;
    const uint64_t low = static_cast<uint32_t>(0x12345678u - i);
    const uint64_t bits = high << 32 | low;
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// 256 bytes differing only in bytes 252-254: a hash that reads every ninth
// byte from the end of a string this long never sees them.
std::string DifferingInSkippedBytes(const uint32_t i)
{
    std::string text(256, 'k');
    text[252] = static_cast<char>('a' + i % 26);
    text[253] = static_cast<char>('a' + i / 26 % 26);
    text[254] = static_cast<char>('a' + i / 676 % 26);
    return text;
}

struct CraftedKeys
{
    const char* name;
    std::function<void(lua_State*, uint32_t)> push;
};

// The fill's resizes and every insert walk the chains they meet, so short
// chains at the end bound the whole fill by the keys.
TEST(LuaTableHashTest, KeysCraftedToShareOneChainSpreadOverTheTable)
{
    const CraftedKeys cases[] = {
        {"halves summing alike", [](lua_State* L, uint32_t i) { lua_pushnumber(L, HalvesSummingAlike(i)); }},
        {"whole numbers of summing halves",
         [](lua_State* L, uint32_t i) { lua_pushnumber(L, static_cast<double>((uint64_t{1} << 40) + (uint64_t{i} << 32) - i)); }},
        {"strings differing in skipped bytes",
         [](lua_State* L, uint32_t i)
         {
             const std::string key = DifferingInSkippedBytes(i);
             lua_pushlstring(L, key.data(), key.size());
         }},
    };
    for (const CraftedKeys& keys : cases)
    {
        SCOPED_TRACE(keys.name);
        const State state = NewState();
        lua_State* const L = state.get();
        lua_newtable(L);
        for (uint32_t i = 0; i < kKeys; ++i)
        {
            keys.push(L, i);
            lua_pushinteger(L, static_cast<lua_Integer>(i));
            lua_rawset(L, -3);
        }
        const lua_Chains chains = luai_tablechains(L, -1);
        EXPECT_EQ(chains.keys, kKeys);
        EXPECT_LE(chains.longest, kLongestChain);
        EXPECT_LE(chains.steps, kStepsPerKey * kKeys);
        for (uint32_t i = 0; i < kKeys; i += 97)
        {
            keys.push(L, i);
            lua_rawget(L, -2);
            EXPECT_EQ(lua_tointeger(L, -1), static_cast<lua_Integer>(i));
            lua_pop(L, 1);
        }
    }
}

// Every string is interned in one table of the state, keys or not.
TEST(LuaTableHashTest, StringsCraftedToShareOneChainSpreadOverTheInternedStrings)
{
    const State state = NewState();
    lua_State* const L = state.get();
    lua_newtable(L);
    for (uint32_t i = 0; i < kKeys; ++i)
    {
        const std::string text = DifferingInSkippedBytes(i);
        lua_pushlstring(L, text.data(), text.size());
        lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    const lua_Chains chains = luai_stringchains(L);
    EXPECT_GE(chains.keys, kKeys);
    EXPECT_LE(chains.longest, kLongestChain);
    EXPECT_LE(chains.steps, kStepsPerKey * chains.keys);
}

// The same key, however a script made it, finds the same slot.
TEST(LuaTableHashTest, EqualKeysMeetHoweverTheyWereMade)
{
    const State state = NewState();
    lua_State* const L = state.get();
    const char* const script = R"(
        local t = {}
        t[0] = "zero"
        assert(t[-0.0] == "zero" and t[0.0] == "zero")
        t[-0.0] = "again"
        local count = 0
        for _ in pairs(t) do count = count + 1 end
        assert(count == 1 and t[0] == "again")
        assert(not pcall(function() t[0 / 0] = 1 end))
        assert(t[0 / 0] == nil)
        t[2 ^ 53] = "big"; t[-1e300] = "low"; t[0.5] = "half"; t[1 / 0] = "inf"; t[-2 ^ 31] = "lowest int"
        assert(t[2 ^ 53] == "big" and t[-1e300] == "low" and t[1 / 2] == "half" and t[2 / 0] == "inf")
        assert(t[-2 ^ 31] == "lowest int" and t[2 ^ 31] == nil)
        for n = 0, 100 do
            local built = ""
            for i = 1, n do built = built .. string.char(96 + i % 26) end
            local other = {}
            for i = 1, n do other[i] = string.char(96 + i % 26) end
            local joined = table.concat(other)
            assert(rawequal(built, joined))
            t[built] = n
            assert(t[joined] == n and t[string.sub(joined .. "!", 1, n)] == n)
        end
        return "ok"
    )";
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "ok");
}

// Keys that differ in one byte anywhere (zeros included), round the lengths
// where the hash changes its step, and number keys moving between the array
// part and the hash part, each find their own slot; a walk sees each once.
TEST(LuaTableHashTest, NearKeysStayApartAcrossHashAndArrayParts)
{
    const State state = NewState();
    lua_State* const L = state.get();
    const char* const script = R"(
        for _, n in ipairs({1, 7, 8, 9, 31, 32, 33, 40, 63, 64, 65, 100}) do
            local t, zeros = {}, string.rep("\0", n)
            local function one(p) return zeros:sub(1, p - 1) .. "\1" .. zeros:sub(p + 1) end
            t[zeros] = 0
            for p = 1, n do assert(t[one(p)] == nil, n) t[one(p)] = p end
            for p = 1, n do assert(t[one(p)] == p, n) end
            assert(t[zeros] == 0 and t[zeros .. "\0"] == nil and t[zeros:sub(2)] == nil, n)
            local count = 0
            for _ in pairs(t) do count = count + 1 end
            assert(count == n + 1, n)
        end
        -- Filled from the top the keys start in the hash part; the resizes move
        -- them to the array part; 1 and 1.0 and 3/3 are one key wherever it is.
        local u = {}
        for i = 64, 1, -1 do u[i] = i end
        for i = 1, 64 do assert(u[i] == i and u[i + 0.0] == i and u[(i * 3) / 3] == i) end
        u[2 ^ 31] = "a" u[-1] = "b" u[0] = "c" u[65.5] = "d" u[1e15] = "e"
        assert(u[2 ^ 31] == "a" and u[-1] == "b" and u[-0.0] == "c" and u[65.5] == "d" and u[1e15] == "e")
        for i = 1, 64, 2 do u[i] = nil end
        local seen, count = {}, 0
        for k, v in pairs(u) do assert(not seen[k]) seen[k] = true count = count + 1 end
        assert(count == 32 + 5)
        -- Cleared while walked, as a script may.
        for k in pairs(u) do u[k] = nil end
        assert(next(u) == nil)
        return "ok"
    )";
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "ok");
}

// A number past an integer's range converts as the machine converts it (to the
// lowest integer), where a plain cast is undefined.
TEST(LuaTableHashTest, NumbersPastAnIntegersRangeConvertToTheLowest)
{
    const struct
    {
        const char* expression;
        const char* result;
    } cases[] = {
        {"string.format('%d', 2 ^ 63)", "-9223372036854775808"},
        {"string.format('%d', 0 / 0)", "-9223372036854775808"},
        {"string.format('%d', -2 ^ 53)", "-9007199254740992"},
        {"string.format('%x', -1)", "ffffffffffffffff"},
        {"string.format('%5.2s', ('abc'):sub(2 ^ 40))", "     "},
        {"tostring(os.date('!%Y', 2 ^ 70))", "nil"},
        {"os.date('!%Y', 0)", "1970"},
        {"tostring(os.difftime(2 ^ 70, 0) < 0)", "true"},
    };
    const State state = NewState();
    lua_State* const L = state.get();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.expression);
        ASSERT_EQ(luaL_dostring(L, (std::string("return ") + c.expression).c_str()), 0) << lua_tostring(L, -1);
        EXPECT_STREQ(lua_tostring(L, -1), c.result);
        lua_pop(L, 1);
    }
}

} // namespace
} // namespace qe
