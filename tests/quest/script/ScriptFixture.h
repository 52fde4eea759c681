#pragma once

#include "engine/core/TextUtils.h"
#include "quest/script/CLuaScript.h"
#include "tests/support/ClassesUpToQuest.h"
#include "tests/support/SplitLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qe::test
{

using SplitLog = vorn::test::SplitLog;

// The outcome of a snippet: the results joined by "," through tostring, or
// "error: " and the message.
inline std::string RunLua(lua_State* L, const std::string& code)
{
    const int top = lua_gettop(L);
    std::string out;
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
        out = "error: " + std::string(lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "?");
    else
    {
        lua_getglobal(L, "tostring");
        for (int i = top + 1; i < lua_gettop(L); ++i)
        {
            lua_pushvalue(L, -1);
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            out += (out.empty() ? "" : ",") + std::string(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return out;
}

// A snippet and its results, or "error: " and a part of the error message.
struct LuaCase
{
    const char* code;
    const char* expected;
};

// Runs code and checks that the stack is as it was.
inline std::string RunLuaChecked(lua_State* L, const std::string& code)
{
    const int top = lua_gettop(L);
    std::string out = RunLua(L, code);
    EXPECT_EQ(lua_gettop(L), top) << code;
    return out;
}

// expected: the results, or an error substring after "error: ".
inline void ExpectLuaCase(lua_State* L, const std::string& code, const std::string& expected)
{
    const std::string out = RunLuaChecked(L, code);
    if (expected.rfind("error: ", 0) == 0)
    {
        EXPECT_EQ(out.rfind("error: ", 0), 0u) << code << " gave " << out;
        EXPECT_NE(out.find(expected.substr(7)), std::string::npos) << code << " gave " << out;
    }
    else
    {
        EXPECT_EQ(out, expected) << code;
    }
}

template <size_t N> void ExpectLuaCases(lua_State* L, const LuaCase (&cases)[N])
{
    for (const LuaCase& c : cases)
        ExpectLuaCase(L, c.code, c.expected);
}

// One initialised script state.
class ScriptTest : public testing::Test
{
protected:
    ScriptTest()
    {
        vorn::test::RegisterClassesUpToQuest();
        script.Init();
        L = script.GetState();
    }

    std::string Run(const std::string& code) { return RunLuaChecked(L, code); }
    void ExpectCase(const std::string& code, const std::string& expected) { ExpectLuaCase(L, code, expected); }
    template <size_t N> void ExpectCases(const LuaCase (&cases)[N]) { ExpectLuaCases(L, cases); }

    SplitLog log;
    CLuaScript script;
    lua_State* L = nullptr;
};

// Lua: S(v), a value as trace text (objects with a name by their name).
inline const char* const kLuaTraceValue = R"(
local function S(v)
    if type(v) == "userdata" then
        local ok, name = pcall(function() return v:GetName() end)
        if ok then return name end
    end
    return tostring(v)
end
)";

} // namespace qe::test
