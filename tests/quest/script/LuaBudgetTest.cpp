#include "quest/script/LuaBudget.h"
#include "quest/script/LuaScriptLog.h"

#include "quest/script/LuaBind.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/MemoryTotal.h"
#include "tests/support/StarvedThreads.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qe
{
namespace
{

class BudgetTest : public test::ScriptTest
{
protected:
    // The instruction and memory budgets alone: a frame long enough that a slow
    // build does not meet its time first.
    BudgetTest() { LuaStartFrame(600.0); }
    ~BudgetTest() override { LuaEndFrames(); }

    // Runs code as the chunk "room.lua" (defining the hooks), outside the budget.
    void Define(const std::string& code)
    {
        ASSERT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "room.lua"), 0) << lua_tostring(L, -1);
        ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    }

    // Calls the hook as the engine does; the log's lines of that call.
    std::vector<std::string> CallHook(const char* name)
    {
        log.screen.clear();
        const int top = lua_gettop(L);
        CallLuaFunction(L, name);
        EXPECT_EQ(lua_gettop(L), top) << name;
        return log.Lines();
    }

    // The state goes on: a later call of a well-behaved hook runs in full.
    void ExpectStillUsable()
    {
        Define("function Fine() fine = (fine or 0) + 1 end");
        const std::string before = Run("return fine");
        EXPECT_TRUE(CallHook("Fine").empty());
        EXPECT_EQ(Run("return fine"), before == "nil" ? "1" : std::to_string(std::stoi(before) + 1));
    }
};

// Each hostile line ends its hook with one logged error naming the script, the
// hook and the bound it met; the state goes on.
TEST_F(BudgetTest, HostileHooksEndInOneScriptError)
{
    const std::string budget = "budget of " + std::to_string(kScriptInstructionBudget) + " instructions";
    const struct
    {
        const char* body;
        std::string expected;
    } cases[] = {
        {"while true do end", budget},
        {"local n = 0 repeat n = n + 1 until n < 0", budget},
        {"while true do pcall(function() while true do end end) end", budget},
        {"while true do pcall(error, 'again') end", budget},
        {"while true do coroutine.resume(coroutine.create(function() while true do end end)) end", budget},
        {"coroutine.wrap(function() while true do end end)()", budget},
        {"xpcall(function() while true do end end, function() while true do end end)", budget},
        {"xpcall(error, function() while true do end end)", budget},
        {"while true do load(function() while true do end end) end", budget},
        {"local function f() return f() end f()", budget},
        {"string.find(string.rep('a', 1e5), string.rep('a*', 30) .. 'b')", budget + " a call (string.find)"},
        {"string.match(string.rep('a', 1e5), string.rep('(a-)', 20) .. 'b')", budget + " a call (string.match)"},
        {"for w in string.gmatch(string.rep('a', 1e5), '.-.-.-b') do end", budget + " a call (string.gmatch)"},
        {"string.gsub(string.rep('a', 1e5), '(%w+)=', '')", budget + " a call (string.gsub)"},
        {"string.find(string.rep('a', 2e5), string.rep('a?', 2e5))", "nests more than 200"},
        {"('a'):rep(2e5):find(('a?'):rep(2e5))", "nests more than 200"},
        {"string.rep('x', 2^40)", "string.rep: the result would be longer than"},
        {"string.rep('x', 1e7):rep(2)", "string.rep: the result would be longer than"},
        {"local t = {} for i = 1, 1000 do t[i] = 'x' end table.concat(t, string.rep('y', 1e5))",
         "table.concat: the result would be longer than"},
        {"unpack({}, 0, 2^31 - 1)", "too many results to unpack"},
        {"unpack({}, -2^31, 2^31 - 1)", "too many results to unpack"},
        {"table.insert({}, -2^31, 1)", "position out of bounds"},
        {"local t = {} for i = 1, 2e5 do t[i] = i end while true do table.sort(t) end", "table.sort"},
        {"local s = string.rep('x', 1e6) while true do local u = s:upper() end", budget},
        // The wide-string library walks its texts as the string library does.
        {"local s = string.rep('\xC3\xA9', 5e5) while true do local u = wstring.upper(s) end", budget},
        {"local s = string.rep('x', 1e6) while true do local u = wstring.reverse(s) end", budget},
        {"local a, b = string.rep('x', 1e6), string.rep('y', 1e6) while true do wstring.len(a) wstring.sub(b, 2, 3) end",
         budget},
    };
    for (const auto& c : cases)
    {
        Define(std::string("function OnUpdate() ") + c.body + " end");
        const std::vector<std::string> lines = CallHook("OnUpdate");
        ASSERT_EQ(lines.size(), 1u) << c.body << "\n" << (lines.empty() ? "" : lines[0]) << "\n" << (lines.size() > 1 ? lines[1] : "");
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << c.body << "\n" << lines[0];
        if (c.expected.find("budget of") != std::string::npos)
        {
            EXPECT_NE(lines[0].find("Script \"room.lua\" stopped in \"OnUpdate\""), std::string::npos)
                << lines[0];
        }
        ExpectStillUsable();
    }
}

// Every call from the engine has a budget of its own, and work near it passes.
TEST_F(BudgetTest, EachCallHasItsOwnBudget)
{
    Define("function Busy() local n = 0 for i = 1, 8e6 do n = n + 1 end count = (count or 0) + 1 end");
    EXPECT_TRUE(CallHook("Busy").empty());
    EXPECT_TRUE(CallHook("Busy").empty());
    EXPECT_EQ(Run("return count"), "2");
}

// Code outside the engine's calls (tests, tools) runs unbudgeted, as before.
TEST_F(BudgetTest, LibraryGuardsKeepOrdinaryResults)
{
    ExpectCases({
        {"return xpcall(function() return 1, 2 end, error)", "true,1,2"},
        {"return xpcall(function() error('x', 0) end, function(m) return 'handled ' .. m end)",
         "false,handled x"},
        {"return xpcall(function() error('x') end, function() error('again') end)", "false,error in error handling"},
        {"return xpcall(function() local t = {} while true do t[#t + 1] = t end end, error)", "false,not enough memory"},
        {"return pcall(error, 'plain', 0)", "false,plain"},
        {"return select('#', unpack({1, 2, 3}))", "3"},
        {"return unpack({1, 2, 3}, 2)", "2,3"},
        {"return unpack({1, 2, 3}, 3, 1)", ""},
        {"return string.rep('ab', 3), string.rep('', 1e15), string.rep('x', -1), ('x'):rep(0)", "ababab,,,"},
        // Long results are built by the guard: the library's bytes.
        {"local t = {} for i = 1, 5000 do t[i] = 'abc' end local s = ('abc'):rep(5000) "
         "return #s, s == table.concat(t), string.rep(s, 1) == s, s:sub(-4)", "15000,true,true,cabc"},
        {"local s = string.rep(7, 5000) local z = ('a\\0'):rep(3000) return #s, s:sub(1, 3), #z, z:byte(2), z:byte(5999)",
         "5000,777,6000,0,97"},
        {"return table.concat({1, 'b', 3}, '-'), table.concat({}, 'x'), table.concat({'a', 'b'}, ',', 2, 2)",
         "1-b-3,,b"},
        {"return table.concat({'a', {}})", "error: at index 2"},
        {"local t = {'a', 'c'} table.insert(t, 2, 'b') table.insert(t, 'd') return table.concat(t)", "abcd"},
        {"local t = {'a', 'b'} table.insert(t, 5, 'e') return t[5], #t >= 2", "e,true"},
        {"local t = {3, 1, 2} table.sort(t) return table.concat(t), table.remove(t, 1), #t", "123,1,2"},
        {"return string.find('key=value', '(%w+)=(%w+)')", "1,9,key,value"},
        {"return ('  trim me  '):match('^%s*(.-)%s*$')", "trim me"},
        {"return ('a.b'):find('.', 1, true), ('[x]'):find('[', 1, true)", "2,1,1"},
        // Long plain finds are searched by the guard: the library's places and starts.
        {"local s, p = ('a'):rep(3e4) .. 'b', ('a'):rep(300) .. 'b' local a, b = s:find(p, 1, true) "
         "return a, b, s:find(p)", "29701,30001,29701,30001"},
        {"local s, p = ('a'):rep(3e4) .. 'b', ('a'):rep(300) .. 'b' "
         "return s:find(p, -400, true), s:find(p, 29702, true), s:find(p, 0, true), s:find(p, 1e9, true)",
         "29701,nil,29701,nil"},
        {"local s = ('a'):rep(3e4) return s:find(('a'):rep(300) .. 'b', 1, true), s:find(s .. 'a', 1, true)",
         "nil,nil"},
        {"local s = ('12'):rep(5e4) return s:find(21), s:find(21, 1e5 - 3)", "2,99998,99999"},
        {"local s = ('12'):rep(5e4) .. 'x' return s:find(('12'):rep(200) .. 'x', -500), s:find(('12'):rep(200), 7)",
         "99601,7,406"},
        {"return string.gsub('a  b   c', '%s+', ' ')", "a b c,2"},
        {"return ('x1y22'):gsub('%d', {['1'] = 'one'})", "xoney22,3"},
        {"return ('f(a(b)c)'):match('%b()'), ('THE (quick) fox'):find('%f[%a]%a+%f[%A]')", "(a(b)c),1,3"},
        {"return ('abab'):match('(a)(b)%1%2')", "a,b"},
        {"return pcall(string.find, 'x', '[a')", "false,string.find: malformed pattern"},
        {"return pcall(string.find, 'x', '%')", "false,string.find: malformed pattern"},
        {"return wstring.rep('ab', 2), wstring.find('abc', 'b')", "abab,2,2"},
        {"local n = 0 for k, v in ('a=1, b=2'):gmatch('(%w+)=(%w+)') do n = n + v end return n", "3"},
        // Long strings are sorted through a compare that charges them: the order is the library's.
        {"local a, b = ('b'):rep(2000), ('a'):rep(2000) local t = {a, b, a .. 'c', 'z'} table.sort(t) "
         "return t[1] == b, t[2] == a, t[3] == a .. 'c', t[4]", "true,true,true,z"},
        {"return pcall(table.sort, {('x'):rep(2000), 1})", "false,attempt to compare number with string"},
        // Strings are ordered by their bytes, zeros and the high half included,
        // a string before any it begins; long ones (charged as they come) too.
        {"return 'a\\0b' > 'a', 'a\\0' < 'ab', '' < '\\0', 'a\\0b' < 'a\\0c', '\\255' > 'z', 'ab' <= 'ab', 'b' <= 'ab'",
         "true,true,true,true,true,true,false"},
        {"local z = ('\\0'):rep(2^17) return z < z .. '\\0', z .. 'a' > z .. '\\0b', z <= z, z < z, z .. 'b' <= z .. 'a'",
         "true,true,true,false,false"},
        {"return collectgarbage('count') > 0, collectgarbage('step', 0) ~= nil, collectgarbage()", "true,true,0"},
        {"return tonumber(' 12 '), tonumber('ff', 16), tonumber('x')", "12,255,nil"},
        {"return ('%5.1f|%s'):format(1.5, 'b'), ('AbC'):lower(), ('abc'):reverse()", "  1.5|b,abc,cba"},
        {"local d = string.dump(function() return 1 end) return d:sub(2, 4), #d > 20, pcall(string.dump, print)",
         "Lua,true,false,unable to dump given function"},
        {"return os.date('!%Y', 0), #os.date(('%%'):rep(200)), (loadstring(('x = 1 '):rep(100) .. 'return x'))()",
         "1970,200,1"},
    });
}

// The string guards give the library's own results: the same random finds,
// matches, substitutions (starts, plain flags, numbers, zero bytes, long
// pieces) and joins run in a guarded state and in a bare one, and agree.
TEST_F(BudgetTest, StringGuardsGiveTheLibrarysResults)
{
    static const char* const kChunk = R"(
        local seed = 12345
        local function rnd(n) seed = (seed * 1103515245 + 12345) % 2147483648 return seed % n + 1 end
        local bytes = {'a', 'a', 'b', 'b', '1', '\0', '%', '(', ')', '.', '[', ']', '^', '$', '-', '*', '+', '?', ' '}
        -- Well-formed pieces: a malformed pattern the guard refuses at once, where
        -- the library may never reach the fault.
        local bits = {'a', 'b', '%a', '%d', '.', '[ab]', '[^a]', '[a-c]', '[%a%d]', '%b()', '%f[%a]', '%z', '\0', '1',
                      '(a)', '(%a*)', '()', '*', '+', '-', '?', '^', '$', '%%', '%[', '%]', '[]]', '[a-]', ' ', ']'}
        local starts = {false, 1, 0, -1, -3, 2, 5, 1e9, -1e9, 1e300, -1e300, 0 / 0, 2 ^ 63, '2', 1.5, -0.5, 'x'}
        local out = {}
        local function put(...)
            local n = select('#', ...)
            local t = {}
            for i = 1, n do t[i] = type((select(i, ...))) == 'string' and ('%q'):format((select(i, ...)))
                                   or tostring((select(i, ...))) end
            -- An error's text is the guard's own: that it failed is what must agree.
            if n > 0 and t[1] == 'false' then t = {'false'} end
            out[#out + 1] = table.concat(t, ',')
        end
        for case = 1, 3000 do
            local s = {}
            for i = 1, rnd(12) - 1 do s[i] = bytes[rnd(#bytes)] end
            s = table.concat(s)
            local p = {}
            for i = 1, rnd(6) - 1 do p[i] = bits[rnd(#bits)] end
            p = table.concat(p)
            if case % 10 == 0 then
                -- Long plain pieces, searched by the guard itself.
                local unit = ({'a', 'ab', '1', 'a\0'})[rnd(4)]
                p = unit:rep(150 + rnd(200)) .. ({'', 'b', 'a', '\0'})[rnd(4)]
                s = unit:rep(rnd(900)) .. p:sub(1, rnd(#p)) .. unit:rep(rnd(400)) .. (rnd(2) == 1 and p or '')
            end
            local init = starts[rnd(#starts)]
            if init == false then init = nil end
            local plain = ({nil, true, false, 1})[rnd(4)]
            local subject = (case % 7 == 0) and tonumber(s) or s
            if case % 13 == 0 then subject = 1234512 p = ({21, 12, '2.', 5})[rnd(4)] end
            put(pcall(string.find, subject, p, init, plain))
            put(pcall(string.match, subject, p, init))
            put(pcall(string.gsub, subject, p, '<%0>', rnd(3) - 1))
            put(pcall(string.gsub, subject, p, function(a) return a and #tostring(a) % 2 == 0 and 'E' or nil end))
            put(pcall(string.gsub, subject, p, {a = 'A', [''] = 'Z'}))
            put(pcall(function() local r = {} for a, b in string.gmatch(subject, p) do r[#r + 1] = tostring(a) .. '/' .. tostring(b) if #r > 50 then break end end return table.concat(r, ';') end))
        end
        -- Joins past the size the guard is first asked at: numbers, empty
        -- values, long separators, ranges past the values, a table whose
        -- __index and __len a join must not use.
        for case = 1, 300 do
            local t = setmetatable({}, {__index = function() return 'I' end, __len = function() return 3 end})
            local n = rnd(200) - 1
            for i = 1, n do local k = rnd(4) t[i] = k == 1 and rnd(1000) + 0.25 or k == 2 and '' or ('x'):rep(rnd(300)) end
            local sep = ({nil, ',', ('s'):rep(rnd(2000)), 7})[rnd(4)]
            local first = ({nil, 0, -1, 3, n + 1, 2 ^ 31 - 1, -2 ^ 31})[rnd(7)]
            local last = ({nil, n, n - 1, n + 1, 0, 2 ^ 31 - 1})[rnd(6)]
            local ok, r = pcall(table.concat, t, sep, first, last)
            put(ok, ok and #r, ok and r:sub(1, 40) .. r:sub(-40))
        end
        return table.concat(out, '\n')
    )";
    auto run = [](lua_State* S) -> std::string
    {
        if (luaL_loadbuffer(S, kChunk, std::strlen(kChunk), "cases") != 0 || lua_pcall(S, 0, 1, 0) != 0)
            return std::string("error: ") + lua_tostring(S, -1);
        size_t length = 0;
        const char* const text = lua_tolstring(S, -1, &length);
        std::string result(text, length);
        lua_pop(S, 1);
        return result;
    };
    lua_State* const bare = luaL_newstate();
    luaL_openlibs(bare);
    const std::string expected = run(bare);
    lua_close(bare);
    const std::string guarded = run(L);
    if (guarded != expected)
    {
        size_t line = 0;
        size_t at = 0;
        while (at < guarded.size() && at < expected.size() && guarded[at] == expected[at])
            line += guarded[at++] == '\n' ? 1 : 0;
        const size_t from = expected.rfind('\n', at == 0 ? 0 : at - 1);
        const size_t begin = from == std::string::npos ? 0 : from + 1;
        ADD_FAILURE() << "results part at line " << line << ":\n library: "
                      << expected.substr(begin, expected.find('\n', begin) - begin) << "\n guarded: "
                      << guarded.substr(begin, guarded.find('\n', begin) - begin);
    }
}

// Honest work that makes many intermediate strings is charged what it costs:
// a text of 100 kB joined piece by piece, as a hook does each frame, runs whole.
TEST_F(BudgetTest, JoiningATextPieceByPieceRunsWhole)
{
    Define("function OnUpdate() local s = '' for i = 1, 2000 do s = s .. string.rep('x', 50) end joined = #s end");
    EXPECT_TRUE(CallHook("OnUpdate").empty());
    EXPECT_EQ(Run("return joined"), "100000");
}

// Patterns of a sane size over long subjects stay well inside the budget.
TEST_F(BudgetTest, OrdinaryPatternsOnLongTextsPass)
{
    Define(R"(
        function Parse()
            local parts = {}
            for i = 1, 2000 do parts[i] = 'key' .. i .. '=value' .. i end
            local text = table.concat(parts, ', ')
            local n = 0
            for k, v in text:gmatch('(%w+)=(%w+)') do n = n + 1 end
            local spaced = string.rep('word  ', 5000)
            local squeezed = spaced:gsub('%s+', ' ')
            local trimmed = ('   ' .. string.rep('x', 1e4) .. '   '):match('^%s*(.-)%s*$')
            local at = string.rep('a', 1e6):find('ab', 1, true)
            parsed = n .. ',' .. #squeezed .. ',' .. #trimmed .. ',' .. tostring(at)
        end
    )");
    EXPECT_TRUE(CallHook("Parse").empty());
    EXPECT_EQ(Run("return parsed"), "2000,25000,10000,nil");
}

// A hook that keeps 8 MB a call meets the state's memory budget: one line, and
// a state still full after a collection runs nothing more (each call would
// walk all it keeps only to fail again, a frame at a time). A state that
// let go of what failed goes on.
TEST_F(BudgetTest, MemoryGrowthEndsAtTheStatesBudget)
{
    Define("function OnUpdate() kept = kept or {} kept[#kept + 1] = string.rep('x', 8e6) .. #kept end\n"
           "function Release() kept = nil collectgarbage() end");
    int failed = -1;
    for (int call = 0; call < 20 && failed < 0; ++call)
    {
        const std::vector<std::string> lines = CallHook("OnUpdate");
        if (!lines.empty())
        {
            failed = call;
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("stopped in \"OnUpdate\": not enough memory: a script state holds at most 64 MB"),
                      std::string::npos)
                << lines[0];
            EXPECT_NE(lines[0].find("]:1); what it keeps fills the state, which runs no more"), std::string::npos)
                << lines[0];
        }
    }
    EXPECT_GE(failed, 4);
    EXPECT_LE(LuaMemoryInUse(L), kScriptMemoryBudget);
    EXPECT_TRUE(CallHook("OnUpdate").empty());
    // Refused too: what it keeps stays, and no hook runs on it again.
    EXPECT_TRUE(CallHook("Release").empty());
    EXPECT_GT(LuaMemoryInUse(L), kScriptMemoryBudget / 2);
    EXPECT_TRUE(LuaStateEnded(L));
}

TEST_F(BudgetTest, AStateThatLetsGoOfWhatFailedGoesOn)
{
    Define("function Grow() local t = {} for i = 1, 20 do t[i] = string.rep('x', 8e6) .. i end end\n"
           "function Small() return 1 end");
    const std::vector<std::string> lines = CallHook("Grow");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find("runs no more"), std::string::npos) << lines[0];
    EXPECT_FALSE(LuaStateEnded(L));
    EXPECT_EQ(CallHook("Grow").size(), 1u);
    ExpectStillUsable();
}

// States each under their own budget meet the game's one account together: the
// state that would pass it is refused with one line and goes on (it is not
// ended, though it holds much), runs once the other lets go, and gives all it
// held back when it closes.
TEST_F(BudgetTest, StatesTogetherMeetTheGamesMemoryAccount)
{
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    const vorn::test::MemoryTotal total(24u << 20);
    const std::string keep = "function Keep() kept = nil collectgarbage() kept = {}\n"
                             "for i = 1, 3 do kept[i] = string.rep('x', 4e6 + i) end collectgarbage() end\n"
                             "function Release() kept = nil collectgarbage() end";
    Define(keep);
    std::vector<std::string> lines = CallHook("Keep");
    EXPECT_TRUE(lines.empty()) << lines.front();

    lua_State* const other = LuaNewState();
    ASSERT_NE(other, nullptr);
    luaL_openlibs(other);
    ASSERT_EQ(luaL_loadbuffer(other, keep.data(), keep.size(), "other.lua"), 0);
    ASSERT_EQ(lua_pcall(other, 0, 0, 0), 0);
    log.screen.clear();
    CallLuaFunction(other, "Keep");
    lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("stopped in \"Keep\": not enough memory: the game's memory for data ("), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find("runs no more"), std::string::npos) << lines[0];
    EXPECT_FALSE(LuaStateEnded(other));
    EXPECT_LE(vorn::aMemoryAccount::GetUsed(), vorn::aMemoryAccount::GetTotal());

    EXPECT_TRUE(CallHook("Release").empty());
    log.screen.clear();
    CallLuaFunction(other, "Keep");
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    EXPECT_GT(LuaMemoryInUse(other), size_t{12000000});
    LuaCloseState(other);
    // What the fixture's state keeps in hand is a step or two.
    EXPECT_LT(vorn::aMemoryAccount::GetUsed(), before + (1u << 20));
    ExpectStillUsable();
}

// Each room's state compiles its script whole before it runs a line: scripts
// of large constants, kept by state after state, meet the account as they
// compile, with a line naming the file, and what the states hold stays within
// what the account counts. Their close gives all of it back.
TEST_F(BudgetTest, CompiledChunksMeetTheGamesMemoryAccount)
{
    const uint64_t before = vorn::aMemoryAccount::GetUsed();
    const std::string text = "kept = '" + std::string(size_t{4} << 20, 'k') + "'\n";
    std::vector<lua_State*> rooms;
    {
        const vorn::test::MemoryTotal total(24u << 20);
        int compiled = 0;
        size_t refusals = 0;
        for (int i = 0; i < 6; ++i)
        {
            lua_State* const room = LuaNewState();
            ASSERT_NE(room, nullptr);
            rooms.push_back(room);
            log.screen.clear();
            const std::string name = "Room" + std::to_string(i) + ".lua";
            LuaNoteChunkPath(room, name, "Rooms/" + name);
            // The compiled chunk stays on the state's stack, as a room keeps its functions.
            compiled += CLuaScript::CompileChunk(room, reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                                 vorn::StringToWString(name));
            for (const std::string& line : log.Lines())
                refusals += line.find("not enough memory: the game's memory for data (") != std::string::npos &&
                            line.find("\"Rooms/" + name + "\", not run") != std::string::npos;
        }
        size_t held = 0;
        for (lua_State* const room : rooms)
            held += LuaMemoryInUse(room);
        EXPECT_GE(compiled, 1);
        EXPECT_LT(compiled, 6);
        EXPECT_EQ(refusals, 6u - compiled);
        EXPECT_LE(held, vorn::aMemoryAccount::GetUsed() - before);
        EXPECT_LE(vorn::aMemoryAccount::GetUsed(), vorn::aMemoryAccount::GetTotal());
    }
    for (lua_State* const room : rooms)
        LuaCloseState(room);
    EXPECT_EQ(vorn::aMemoryAccount::GetUsed(), before);
}

// This thread's processor time (other threads of the test may be busy too).
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Engine calls of a script: one that keeps the processor busy, one that waits.
int BusyEngineCall(lua_State* S)
{
    const double seconds = luaL_checknumber(S, 1);
    return LuaGuard(S,
                    [seconds]()
                    {
                        const double until = ThreadSeconds() + seconds;
                        while (ThreadSeconds() < until)
                        {
                        }
                        return 0;
                    });
}

int WaitingEngineCall(lua_State* S)
{
    const double seconds = luaL_checknumber(S, 1);
    return LuaGuard(S,
                    [seconds]()
                    {
                        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
                        return 0;
                    });
}

// Engine work charged before it runs that then runs slower than charged, as
// memory shared with busy processes makes it: charged its first argument,
// it keeps the processor busy that many times the second.
int SlowChargedCall(lua_State* S)
{
    const double seconds = luaL_checknumber(S, 1);
    const double slowness = luaL_checknumber(S, 2);
    LuaChargeSeconds(S, seconds, "a slow call", LuaWork::Engine);
    const double until = ThreadSeconds() + seconds * slowness;
    while (ThreadSeconds() < until)
    {
    }
    return 0;
}

// Frames of a small account, so that a stop costs little.
class FrameBudgetTest : public BudgetTest
{
protected:
    static constexpr double kFrame = 0.2;

    FrameBudgetTest()
    {
        lua_register(L, "BusyEngineCall", &BusyEngineCall);
        lua_register(L, "WaitingEngineCall", &WaitingEngineCall);
        lua_register(L, "SlowChargedCall", &SlowChargedCall);
        LuaStartFrame(kFrame);
    }

    // The processor time a hook's call took, and its lines.
    std::vector<std::string> CallTimed(const char* name, double& seconds)
    {
        const double start = ThreadSeconds();
        std::vector<std::string> lines = CallHook(name);
        seconds = ThreadSeconds() - start;
        return lines;
    }

    struct LongWork
    {
        const char* setUp;
        const char* body;
        const char* named; // the call the stop line names; null: any
    };

    // Each row's body, in a hook of its own (one stopped frame after frame is
    // called no more), is stopped once and ends within the frame and its eighth.
    void ExpectEachStoppedWithinTheFrame(const std::vector<LongWork>& cases, const char* prefix)
    {
        int row = 0;
        for (const LongWork& c : cases)
        {
            const std::string hook = prefix + std::to_string(++row);
            Define(c.setUp);
            // The count hook as a new state has it: a row before may have left it
            // running after each instruction.
            lua_sethook(L, lua_gethook(L), LUA_MASKCOUNT, kScriptHookStep);
            LuaStartFrame(kFrame);
            Define("function " + hook + "() " + c.body + " end");
            double seconds = 0.0;
            const std::vector<std::string> lines = CallTimed(hook.c_str(), seconds);
            EXPECT_EQ(lines.size(), 1u) << c.body << " ran " << seconds << " s";
            if (lines.size() != 1u)
            {
                Define("s, t, p = nil, nil, nil collectgarbage()");
                continue;
            }
            EXPECT_NE(lines[0].find("stopped in \"" + hook + "\""), std::string::npos) << lines[0];
            if (c.named != nullptr)
            {
                EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
            }
            EXPECT_LT(seconds, kFrame * (1 + kScriptFramePartAfterSpent))
                << c.body << " ran " << seconds << " s\n" << lines[0];
            Define("s, t, p = nil, nil, nil collectgarbage()");
        }
    }
};

// Every kind of work a hook sets off counts in the frame's account: engine
// calls, one instruction of long work in C, a library walk charged as one.
TEST_F(FrameBudgetTest, EachKindOfWorkMeetsTheFrame)
{
    const char* const bodies[] = {
        "while true do BusyEngineCall(0.01) end",
        "local a, b = string.rep('x', 4e6), string.rep('x', 4e6) .. 'y' while true do local c = a < b end",
        "local t = {} for i = 1, 2e5 do t[i] = i end while true do table.maxn(t) end",
    };
    for (const char* body : bodies)
    {
        LuaStartFrame(kFrame);
        Define(std::string("function OnUpdate() ") + body + " end");
        double seconds = 0.0;
        const std::vector<std::string> lines = CallTimed("OnUpdate", seconds);
        ASSERT_EQ(lines.size(), 1u) << body;
        // The frame's time, or first the instructions a library walk or an
        // order of long strings is charged as.
        EXPECT_TRUE(lines[0].find("budget of 0.2 seconds a frame") != std::string::npos ||
                    lines[0].find("instructions a call (table.maxn)") != std::string::npos ||
                    lines[0].find("instructions a call (ordering strings)") != std::string::npos)
            << lines[0];
        // A generous margin over the frame: unbounded, each ran for many seconds.
        EXPECT_LT(seconds, 5 * kFrame) << body;
    }
    // A frame spent past its last part runs nothing more: the next one does.
    LuaStartFrame(kFrame);
    ExpectStillUsable();
}

// Work that one library call does in C is bounded before it runs, or at each of
// its steps: the hook that sets it off ends within the frame and its eighth.
TEST_F(FrameBudgetTest, LongWorkInOneCallEndsWithinTheFrame)
{
    ExpectEachStoppedWithinTheFrame({
        // One long string in every slot: each compare walks it all.
        {"s = string.rep('x', 2^20) t = {} for i = 1, 3000 do t[i] = s end", "table.sort(t)", "table.sort"},
        {"s = string.rep('x', 2^20) t = {} for i = 1, 3000 do t[i] = s end",
         "while true do table.sort(t, function(a, b) return a < b end) end", nullptr},
        // Full collections of a large state, one after another.
        {"t = {} for i = 1, 4e5 do t[i] = {i} end", "while true do collectgarbage() end", "collectgarbage"},
        {"t = {} for i = 1, 4e5 do t[i] = {i} end", "while true do collectgarbage('step', 1e6) end",
         "collectgarbage"},
        {"s = string.rep('x', 4e6)", "while true do local u = s:upper() end", nullptr},
        // Calls whose work grows with a table, a chunk or a format, each far
        // below the frame but many of them between two runs of the count hook.
        {"t = {} for i = 1, 1e6 do t[i] = i end", "while true do table.maxn(t) end", "table.maxn"},
        {"t = {} for i = 1, 1e6 do t[i] = i end for i = 1, 1e6 do t[i] = nil end",
         "while true do next(t) end", nullptr},
        // The largest empty front the memory account allows, walked by next
        // itself, by the iterator pairs hands out, and in the hash part.
        {"t = {} for i = 1, 2^21 do t[i] = i end for i = 1, 2^21 do t[i] = nil end",
         "local n, u = next, t while true do n(u) end", nullptr},
        {"t = {} for i = 1, 2^21 do t[i] = i end for i = 1, 2^21 - 1 do t[i] = nil end",
         "while true do for k in pairs(t) do end end", nullptr},
        {"t = {} for i = 1, 2^19 do t[i + 0.5] = i end for i = 1, 2^19 do t[i + 0.5] = nil end",
         "while true do next(t) end", nullptr},
        {"s = '--' .. string.rep('x', 8e6)", "while true do loadstring(s) end", nullptr},
        {"s = '--' .. string.rep('x', 8e6)",
         "while true do local n = 0 load(function() n = n + 1 return n < 50 and s or nil end) end", nullptr},
        {"s = string.rep('%c', 2e5)", "while true do os.date(s) end", nullptr},
        {"f = loadstring('return x' .. string.rep('+x', 5e5))", "while true do string.dump(f) end", nullptr},
        {"s = 'return {' .. string.rep('1,', 2e6) .. '}'", "while true do loadstring(s) end", nullptr},
        // Pieces of 20 kB: each is charged as it comes, so the frame ends at most
        // one piece's work past its bound (a build slower than the game's included).
        {"s = string.rep('1,', 1e4)",
         "while true do local n = 0 load(function() n = n + 1 "
         "return n == 1 and 'return {' or n < 400 and s or n == 400 and '}' or nil end) end", nullptr},
        // One instruction of long work in C, a thousand between two runs of the
        // count hook: the order of two strings of zero bytes (walked a zero at a
        // time), and a join whose result is already held (no fresh block is made
        // to be charged; its bytes are copied and hashed all the same).
        {"s = string.rep('\\0', 2^21)", "while true do local c = s < s end", nullptr},
        {"s = string.rep('\\0', 2^21)", "while true do local c = s <= s end", nullptr},
        {"s = string.rep('y', 2^22) t = s .. 'z'", "while true do local c = s .. 'z' end", nullptr},
        // A length whose doubling search from the array's end meets a key at
        // every step walks the table from 1.
        {"t = {} for i = 1, 2^21 do t[i] = i end for i = 1, 20 do t['k' .. i] = i end "
         "local j = 2^21 + 1 while j < 2^31 do t[j] = 1 j = j * 2 end",
         "while true do local n = #t end", nullptr},
        {"t = {} for i = 1, 2^21 do t[i] = i end for i = 1, 20 do t['k' .. i] = i end "
         "local j = 2^21 + 1 while j < 2^31 do t[j] = 1 j = j * 2 end",
         "while true do table.getn(t) end", nullptr},
    }, "OnRow");
}

// A chunk's jumps are kept in lists the compiler joins as it goes: a join that
// walked the whole list made a chain of "or"s, "and"s, "break"s out of one loop
// or "elseif"s compile in time that grows with the square of its length,
// charged by its bytes alone (a 300 kB chain of "or"s took 7.7 s in one
// loadstring in the game). Each chain now compiles in about its bytes' time.
TEST_F(FrameBudgetTest, ChainsOfJumpsAreChargedAsTheyCompile)
{
    ExpectEachStoppedWithinTheFrame({
        {"s = 'local a return a' .. string.rep(' or a', 3e4)", "while true do loadstring(s) end", nullptr},
        {"s = 'local a return a' .. string.rep(' and a', 3e4)", "while true do loadstring(s) end", nullptr},
        {"s = 'local a while a do ' .. string.rep('if a then break end ', 3e4) .. 'end'",
         "while true do loadstring(s) end", nullptr},
        {"s = 'local a if a then ' .. string.rep('elseif a then ', 3e4) .. 'end'",
         "while true do loadstring(s) end", nullptr},
    }, "OnChain");
}

// What a compile tells its work hook stays within a few steps a byte for a
// long chain of jumps (the longest one function holds): joining a jump to a
// list no longer walks the list, which made it grow with the chain's square.
TEST(CompileWorkTest, AChainOfJumpsIsToldWorkInItsBytes)
{
    static size_t told = 0;
    const auto tell = [](lua_State*, size_t amount, size_t) -> int
    {
        told += amount;
        return 0;
    };
    const struct
    {
        const char* head;
        const char* link;
        const char* tail;
    } chains[] = {
        {"local a return a", " or a", ""},
        {"local a return a", " and a", ""},
        {"local a while a do ", "if a then break end ", "end"},
        {"local a if a then ", "elseif a then ", "end"},
        {"local a return (a", " or a) and (a", ")"},
    };
    for (const auto& chain : chains)
    {
        std::string source = chain.head;
        for (int i = 0; i < 30000; ++i)
            source += chain.link;
        source += chain.tail;
        lua_State* const S = luaL_newstate();
        lua_setworkhook(S, LUA_WORKPARSE, +tell);
        told = 0;
        EXPECT_EQ(luaL_loadbuffer(S, source.data(), source.size(), "chain"), 0) << lua_tostring(S, -1);
        EXPECT_GT(told, 0u) << chain.link;
        EXPECT_LT(told, 2 * source.size()) << chain.link;
        lua_close(S);
    }
}

// A compile of plain tokens (no locals looked up, no jumps) tells its work hook
// as it goes, so the frame is checked inside it: the hook was told nothing in
// a whole compile of megabytes, and the last compile of a frame ran past it.
// An error the hook raises at its third telling ends the compile there.
TEST(CompileWorkTest, ALongCompileIsCheckedAsItRuns)
{
    static int told = 0;
    const auto tell = [](lua_State* S, size_t, size_t) -> int
    {
        if (++told == 3)
            return luaL_error(S, "checked");
        return 0;
    };
    const struct
    {
        const char* head;
        const char* link;
        const char* tail;
    } chunks[] = {
        {"return {", "1, ", "}"},
        {"", "x = 1 ", ""},
    };
    for (const auto& chunk : chunks)
    {
        std::string source = chunk.head;
        for (int i = 0; i < 100000; ++i)
            source += chunk.link;
        source += chunk.tail;
        lua_State* const S = luaL_newstate();
        lua_setworkhook(S, LUA_WORKPARSE, +tell);
        told = 0;
        EXPECT_NE(luaL_loadbuffer(S, source.data(), source.size(), "plain"), 0) << chunk.link;
        EXPECT_EQ(told, 3) << chunk.link;
        EXPECT_NE(std::string(lua_tostring(S, -1)).find("checked"), std::string::npos) << lua_tostring(S, -1);
        lua_close(S);
    }
}

// Work in C is charged at rates measured on a quiet machine. Where it runs
// several times slower (memory shared with busy processes), the last charge
// a frame admitted ran far past it: each row's frame ended 40 ms past its
// bound and more. What charged work took is measured as it ends, and later
// charges are asked of the frame at that rate.
TEST_F(FrameBudgetTest, WorkSlowerThanChargedEndsWithinTheFrame)
{
    ExpectEachStoppedWithinTheFrame({
        {"", "while true do SlowChargedCall(0.02, 4) end", "a slow call"},
        {"", "while true do SlowChargedCall(0.01, 6) end", "a slow call"},
        {"", "while true do SlowChargedCall(0.005, 12) end", "a slow call"},
    }, "OnSlow");
    // The next frames learn again: honest work charged as it runs is paid in full.
    for (int frame = 0; frame < 8; ++frame)
        LuaStartFrame(kFrame);
    Define("function OnHonest() for i = 1, 8 do SlowChargedCall(0.02, 1) end end");
    double seconds = 0.0;
    EXPECT_TRUE(CallTimed("OnHonest", seconds).empty()) << seconds;
}

// One call of next over a large empty front walks it all in C (about 1.5 ms
// here, many times that on a machine whose memory is shared with busy
// processes): checked only as the call ended, a walk in a frame shorter than
// it ran to its end unstopped. The walk now reads the frame's clock as it
// goes and is stopped inside; the frame's rows above bound its time.
TEST_F(FrameBudgetTest, OneLongWalkOfNextMeetsTheFrameAsItRuns)
{
    Define("t = {} for i = 1, 2^21 do t[i] = i end for i = 1, 2^21 do t[i] = nil end "
           "function OnWalk() return next(t) end");
    lua_sethook(L, lua_gethook(L), LUA_MASKCOUNT, kScriptHookStep);
    constexpr double frame = 0.0005;
    LuaStartFrame(frame);
    double seconds = 0.0;
    const std::vector<std::string> lines = CallTimed("OnWalk", seconds);
    ASSERT_EQ(lines.size(), 1u) << seconds;
    EXPECT_NE(lines[0].find("budget of 0.0005 seconds a frame (next)"), std::string::npos) << lines[0];
    Define("t = nil collectgarbage()");
}

// Pieces and patterns that match all but their last byte at each place: a
// plain find compared the whole piece at each place (7.8 s of one frame in the
// game for a 0.5 MB piece), and a long pattern was read before anything was
// charged (47 s and 2.2 GB for an 8 MB pattern). Each call now costs what it
// is charged, so a loop of them is stopped within the frame; a set's text is
// walked at each test of the set, and a long one is charged so.
TEST_F(FrameBudgetTest, LongPiecesAndPatternsAreChargedBeforeTheirWork)
{
    ExpectEachStoppedWithinTheFrame({
        {"s = string.rep('a', 4e5) p = string.rep('a', 2e5) .. 'b'", "while true do string.find(s, p, 1, true) end",
         "string.find"},
        {"s = string.rep('a', 4e5) p = string.rep('a', 2e5) .. 'b'", "while true do string.find(s, p) end",
         "string.find"},
        {"s = string.rep('a', 10) p = string.rep('a', 1e6) .. 'b'", "while true do string.match(s, p) end",
         "string.match"},
        {"s = string.rep('a', 10) p = string.rep('a', 1e6) .. 'b'", "while true do string.gsub(s, p, '') end",
         "string.gsub"},
        {"s = string.rep('a', 10) p = string.rep('a*', 3e5)", "while true do pcall(string.match, s, p) end", nullptr},
        {"s = string.rep('a', 2e4) p = '[' .. string.rep('b', 2e4) .. ']'", "while true do string.find(s, p) end",
         "string.find"},
        {"s = string.rep('a', 2e4) p = '%f[' .. string.rep('b', 2e4) .. ']'", "while true do string.find(s, p) end",
         "string.find"},
        // Many distinct quantified sets over a long subject: working out what the
        // match may cost walks the subject once for each set.
        {"s = string.rep('\\250', 4e6) local t = {} for i = 2, 200 do t[#t + 1] = '[\\1-' .. string.char(i) .. "
         "']*' end p = table.concat(t) .. 'b'",
         "while true do string.match(s, p) end", "string.match"},
        // A replacement of escapes that add nothing is walked whole at each match.
        {"s = string.rep('a', 2e4) p = string.rep('%0', 5e5)", "while true do string.gsub(s, '', p) end",
         "string.gsub"},
    }, "OnPiece");
}

// A large block is fresh pages, each first touched as it is filled (about
// 10 ns a byte): whatever makes it (the machine's concatenation, a library
// function's buffer, a table's array) is charged so before it is made, and a
// frame that cannot pay meets the budget's stop, told as that also where a
// pcall hands the refusal on. Charged at the ordinary rate, each ran whole
// past a frame too short for it. The block is not made; the state goes on.
TEST_F(FrameBudgetTest, ALargeBlockIsChargedItsFreshPagesBeforeItIsMade)
{
    // Below the 42 ms the smallest block (4 MiB) is charged, with room to spare
    // for a build whose own work before it is fast.
    constexpr double frame = 0.03;
    const char* const bodies[] = {
        "u = s .. s",
        "u = s:reverse()",
        "local ok, e = pcall(function() return s .. s end) u = e",
        "local ok, e = xpcall(function() return s:reverse() end, function(e) return e end) u = e",
        "u = {} for i = 1, 2^19 do u[i] = i end",
    };
    int row = 0;
    for (const char* body : bodies)
    {
        // A hook of its own each: one stopped frame after frame is called no more.
        const std::string hook = "OnBlock" + std::to_string(++row);
        Define("s = string.rep('x', 2^22) u = nil collectgarbage()");
        lua_sethook(L, lua_gethook(L), LUA_MASKCOUNT, kScriptHookStep);
        Define("function " + hook + "() " + body + " end");
        LuaStartFrame(frame);
        const std::vector<std::string> lines = CallHook(hook.c_str());
        ASSERT_EQ(lines.size(), 1u) << body;
        EXPECT_NE(lines[0].find("stopped in \"" + hook + "\""), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("budget of 0.03 seconds a frame"), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("not enough memory"), std::string::npos) << lines[0];
        EXPECT_EQ(Run("return type(u) == 'string' and #u or 0"), "0") << body;
        LuaStartFrame(kFrame);
        ExpectStillUsable();
    }
    // A result whose price the frame can pay, with wide margin on a loaded
    // machine, is made: string.rep's blocks are asked of the frame's clock, not
    // added to what string.rep charged for them.
    Define("function OnRep() u = string.rep('x', 2^22) end");
    LuaStartFrame(kFrame);
    EXPECT_TRUE(CallHook("OnRep").empty());
    EXPECT_EQ(Run("return #u"), std::to_string(1 << 22));
}

// The calls of one frame share its account, in every state; the next frame
// starts anew. Waiting in an engine call (a slow disk, a busy machine) is not
// the script's work.
TEST_F(FrameBudgetTest, TheFrameIsSharedAndWaitingIsFree)
{
    CLuaScript other;
    other.Init();
    lua_State* const O = other.GetState();
    lua_register(O, "BusyEngineCall", &BusyEngineCall);
    ASSERT_EQ(luaL_dostring(O, "function OnUpdate() BusyEngineCall(0.12) done = true end"), 0);
    Define("function OnUpdate() BusyEngineCall(0.12) done = true end\n"
           "function Wait() WaitingEngineCall(0.4) waited = true end");
    // The compile above, slow on a loaded machine, is not the shared frame's.
    LuaStartFrame(kFrame);
    EXPECT_TRUE(CallHook("OnUpdate").empty());
    log.screen.clear();
    CallLuaFunction(O, "OnUpdate");
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("seconds a frame"), std::string::npos) << lines[0];
    LuaStartFrame(kFrame);
    EXPECT_TRUE(CallHook("OnUpdate").empty());
    LuaStartFrame(kFrame);
    EXPECT_TRUE(CallHook("Wait").empty());
    EXPECT_EQ(Run("return waited"), "true");
}

// An engine call's check as it returns reads the thread's time once the clock
// shows a tick's worth and more since the last read, whether or not the tick
// moved: where the ticking thread waits for its core, a loop of engine calls
// (only a few instructions each, so the count hook is hundreds of calls away)
// ran on for seconds past the frame.
TEST_F(FrameBudgetTest, EngineCallsMeetTheFrameWhileTheTickWaits)
{
    Define("function OnStarved() while true do BusyEngineCall(0.01) end end");
    double seconds = 0.0;
    std::vector<std::string> lines;
    {
        const vorn::test::StarvedThreads starved;
        ASSERT_GE(starved.Count(), 1u);
        LuaStartFrame(kFrame);
        lines = CallTimed("OnStarved", seconds);
    }
    ASSERT_EQ(lines.size(), 1u) << seconds;
    EXPECT_NE(lines[0].find("budget of 0.2 seconds a frame"), std::string::npos) << lines[0];
    EXPECT_LT(seconds, kFrame * (1 + kScriptFramePartAfterSpent)) << lines[0];
}

int HookStep(lua_State* S)
{
    lua_pushinteger(S, lua_gethookcount(S));
    return 1;
}

// A step of the count hook that waited (for its core on a loaded machine, or
// in an engine call) is not taken for one that worked long in C: the hook goes
// on at its step. Each round's steps each hold less work than a slow step's,
// the last of them a wait; the work of the steps before it was counted as the
// last one's own.
TEST_F(FrameBudgetTest, AStepThatWaitedIsNotTakenForLongWorkInC)
{
    lua_register(L, "HookStep", &HookStep);
    Define("function Waits() local slow = 0 for i = 1, 20 do "
           "BusyEngineCall(0.0009) for j = 1, 1500 do end BusyEngineCall(0.0009) for j = 1, 1500 do end "
           "BusyEngineCall(0.0009) WaitingEngineCall(0.005) for j = 1, 1500 do end "
           "if HookStep() == 1 then slow = slow + 1 end end waitsSlow = slow end");
    // The first call's own first work (the state's collector) may be slow.
    EXPECT_TRUE(CallHook("Waits").empty());
    EXPECT_TRUE(CallHook("Waits").empty());
    EXPECT_EQ(Run("return waitsSlow"), "0");
}

// Past the frame's account the later calls share one small part of it: however
// many hooks a frame calls, it ends soon after its account.
TEST_F(FrameBudgetTest, ManyCallsPastTheFrameShareOnePart)
{
    constexpr double frame = 0.05;
    constexpr int hooks = 40;
    std::string code;
    for (int i = 0; i < hooks; ++i)
        code += "function Busy" + std::to_string(i) + "() while true do end end\n";
    Define(code);
    for (int round = 0; round < kScriptStopsToRetire + 1; ++round)
    {
        LuaStartFrame(frame);
        const double start = ThreadSeconds();
        for (int i = 0; i < hooks; ++i)
            CallHook(("Busy" + std::to_string(i)).c_str());
        const double seconds = ThreadSeconds() - start;
        // Unbounded, each call past the account got its own part: 40 x 1/8 of it.
        EXPECT_LT(seconds, 2.5 * frame) << "round " << round;
    }
    LuaStartFrame(kFrame);
    ExpectStillUsable();
}

// The line of a stopped hook is kept past the scripts' rate and the log's: in a
// flood of script lines it still stands, and plain lines do not. The rate
// refills with the wall clock, which a loaded machine stretches: each hook
// floods right up to the line it checks, and plain lines are counted against
// what the rate may have refilled in the hook's own wall time.
TEST_F(FrameBudgetTest, AStopLineIsKeptInAFloodOfScriptLines)
{
    const std::string flood = "for i = 1, 2 * " + std::to_string(kScriptLineBurst) + " do LogError('flood') end ";
    Define("function Fail() " + flood + "for i = 1, 50 do LogError('plain') end end\n"
           "function Stuck() " + flood + "while true do LogError('flood') end end");
    const auto count = [](const std::vector<std::string>& lines, const char* text)
    {
        return std::count_if(lines.begin(), lines.end(),
                             [text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    ResetScriptLog();
    auto start = std::chrono::steady_clock::now();
    std::vector<std::string> lines = CallHook("Fail");
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(count(lines, "plain"), 1 + static_cast<long>(wall * kScriptLinesPerSecond))
        << "the flood did not use the rate up in " << wall << " s";

    log.kept.clear();
    // Too short a frame for the hook's instructions to meet their own budget first.
    LuaStartFrame(0.05);
    start = std::chrono::steady_clock::now();
    lines = CallHook("Stuck");
    wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("seconds a frame"), std::string::npos) << lines.back();
    EXPECT_EQ(count(lines, "seconds a frame"), 1);
    EXPECT_LE(count(lines, "flood"), kScriptLineBurst + 1 + static_cast<long>(wall * kScriptLinesPerSecond));
    EXPECT_EQ(log.kept.size(), 1u);
    ResetScriptLog();
}

// A state whose own work spent the frame (a restore's OnSerialize) runs nothing
// more in it: the frame's last part is the other states', whose hooks run whole.
TEST_F(FrameBudgetTest, AStateThatSpentTheFrameLeavesItsLastPartToTheOthers)
{
    CLuaScript other;
    other.Init();
    lua_State* const O = other.GetState();
    lua_register(O, "BusyEngineCall", &BusyEngineCall);
    // Well within the eighth: the hook before may run past the bound by one busy call.
    ASSERT_EQ(luaL_dostring(O, "function OnEntry() BusyEngineCall(0.008) entered = true end"), 0);
    Define("function OnSerialize() while true do BusyEngineCall(0.005) end end\n"
           "function OnGameRestored() restored = true while true do BusyEngineCall(0.005) end end");
    constexpr double frame = 0.2;
    LuaStartFrame(frame);
    const double start = ThreadSeconds();
    EXPECT_EQ(CallHook("OnSerialize").size(), 1u);
    log.screen.clear();
    CallLuaFunction(L, "OnGameRestored");
    CallLuaFunction(O, "OnEntry");
    EXPECT_LT(ThreadSeconds() - start, frame * (1 + kScriptFramePartAfterSpent) + 0.05);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(Run("return restored"), "nil");
    ASSERT_EQ(luaL_dostring(O, "return tostring(entered)"), 0);
    EXPECT_STREQ(lua_tostring(O, -1), "true");
    lua_pop(O, 1);
    // The next frame is its own again.
    LuaStartFrame(kFrame);
    Run("function OnGameRestored() restored = true end");
    EXPECT_TRUE(CallHook("OnGameRestored").empty());
    EXPECT_EQ(Run("return restored"), "true");

    // One call in C that runs past the bound by more than the part (as any
    // call may on a loaded machine, where the check comes late) takes only the
    // frame: the others' part is still theirs.
    ASSERT_EQ(luaL_dostring(O, "entered = false"), 0);
    Define("function OnSerialize() BusyEngineCall(" + std::to_string(frame * 1.5) + ") end");
    LuaStartFrame(frame);
    CallHook("OnSerialize");
    CallLuaFunction(O, "OnEntry");
    ASSERT_EQ(luaL_dostring(O, "return tostring(entered)"), 0);
    EXPECT_STREQ(lua_tostring(O, -1), "true");
    lua_pop(O, 1);
}

// A hook of one state that fires a hook of another (a store's event, a dialog's,
// a chapter's start from the game's own script) is charged for what it makes
// the other do, and the other for its own work alone: the game's honest
// handlers, called by a hostile chapter's loop until the frame is spent, are
// never called no more, nor is an honest caller whose callee spends the frame.
int TellOther(lua_State* S)
{
    auto* const other = static_cast<lua_State*>(lua_touserdata(S, lua_upvalueindex(1)));
    const std::string name = luaL_checkstring(S, 1);
    // A binding as the engine's are: the frame is asked as it returns.
    return LuaGuard(S,
                    [other, &name]()
                    {
                        const int top = lua_gettop(other);
                        if (LuaGetGlobalFunction(other, name.c_str()))
                            LuaProtectedCall(other, 0, 0);
                        lua_settop(other, top);
                        return 0;
                    });
}

TEST_F(FrameBudgetTest, AHookIsChargedForItsOwnWorkAloneAcrossStates)
{
    CLuaScript game;
    game.Init();
    lua_State* const G = game.GetState();
    lua_register(G, "BusyEngineCall", &BusyEngineCall);
    lua_pushlightuserdata(G, L);
    lua_pushcclosure(G, &TellOther, 1);
    lua_setglobal(G, "Tell");
    lua_pushlightuserdata(L, G);
    lua_pushcclosure(L, &TellOther, 1);
    lua_setglobal(L, "Tell");
    ASSERT_EQ(luaL_dostring(G, "told = 0\n"
                               "for i = 1, 4 do _G['OnGlobalStoreEvent_k' .. i] = function() BusyEngineCall(0.002) told = told + 1 end end\n"
                               "function OnClickPlay() Tell('OnStart') played = (played or 0) + 1 end"),
              0);
    const auto told = [G](const char* what)
    {
        EXPECT_EQ(luaL_dostring(G, (std::string("return ") + what).c_str()), 0);
        const int value = static_cast<int>(lua_tonumber(G, -1));
        lua_pop(G, 1);
        return value;
    };
    // The chapter's loop fires the game's handler of a fresh key each frame.
    Define("function OnUpdate() while true do Tell(key) end end\n"
           "function OnStart() while true do BusyEngineCall(0.005) end end");
    for (const char* key : {"k1", "k2", "k3"})
    {
        LuaStartFrame(0.05);
        Run(std::string("key = 'OnGlobalStoreEvent_") + key + "'");
        CallHook("OnUpdate");
    }
    // The chapter's own start spends the frame each time the player clicks.
    for (int i = 0; i < 3; ++i)
    {
        LuaStartFrame(0.05);
        log.screen.clear();
        CallLuaFunction(G, "OnClickPlay");
    }
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines()[0].find("\"OnStart\""), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find("called no more"), std::string::npos) << log.Lines()[0];
    LuaStartFrame(kFrame);
    Run("key = 'OnGlobalStoreEvent_k4'");
    const int before = told("told");
    CallLuaFunction(G, "OnGlobalStoreEvent_k4");
    CallLuaFunction(G, "OnGlobalStoreEvent_k1");
    EXPECT_EQ(told("told"), before + 2) << "the game's handlers go on";
    CallLuaFunction(G, "OnClickPlay");
    EXPECT_EQ(told("played"), 1) << "the game's button goes on";
    // The chapter's hook that spent the frames is the one called no more.
    EXPECT_TRUE(CallHook("OnUpdate").empty());
    EXPECT_EQ(told("told"), before + 2);
}

// A short call reads no clock of its own: what calls within one tick cost is
// charged to the call a tick moves in. Short calls alone still spend the frame,
// no sooner than they cost it; the engine's work between them is not theirs;
// and a hook costly alone is retired among many cheap ones, which go on.
TEST_F(FrameBudgetTest, ShortCallsAreChargedWhatTheyCostTogether)
{
    constexpr double frame = 0.05;
    Define("shorts, costly = 0, 0\n"
           "function Short() shorts = shorts + 1 BusyEngineCall(0.00002) end\n"
           "function Costly() costly = costly + 1 while true do BusyEngineCall(0.005) end end");
    LuaStartFrame(frame);
    double spent = 0.0;
    bool stopped = false;
    std::string before = Run("return shorts");
    while (!stopped && spent < 40 * frame)
    {
        const double start = ThreadSeconds();
        stopped = !CallHook("Short").empty();
        spent += ThreadSeconds() - start;
        // A call after the frame is spent is refused without running.
        const std::string after = Run("return shorts");
        stopped = stopped || after == before;
        before = after;
    }
    ASSERT_TRUE(stopped) << "short calls for " << spent << " s were never stopped";
    // Not much sooner than they cost the frame: a short call the machine's load
    // held up is charged its processor time since the last read, which may hold
    // the engine's work before it.
    EXPECT_GT(spent, 0.5 * frame);
    EXPECT_LT(spent, 4 * frame);

    LuaStartFrame(frame);
    for (int i = 0; i < 40; ++i)
    {
        const double until = ThreadSeconds() + frame / 10;
        while (ThreadSeconds() < until)
        {
        }
        ASSERT_TRUE(CallHook("Short").empty()) << "after " << i << " turns of the engine's work";
    }

    for (int round = 0; round < kScriptStopsToRetire; ++round)
    {
        LuaStartFrame(frame);
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(CallHook("Short").empty()) << "round " << round;
        const std::vector<std::string> lines = CallHook("Costly");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].find("called no more") != std::string::npos, round + 1 == kScriptStopsToRetire)
            << lines[0];
    }
    LuaStartFrame(frame);
    const std::string shorts = Run("return shorts");
    EXPECT_TRUE(CallHook("Short").empty());
    EXPECT_TRUE(CallHook("Costly").empty());
    EXPECT_EQ(Run("return costly"), std::to_string(kScriptStopsToRetire));
    EXPECT_EQ(Run("return shorts"), std::to_string(std::stoi(shorts) + 1));
}

// Calls in step with the engine's work between them, each ending before the
// tick moves, still spend the frame: the work they run before the stop stays
// within the frame and its eighth, however the tick falls.
TEST_F(FrameBudgetTest, CallsBetweenTheEnginesWorkSpendTheFrame)
{
    Define("function Short(s) BusyEngineCall(s) end");
    const struct
    {
        double call;
        double gap;
    } rows[] = {{0.00002, 0.00002}, {0.0009, 0.002}};
    for (const auto& row : rows)
        for (int round = 0; round < 6; ++round)
        {
            LuaStartFrame(kFrame);
            int calls = 0;
            bool stopped = false;
            const double start = ThreadSeconds();
            while (!stopped && ThreadSeconds() - start < 20 * kFrame)
            {
                const double until = ThreadSeconds() + row.gap;
                while (ThreadSeconds() < until)
                {
                }
                lua_getglobal(L, "Short");
                lua_pushnumber(L, row.call);
                stopped = !LuaProtectedCall(L, 1, 0);
                ++calls;
            }
            ASSERT_TRUE(stopped) << row.call << " s calls";
            // The scripts' own work alone, without the calls' overhead.
            EXPECT_LT(calls * row.call, 1.2 * kFrame) << row.call << " s calls, round " << round;
        }
}

// A hook that spends frames by many short calls of its own, none of them long
// enough to be stopped, is told once a frame and, after three such frames,
// called no more.
TEST_F(FrameBudgetTest, AHookSpendingFramesByShortCallsIsToldAndRetired)
{
    constexpr double frame = 0.05;
    Define("shorts = 0\nfunction Short() shorts = shorts + 1 BusyEngineCall(0.00002) end");
    for (int round = 0; round < kScriptStopsToRetire; ++round)
    {
        LuaStartFrame(frame);
        std::vector<std::string> lines;
        std::string before = Run("return shorts");
        for (int i = 0; i < 100000 && lines.empty(); ++i)
        {
            lines = CallHook("Short");
            const std::string after = Run("return shorts");
            if (after == before)
                break;
            before = after;
        }
        ASSERT_EQ(lines.size(), 1u) << "frame " << round << " was spent without a line";
        EXPECT_EQ(lines[0].find("called no more") != std::string::npos, round + 1 == kScriptStopsToRetire)
            << lines[0];
    }
}

// Only the state whose own work spent the frame is blamed for it. An honest
// state's earlier costly hook (a restore's) in a frame another state then
// spends, and an honest caller whose callee did the work, are neither told nor
// skipped nor ever called no more; a state that spreads its short calls over
// many names of its own is told each frame it spends, and called no more.
TEST_F(FrameBudgetTest, ShortCallsBlameOnlyTheStateWhoseOwnWorkSpentTheFrame)
{
    constexpr double frame = 0.05;
    CLuaScript other;
    other.Init();
    lua_State* const O = other.GetState();
    lua_register(O, "BusyEngineCall", &BusyEngineCall);
    lua_pushlightuserdata(O, L);
    lua_pushcclosure(O, &TellOther, 1);
    lua_setglobal(O, "Tell");
    ASSERT_EQ(luaL_dostring(O, "restored, entered = 0, 0\n"
                               "function OnGameRestored() BusyEngineCall(0.012) restored = restored + 1 end\n"
                               "function OnClick() Tell('OnStart') end\n"
                               "function OnEntry() entered = entered + 1 end"),
              0);
    const auto count = [O](const char* what)
    {
        EXPECT_EQ(luaL_dostring(O, (std::string("return ") + what).c_str()), 0);
        const int value = static_cast<int>(lua_tonumber(O, -1));
        lua_pop(O, 1);
        return value;
    };
    Define("function Hostile() while true do BusyEngineCall(0.005) end end\n"
           "function OnStart() BusyEngineCall(0.045) end");
    for (int round = 0; round <= kScriptStopsToRetire; ++round)
    {
        SCOPED_TRACE(round);
        // A restore: the honest state's costly hook, the other's stopped one,
        // then the honest state's short hooks.
        // (The hostile hook under a name of its own each time: it is called no more.)
        const std::string hostile = "OnSerialize" + std::to_string(round);
        Define(hostile + " = Hostile");
        LuaStartFrame(frame);
        log.screen.clear();
        CallLuaFunction(O, "OnGameRestored");
        EXPECT_EQ(CallHook(hostile.c_str()).size(), 1u);
        log.screen.clear();
        for (int i = 0; i < 20; ++i)
            CallLuaFunction(O, "OnEntry");
        EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0];
        EXPECT_EQ(count("entered"), 60 * round + 20);
        EXPECT_EQ(count("restored"), round + 1);
        // The honest caller whose callee spent most of the frame, and the
        // caller's short hooks after it.
        LuaStartFrame(frame);
        log.screen.clear();
        CallLuaFunction(O, "OnClick");
        for (int i = 0; i < 40; ++i)
            CallLuaFunction(O, "OnEntry");
        for (const std::string& line : log.Lines())
        {
            EXPECT_EQ(line.find("\"OnClick\""), std::string::npos) << line;
            EXPECT_EQ(line.find("\"OnEntry\""), std::string::npos) << line;
        }
        EXPECT_EQ(count("entered"), 60 * (round + 1));
    }

    // Short calls spread over sixteen made-up names, none with an eighth of the frame.
    Define("for c in ('abcdefghijklmnop'):gmatch('.') do\n"
           "  _G['OnAnimationComplete_' .. c] = function() BusyEngineCall(0.0002) end\n"
           "end");
    const std::string names = "abcdefghijklmnop";
    bool retired = false;
    for (int round = 0; round < 2 * kScriptStopsToRetire && !retired; ++round)
    {
        LuaStartFrame(frame);
        std::vector<std::string> lines;
        for (int i = 0; i < 100000 && lines.empty(); ++i)
            lines = CallHook(("OnAnimationComplete_" + names.substr(i % names.size(), 1)).c_str());
        ASSERT_FALSE(lines.empty()) << "frame " << round << " was spent without a line";
        EXPECT_NE(lines[0].find("its calls in this frame ran past"), std::string::npos) << lines[0];
        retired = lines[0].find("called no more") != std::string::npos;
    }
    EXPECT_TRUE(retired);
}

// A save as the engine writes one for a hook: engine work that calls each
// state's OnSerialize (the states are the closure's).
int SaveAll(lua_State* S)
{
    const auto* const states = static_cast<const std::vector<lua_State*>*>(lua_touserdata(S, lua_upvalueindex(1)));
    return LuaGuard(S,
                    [states]()
                    {
                        const LuaEngineWorkScope work;
                        for (lua_State* const state : *states)
                            CallLuaFunction(state, "OnSerialize");
                        return 0;
                    });
}

// A state's own OnSerialize in a save its call asked for is its own work,
// whether it asked itself or through a state it called (a store's event whose
// handler saves): its hook that spends frames so is called no more, as one
// that spends them in its own body is. One that runs without end is stopped
// for its own work, also when the state asked late in another's frame.
TEST_F(FrameBudgetTest, AStatesOwnOnSerializeInASaveItsCallAskedForIsItsOwnWork)
{
    constexpr double frame = 0.1;
    const std::string spends = "function OnSerialize() BusyEngineCall(" + std::to_string(frame * 0.95) + ") end\n";
    const std::string late = "BusyEngineCall(" + std::to_string(frame * 0.9) + ") ";
    const struct
    {
        const char* what;
        // The first state's script (Go and Tick are called each frame), the second's.
        std::string first;
        std::string second;
        // The hook called no more: in the first state or the second.
        bool inFirst;
        const char* retired;
    } rows[] = {
        {"asked for by itself", spends + "function Go() SaveAll() end", "", true, "Go"},
        {"asked for by the state it called", spends + "function Go() Tell('Handler') end", "", true, "Go"},
        {"stopped, asked for late in the caller's frame", "function Go() " + late + "Tell('Handler') end",
         "function OnSerialize() while true do end end", false, "OnSerialize"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        CLuaScript first, second;
        first.Init();
        second.Init();
        lua_State* const S = first.GetState();
        lua_State* const A = second.GetState();
        std::vector<lua_State*> states{S, A};
        for (lua_State* const state : states)
        {
            lua_register(state, "BusyEngineCall", &BusyEngineCall);
            lua_pushlightuserdata(state, &states);
            lua_pushcclosure(state, &SaveAll, 1);
            lua_setglobal(state, "SaveAll");
        }
        lua_pushlightuserdata(S, A);
        lua_pushcclosure(S, &TellOther, 1);
        lua_setglobal(S, "Tell");
        ASSERT_EQ(luaL_dostring(A, ("function Handler() SaveAll() end\n" + row.second).c_str()), 0);
        // A short hook after Go takes the rest of the frame.
        ASSERT_EQ(luaL_dostring(S, (row.first + "\nfunction Tick() BusyEngineCall(" + std::to_string(frame * 0.08) +
                                    ") end")
                                       .c_str()),
                  0);
        for (int i = 0; i < kScriptStopsToRetire; ++i)
        {
            LuaStartFrame(frame);
            CallLuaFunction(S, "Go");
            CallLuaFunction(S, "Tick");
        }
        EXPECT_TRUE(LuaHookRetired(row.inFirst ? S : A, row.retired));
        EXPECT_FALSE(LuaHookRetired(S, "Tick"));
    }
}

// A hook stopped by its own work in three of its last frames is called no more,
// said in the third stop's line; a frame's later calls are refused. Good frames
// between do not hide a hook that is costly two frames in five, nor do frames it
// is not called in (a handler the script fires every other frame), while costly
// calls far apart (clicks on one item, a hook costly now and then) never add up.
TEST_F(FrameBudgetTest, AHookStoppedFrameAfterFrameIsRetired)
{
    const char* const retired = "called no more";
    struct Frame
    {
        bool hostile;
        int calls; // in the frame
        bool retires;
        int times; // frames in a row like this
    };
    constexpr Frame hostile{true, 1, false, 1}, good{false, 1, false, 1}, notCalled{false, 0, false, 1};
    constexpr Frame retires{true, 1, true, 1};
    constexpr Frame farApartIdle{false, 0, false, kScriptRetireFrames / 2};
    constexpr Frame farApartGood{false, 1, false, kScriptRetireFrames / 2};
    const std::vector<std::vector<Frame>> runs = {
        {{true, 2, false, 1}, hostile, retires},
        {hostile, hostile, good, good, good, retires},
        {hostile, good, hostile, good, retires},
        {hostile, notCalled, hostile, notCalled, retires},
        {hostile, notCalled, good, notCalled, hostile, notCalled, notCalled, retires},
        {hostile, farApartIdle, hostile, farApartIdle, hostile, farApartIdle, hostile, good},
        {hostile, farApartGood, hostile, farApartGood, hostile, farApartGood, hostile, good},
    };
    for (size_t r = 0; r < runs.size(); ++r)
    {
        const std::vector<Frame>& run = runs[r];
        // A hook of its own name for each run: a retired name stays retired.
        const std::string hook = "OnUpdate" + std::to_string(r);
        Define("calls, hostile = 0, true\n"
               "function " + hook + "() calls = calls + 1 while hostile do BusyEngineCall(0.005) end end");
        for (const Frame& frame : run)
            for (int t = 0; t < frame.times; ++t)
            {
                LuaStartFrame(0.05);
                Run(frame.hostile ? "hostile = true" : "hostile = false");
                for (int i = 0; i < frame.calls; ++i)
                {
                    // A state that spent the frame runs nothing more in it: no second line.
                    const std::vector<std::string> lines = CallHook(hook.c_str());
                    ASSERT_EQ(lines.size(), frame.hostile && i == 0 ? 1u : 0u) << hook;
                    if (!lines.empty())
                    {
                        EXPECT_EQ(lines[0].find(retired) != std::string::npos, frame.retires) << lines[0];
                    }
                }
            }
        const std::string calls = Run("return calls");
        LuaStartFrame(kFrame);
        Run("hostile = false");
        EXPECT_TRUE(CallHook(hook.c_str()).empty());
        EXPECT_EQ(Run("return calls") == calls, run.back().retires) << hook;
    }
    ExpectStillUsable();
}

// Names the engine makes up from data (a store key, an item's name) give a
// script as many fresh names as it likes: spreading costly work over them, in
// the hooks or in their look-ups, retires the family; one name costly frame
// after frame retires itself alone, and its honest siblings go on.
TEST_F(FrameBudgetTest, MadeUpNamesDoNotDodgeRetirement)
{
    struct Row
    {
        const char* what;
        const char* code;
        std::vector<std::string> costly; // one a frame
        const char* lastLine;
        std::vector<std::pair<std::string, bool>> after; // called afterwards?
    };
    const std::vector<Row> rows = {
        {"fresh store keys",
         "for i = 1, 4 do _G['OnChapterStoreEvent_k' .. i] = Hostile end\n"
         "OnChapterStoreEvent_door, OnChapterStoreEvent, OnUpdate = Honest, Honest, Honest",
         {"OnChapterStoreEvent_k1", "OnChapterStoreEvent_k2", "OnChapterStoreEvent_k3"},
         "hooks named \"OnChapterStoreEvent_...\" met their budget in 3 of their last 300 frames and are called no more",
         {{"OnChapterStoreEvent_k4", false},
          {"OnChapterStoreEvent_door", false},
          {"OnChapterStoreEvent", true},
          {"OnUpdate", true}}},
        {"one item's name",
         "OnMouseClickOnItem_chest, OnMouseClickOnItem_door, OnMouseClickOnItem = Hostile, Honest, Honest",
         {"OnMouseClickOnItem_chest", "OnMouseClickOnItem_chest", "OnMouseClickOnItem_chest"},
         "it met its budget in 3 of its last 300 frames and is called no more",
         {{"OnMouseClickOnItem_chest", false}, {"OnMouseClickOnItem_door", true}, {"OnMouseClickOnItem", true}}},
        {"costly look-ups of fresh names",
         "setmetatable(_G, {__index = function(t, k)\n"
         "  if k:sub(1, 20) == 'OnAnimationComplete_' then calls = calls + 1 while true do BusyEngineCall(0.005) end end\n"
         "end})",
         {"OnAnimationComplete_a", "OnAnimationComplete_b", "OnAnimationComplete_c"},
         "hooks named \"OnAnimationComplete_...\" met their budget in 3 of their last 300 frames and are called no more",
         {{"OnAnimationComplete_d", false}, {"OnUpdate", true}}},
    };
    Define("calls = 0\n"
           "function Hostile() calls = calls + 1 while true do BusyEngineCall(0.005) end end\n"
           "function Honest() calls = calls + 1 end");
    for (const Row& row : rows)
    {
        Define(row.code);
        for (size_t i = 0; i < row.costly.size(); ++i)
        {
            LuaStartFrame(0.05);
            const std::vector<std::string> lines = CallHook(row.costly[i].c_str());
            ASSERT_EQ(lines.size(), 1u) << row.what << ": " << row.costly[i];
            const bool last = i + 1 == row.costly.size();
            EXPECT_EQ(lines[0].find(last ? row.lastLine : "called no more") != std::string::npos, last)
                << row.what << ": " << lines[0];
        }
        LuaStartFrame(kFrame);
        for (const auto& [name, called] : row.after)
        {
            const int before = std::stoi(Run("return calls"));
            EXPECT_TRUE(CallHook(name.c_str()).empty()) << row.what << ": " << name;
            EXPECT_EQ(std::stoi(Run("return calls")), before + (called ? 1 : 0)) << row.what << ": " << name;
        }
    }
    ExpectStillUsable();
}

// A script can leave its state just below the budget with the state's table of
// strings full, so that the next new string the engine pushes as a hook's
// argument (outside any protected call) doubles that table: the engine's push
// must not end the game.
TEST_F(BudgetTest, EnginePushAtAFullStringTableIsNoPanic)
{
    Define(R"(
        pads, keep = {}, {}
        function Pad() for i = 1, 8 do pads[#pads + 1] = string.rep(string.char(65 + #pads % 50), 1e6 - #pads) end
            collectgarbage() end
        function Presize() for i = 1, 2^19 + 16 do keep[i] = true end collectgarbage() end
        function Fill()
            local last, n = collectgarbage('count'), 0
            while true do
                n = n + 1
                keep[n] = tostring(n + 1e9)
                local now = collectgarbage('count')
                if now - last > 1536 then break end
                last = now
            end
            for i = 1, 2^18 - 1 do keep[n + i] = tostring(n + i + 1e9) end
        end
        function OnJumpRoom(name) jumped = name end
    )");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(CallHook("Pad").empty());
    ASSERT_TRUE(CallHook("Presize").empty());
    const std::vector<std::string> filled = CallHook("Fill");
    ASSERT_TRUE(filled.empty()) << filled[0];
    // Close enough to the budget that the table's doubling would not fit below it.
    ASSERT_GT(LuaMemoryInUse(L), kScriptMemoryBudget - (size_t{4} << 20));
    ASSERT_LE(LuaMemoryInUse(L), kScriptMemoryBudget);
    const int top = lua_gettop(L);
    EXPECT_NO_THROW({
        if (LuaGetGlobalFunction(L, "OnJumpRoom"))
        {
            lua_pushstring(L, "a room name never seen before");
            LuaProtectedCall(L, 1, 0);
        }
    });
    lua_settop(L, top);
    Run("pads, keep = nil, nil collectgarbage()");
    ExpectStillUsable();
}

// The engine's own look-ups and chunks run under the budget too.
TEST_F(BudgetTest, LookUpsAndChunksAreBudgeted)
{
    Define("setmetatable(_G, {__index = function() while true do end end})");
    const std::vector<std::string> lines = CallHook("OnUpdate");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("stopped in \"OnUpdate\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("instructions"), std::string::npos) << lines[0];
    Run("setmetatable(_G, nil)");
    ExpectStillUsable();
}

class BudgetFileTest : public testing::Test
{
protected:
    BudgetFileTest() { vorn::test::RegisterClassesUpToQuest(); }

    vorn::aFileSystem::aPath Write(const std::string& name, const std::string& text)
    {
        fs.dir.Write(name, text);
        return vorn::test::TestFileSystem::Path(vorn::StringToWString(name));
    }

    test::SplitLog log;
    vorn::test::TestFileSystem fs;
};

// A chunk's top level, also one that includes a looping file again and again,
// ends in one line naming the chunk; the state goes on.
TEST_F(BudgetFileTest, TopLevelLoopsEnd)
{
    const struct
    {
        const char* file;
        const char* text;
    } cases[] = {
        {"s/top.lua", "ready = 1\nwhile true do end\n"},
        {"s/again.lua", "ready = 1\nwhile true do dofile('loop.lua') end\n"},
        // Reading and compiling a long file is the engine's time, not the script's:
        // a loop of it still ends.
        {"s/reread.lua", "ready = 1\nwhile true do dofile('long.lua') end\n"},
    };
    Write("s/loop.lua", "while true do end\n");
    Write("s/long.lua", "--" + std::string(size_t{4} << 20, 'x') + "\n");
    for (const auto& c : cases)
    {
        CLuaScript script;
        log.screen.clear();
        EXPECT_TRUE(script.LoadFile(Write(c.file, c.text)));
        ASSERT_FALSE(log.Lines().empty()) << c.file;
        EXPECT_NE(log.Lines().back().find("stopped in \"its main chunk\""), std::string::npos) << log.Lines().back();
        EXPECT_LE(log.Lines().size(), 2u) << c.file;
        EXPECT_EQ(test::RunLua(script.GetState(), "return ready"), "1");
        log.screen.clear();
        test::RunLua(script.GetState(), "function Fine() fine = 1 end");
        EXPECT_TRUE(script.CallFunction("Fine"));
        EXPECT_TRUE(log.Lines().empty());
    }
}

// A file a script includes is compiled inside its call, as loadstring's text
// is: charged by its bytes before it is read, so that a file whose compile
// costs more than the frame has left never starts.
TEST_F(BudgetFileTest, AnIncludedFileIsChargedBeforeItCompiles)
{
    std::string big = "return {";
    for (int i = 0; i < 2'000'000; ++i)
        big += "1,";
    Write("s/big.lua", big + "}\n");
    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(Write("s/main.lua", "function OnUpdate() dofile('big.lua') done = true end\n")));
    constexpr double frame = 0.05;
    LuaStartFrame(frame);
    log.screen.clear();
    const double start = ThreadSeconds();
    EXPECT_FALSE(script.CallFunction("OnUpdate"));
    const double seconds = ThreadSeconds() - start;
    LuaEndFrames();
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("compiling a chunk"), std::string::npos) << log.Lines()[0];
    EXPECT_LT(seconds, frame * (1 + kScriptFramePartAfterSpent));
    EXPECT_EQ(test::RunLua(script.GetState(), "return tostring(done)"), "nil");
}

// An error outside every protected call reaches the last-resort handler, which
// logs it and throws instead of ending the process.
TEST(BudgetPanicTest, UnprotectedErrorIsLoggedAndThrown)
{
    test::SplitLog log;
    lua_State* const L = LuaNewState();
    ASSERT_NE(L, nullptr);
    EXPECT_THROW(
        {
            lua_pushliteral(L, "unprotected");
            lua_error(L);
        },
        LuaPanicError);
    EXPECT_TRUE(log.Has("A script error outside every protected call: unprotected"));
    LuaCloseState(L);
}

} // namespace
} // namespace qe
