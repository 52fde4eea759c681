// A script state refused by the game's full memory account looks for its own
// garbage at most once a frame: a hook refused at every call does not walk all
// the state holds each time. The collection still comes within a frame, so a
// script that let go of its values gets its next allocation.
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/MemoryTotal.h"

#include <gtest/gtest.h>

#include <string>

namespace qe
{
namespace
{

// Full collections seen: each one collects the litter made before it.
int g_collected = 0;

int PLitterGc(lua_State*)
{
    ++g_collected;
    return 0;
}

// Leaves one userdata behind as garbage, counted when it is collected.
int PLitter(lua_State* L)
{
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, &PLitterGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pop(L, 1);
    return 0;
}

class AccountRefusalCollectTest : public test::ScriptTest
{
protected:
    AccountRefusalCollectTest()
    {
        LuaStartFrame(600.0);
        lua_register(L, "litter", &PLitter);
        const std::string code = "function Keep() kept = {} for i = 1, 4 do kept[i] = string.rep('k', 2e6 + i) end end\n"
                                 "function Drop() kept = nil end\n"
                                 "function Grow() local t = {} for i = 1, 2e5 do t[i] = i end grown = t end\n";
        EXPECT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "room.lua"), 0);
        EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0);
        g_collected = 0;
    }
    ~AccountRefusalCollectTest() override { LuaEndFrames(); }

    // A hook as the engine calls it, with the collector between calls held
    // still so that only the engine's own collections count; garbage made first.
    bool Call(const char* hook)
    {
        lua_gc(L, LUA_GCSTOP, 0);
        PLitter(L);
        return CallLuaFunction(L, hook);
    }
};

TEST_F(AccountRefusalCollectTest, RefusedCallsCollectOnceAFrameAndFreedValuesLetTheNextThrough)
{
    ASSERT_TRUE(Call("Keep"));
    lua_gc(L, LUA_GCCOLLECT, 0);
    g_collected = 0;
    // The account holds what the state keeps and a little more.
    const vorn::test::MemoryTotal total(1u << 20);
    ASSERT_FALSE(Call("Grow")) << "the account is full";
    EXPECT_EQ(g_collected, 1) << "the first refusal of the frame collects";
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(Call("Grow"));
    EXPECT_EQ(g_collected, 1) << "later refusals in the same frame walk nothing";
    EXPECT_FALSE(LuaStateEnded(L)) << "a full account is no fault of the state";

    // Let go of, but not collected yet: the frame's collection is spent.
    ASSERT_TRUE(Call("Drop"));
    EXPECT_FALSE(Call("Grow"));
    EXPECT_EQ(g_collected, 1);
    // The next frame's first refusal collects what was let go of; the call after it runs.
    LuaStartFrame(600.0);
    EXPECT_FALSE(Call("Grow"));
    EXPECT_EQ(g_collected, 14) << "every litter of the calls before";
    EXPECT_TRUE(Call("Grow")) << "the values let go of make room";
}

// Where nobody starts frames (the game's start, tools) each call is a frame of
// its own: a state refused there collects at each refusal, so values it let
// go of make room for the next call, not never.
TEST_F(AccountRefusalCollectTest, OutsideFramesEachRefusedCallCollects)
{
    LuaEndFrames();
    ASSERT_TRUE(Call("Keep"));
    lua_gc(L, LUA_GCCOLLECT, 0);
    g_collected = 0;
    const vorn::test::MemoryTotal total(1u << 20);
    ASSERT_FALSE(Call("Grow"));
    EXPECT_FALSE(Call("Grow"));
    EXPECT_EQ(g_collected, 2) << "each refusal collects the litter before it";
    ASSERT_TRUE(Call("Drop"));
    EXPECT_FALSE(Call("Grow")) << "what was let go of is still held until the refusal's collection";
    EXPECT_TRUE(Call("Grow")) << "the values let go of make room";
}

} // namespace
} // namespace qe
