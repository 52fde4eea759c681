#include "quest/script/CLuaScript.h"

#include "engine/core/aEventReceiver.h"
#include "engine/core/aRandom.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/MusicPlayer.h"
#include "engine/media/sound/aSound.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/LuaEngineWork.h"
#include "quest/script/LuaScriptLog.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/pictures/MaskFiles.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/SoundFiles.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>


namespace qe
{
namespace
{

using vorn::aFileSystem::aPath;

class ScriptFileTest : public testing::Test
{
protected:
    ScriptFileTest() { vorn::test::RegisterClassesUpToQuest(); }

    aPath Write(const std::string& name, const std::string& text)
    {
        fs.dir.Write(name, text);
        return vorn::test::TestFileSystem::Path(vorn::StringToWString(name));
    }

    std::string Run(CLuaScript& script, const std::string& code)
    {
        lua_State* const L = script.GetState();
        const int top = lua_gettop(L);
        std::string out = test::RunLua(L, code);
        EXPECT_EQ(lua_gettop(L), top);
        return out;
    }

    test::SplitLog log;
    vorn::test::TestFileSystem fs;
    vorn::aResManager manager;
};

TEST_F(ScriptFileTest, ResourceTypeIsRegistered)
{
    std::unique_ptr<vorn::aResource> made(vorn::aResource::Create("LuaScript"));
    ASSERT_NE(dynamic_cast<CLuaScript*>(made.get()), nullptr);
    EXPECT_STREQ(made->GetExtensions(), L"lua");
    EXPECT_EQ(made->GetAvgCreationSpeed(L"lua"), 3700u);
    EXPECT_EQ(made->GetAvgCreationSpeed(L"txt"), 3700u);
}

TEST_F(ScriptFileTest, GoodBrokenAndUnreadableFiles)
{
    CLuaScript script;
    EXPECT_TRUE(
        script.LoadFile(Write("scripts/good.lua", "answer = 6 * 7\nfunction Twice(x) return 2 * x end\n")));
    EXPECT_EQ(Run(script, "return answer, Twice(4)"), "42,8");

    // Errors are logged; the file still counts as loaded and keeps what ran before the error.
    EXPECT_TRUE(script.LoadFile(Write("scripts/syntax.lua", "x = = 1\n")));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("syntax.lua"), std::string::npos) << log.Lines()[0];
    log.screen.clear();
    EXPECT_TRUE(script.LoadFile(Write("scripts/runtime.lua", "before = 1\nerror('stop here')\nafter = 1\n")));
    EXPECT_TRUE(log.Has("stop here"));
    EXPECT_EQ(Run(script, "return before, after, answer"), "1,nil,42");

    // Precompiled chunks are refused.
    log.screen.clear();
    EXPECT_TRUE(script.LoadFile(Write("scripts/binary.lua", std::string("\x1bLua\x51\x00\x01garbage", 12))));
    EXPECT_TRUE(log.Has("Precompiled scripts are not loaded: \"binary.lua\""));

    CLuaScript missing;
    EXPECT_FALSE(missing.LoadFile(vorn::test::TestFileSystem::Path(L"scripts/none.lua")));
    EXPECT_EQ(missing.GetState(), nullptr);

    // The resource manager's load compiles only: a broken chunk is logged and
    // leaves nothing to run, an unreadable file is refused.
    CLuaScript resource;
    log.screen.clear();
    EXPECT_TRUE(resource.Load(vorn::test::TestFileSystem::Path(L"scripts/syntax.lua"), "", nullptr, nullptr));
    EXPECT_TRUE(log.Has("syntax.lua"));
    EXPECT_FALSE(resource.HasPendingChunk());
    EXPECT_FALSE(resource.Load(vorn::test::TestFileSystem::Path(L"scripts/none.lua"), "", nullptr, nullptr));
    EXPECT_TRUE(resource.Load(vorn::test::TestFileSystem::Path(L"scripts/good.lua"), "", nullptr, nullptr));
    EXPECT_TRUE(resource.HasPendingChunk());
    EXPECT_EQ(Run(resource, "return answer"), "nil");
    resource.RunPendingChunk();
    EXPECT_EQ(Run(resource, "return answer"), "42");
}

TEST_F(ScriptFileTest, ConstantsGlobalsAndLogFunctions)
{
    CLuaScript script;
    script.Init();
    EXPECT_EQ(Run(script, "return FLIP_HORZ, FLIP_VERT, FLIP_FULL, BLEND_COLOR_OVERLAY, BLEND_MASK_COLOR"),
              "2,1,3,1024,3840");
    EXPECT_EQ(Run(script, "return type(ctypes), type(resm), type(wstring.format), wstring.upper('ab')"),
              "userdata,userdata,function,AB");
    // No files, programs, modules or debug access; of "os" only the clock and the calendar.
    EXPECT_EQ(Run(script, "return type(io), type(debug), type(package), type(require), type(loadfile)"),
              "nil,nil,nil,nil,nil");
    EXPECT_EQ(Run(script, "local n = {} for k in pairs(os) do n[#n + 1] = k end table.sort(n) "
                          "return table.concat(n, ' '), type(coroutine.wrap), type(load), type(loadstring)"),
              "clock date difftime time,function,function,function");
    EXPECT_EQ(Run(script, "return loadstring('return 1 + 1')(), load(function() end) ~= nil"), "2,true");

    Run(script, "LogInfo('to the file only') LogError('to everyone', 'ignored')");
    // Marked as the script's, with the line that wrote them.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("[script] [string \"LogInfo("), 0u) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find("\"]:1: to everyone"), std::string::npos) << log.Lines()[0];
    ASSERT_EQ(log.FileLines().size(), 1u);
    EXPECT_NE(log.FileLines()[0].find("\"]:1: to the file only"), std::string::npos) << log.FileLines()[0];
    EXPECT_NE(Run(script, "LogError(5)").find("bad argument"), std::string::npos);
}

// Chapters and rooms are data anyone may make: each of these ends in a script
// error with a log line, and nothing reaches the machine.
TEST_F(ScriptFileTest, WideStringCountsCharacters)
{
    CLuaScript script;
    script.Init();
    // "été" is 5 bytes, 3 characters; "\xff" and a cut sequence count as one character each.
    const struct
    {
        const char* code;
        const char* result;
    } cases[] = {
        {"return wstring.len('\\195\\169t\\195\\169'), wstring.len(''), wstring.len('a\\255\\195')", "3,0,3"},
        {"return wstring.sub('\\195\\169t\\195\\169', 1, 1) == '\\195\\169'", "true"},
        {"return wstring.sub('\\195\\169t\\195\\169', -2) == 't\\195\\169', wstring.sub('abc', 3, 9)", "true,c"},
        {"return wstring.sub('\\195\\169t\\195\\169', 3, 2) == '', wstring.sub('abc', -9, -3)", "true,a"},
        {"return wstring.find('\\195\\169t\\195\\169', 't'), wstring.find('\\195\\169t\\195\\169', '\\195\\169', 2)",
         "2,3,3"},
        {"return wstring.find('a\\195\\169b', '\\195\\169b', 1, true)", "2,3"},
        {"return wstring.match('\\195\\169t\\195\\169', '()t()')", "2,3"},
        {"return wstring.upper('\\195\\169t\\195\\169') == '\\195\\137T\\195\\137', wstring.lower('\\195\\137A')"
         " == '\\195\\169a', wstring.upper('i')",
         "true,true,I"},
        {"return wstring.reverse('a\\195\\169b') == 'b\\195\\169a', wstring.byte('\\195\\169t', 1, 2)",
         "true,233,116"},
        {"return wstring.char(233, 116) == '\\195\\169t', wstring.format('%d', 5), wstring.rep('\\195\\169', 2)"
         " == '\\195\\169\\195\\169'",
         "true,5,true"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(script, c.code), c.result) << c.code;
    EXPECT_NE(Run(script, "return wstring.char(0x110000)").find("invalid value"), std::string::npos);
    // The byte library is untouched.
    EXPECT_EQ(Run(script, "return string.len('\\195\\169')"), "2");
}

// Long texts are looked up through what was kept of them: every position
// answers as a walk from the start would, also when two texts take turns.
TEST_F(ScriptFileTest, WideStringAnswersAlikeAtEveryPositionOfLongTexts)
{
    CLuaScript script;
    script.Init();
    const char* const check = R"(
        local kinds = {'a', '\195\169', '\226\130\172', '\240\157\132\158', '\255', '\195'}
        local function Make(n, seed)
            local parts = {}
            for i = 1, n do parts[i] = kinds[(i * seed) % #kinds + 1] end
            return parts, table.concat(parts)
        end
        -- The string library's clamping, on characters.
        local function Sub(parts, i, j)
            local n = #parts
            if i < 0 then i = n + i + 1 end
            if j < 0 then j = n + j + 1 end
            i, j = math.max(i, 1), math.min(j, n)
            return i <= j and table.concat(parts, '', i, j) or ''
        end
        local bad = 0
        local function Check(parts, text)
            local n = #parts
            if wstring.len(text) ~= n then bad = bad + 1 end
            for i = -n - 2, n + 2 do
                if wstring.sub(text, i, i) ~= Sub(parts, i, i) then bad = bad + 1 end
                if wstring.sub(text, i) ~= Sub(parts, i, -1) then bad = bad + 1 end
                if i >= 1 and i <= n then
                    local s, e = wstring.find(text, parts[i], i, true)
                    if s ~= i or e ~= i or wstring.byte(text, i) ~= wstring.byte(parts[i]) then bad = bad + 1 end
                end
            end
        end
        -- 64, 65 and 200 characters; each check switches between texts.
        local a, ta = Make(200, 7)
        local b, tb = Make(64, 5)
        local c, tc = Make(65, 11)
        for _ = 1, 2 do Check(a, ta) Check(b, tb) Check(c, tc) end
        local ascii = string.rep('abcdefgh', 20)
        if wstring.sub(ascii, 100, 101) ~= 'de' or wstring.len(ascii) ~= 160 then bad = bad + 1 end
        return bad
    )";
    EXPECT_EQ(Run(script, check), "0");
}

TEST_F(ScriptFileTest, ScriptLinesAreMarkedEscapedAndBounded)
{
    {
        CLuaScript script;
        script.Init();
        Run(script, "LogError('a\\r\\n00:00:00.000\\t=/LOG>\\\\')");
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].rfind("[script] ", 0), 0u) << log.Lines()[0];
        EXPECT_NE(log.Lines()[0].find(":1: a\\x0D\\x0A00:00:00.000\\x09=/LOG>\\\\"), std::string::npos)
            << log.Lines()[0];
        EXPECT_EQ(log.Lines()[0].find('\n'), std::string::npos);
        // A flood: a burst gets through, then the steady rate; the rest is
        // counted, at the latest once the state closes.
        ResetScriptLog();
        const auto start = std::chrono::steady_clock::now();
        Run(script, "for i = 1, 20000 do LogError('x') end LogError(string.rep('y', 5000))");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LE(log.Lines().size(), 2 + kScriptLineBurst + static_cast<size_t>(2 * seconds * kScriptLinesPerSecond));
        for (const std::string& line : log.Lines())
            EXPECT_LE(line.size(), kScriptLineBytes + 100);
    }
    EXPECT_TRUE(log.Has("script lines left out, more than 20 a second; the last from [string"));
    ResetScriptLog();
}

// print writes one of the script's lines, bounded as LogInfo's are: nothing
// reaches the process's own output.
TEST_F(ScriptFileTest, PrintIsAScriptLine)
{
    CLuaScript script;
    script.Init();
    ResetScriptLog();
    testing::internal::CaptureStdout();
    Run(script, "print('hello', 1, nil, true)");
    Run(script, "local s = string.rep('x', 1e4) for i = 1, 5000 do print(s, s) end");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.empty()) << out.size() << " bytes printed";
    const std::vector<std::string> lines = log.FileLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("[script] ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(":1: hello\\x091\\x09nil\\x09true"), std::string::npos) << lines[0];
    EXPECT_LT(lines.size(), 2500u);
    for (const std::string& line : lines)
        ASSERT_LT(line.size(), 2 * kScriptLineBytes);
    ResetScriptLog();
}

TEST_F(ScriptFileTest, HostileScriptsEndInAnErrorAndTouchNothing)
{
    const vorn::test::TempDir scratch;
    const std::filesystem::path marker = scratch / "hostile_marker";
    const std::string m = marker.string();
    const struct
    {
        std::string code;
        const char* line;
    } cases[] = {
        {"os.execute('touch " + m + "')", "attempt to call field 'execute'"},
        {"io.open('" + m + "', 'w'):write('x')", "attempt to index global 'io'"},
        {"io.popen('touch " + m + "')", "attempt to index global 'io'"},
        {"os.remove('" + m + "')", "attempt to call field 'remove'"},
        {"os.rename('" + m + "', '" + m + "2')", "attempt to call field 'rename'"},
        {"os.exit(3)", "attempt to call field 'exit'"},
        {"LogError(os.getenv('HOME'))", "attempt to call field 'getenv'"},
        {"os.tmpname()", "attempt to call field 'tmpname'"},
        {"require('io')", "attempt to call global 'require'"},
        {"package.loadlib('libc.so.6', 'system')", "attempt to index global 'package'"},
        {"loadfile('" + m + "')", "attempt to call global 'loadfile'"},
        // Bytecode, whole or through a reader, whose first piece may be one byte.
        {"loadstring(string.dump(function() ran = true end))()", "attempt to call a nil value"},
        {"assert(loadstring(string.dump(function() end), 'named'))", "precompiled chunks are not loaded"},
        {"local b = string.dump(function() end) local n = 0\n"
         "assert(load(function() n = n + 1 if n == 1 then return b end end))",
         "precompiled chunks are not loaded"},
        {"local b = string.dump(function() end) local n = 0\n"
         "assert(load(function() n = n + 1 if n == 1 then return '\\27' elseif n == 2 then return b:sub(2) end end))",
         "precompiled chunks are not loaded"},
        {"debug.setmetatable(ctypes:Vector2(1, 2), getmetatable(resm))", "attempt to index global 'debug'"},
        {"debug.getupvalue(dofile, 1)", "attempt to index global 'debug'"},
        // A finalizer of the script's own would run inside the engine's calls.
        {"getmetatable(newproxy(true)).__gc = function() error('boom') end", "attempt to call global 'newproxy'"},
        // Forged objects in the table form: only a box of the class is taken.
        {"resm.IsDirExists({__object = ctypes}, 'x')", "does not belong"},
        {"resm.IsDirExists({__object = ctypes:Vector2(1, 2)}, 'x')", "does not belong"},
        {"resm.IsDirExists({__object = 12345}, 'x')", "does not have a userdata member"},
        {"resm.IsDirExists(setmetatable({__object = resm}, getmetatable(ctypes)), 'x') error('taken')", "taken"},
        {"resm.IsDirExists(ctypes:Point(1, 2), 'x')", "does not belong"},
        // Class tables stay as they are.
        {"setmetatable(aResManager, CTypesCreator)", "cannot change a protected metatable"},
        {"getmetatable(ctypes).Vector2 = getmetatable(resm).IsDirExists", "class tables cannot be changed"},
        {"Point.__gc = nil", "class tables cannot be changed"},
    };
    for (const auto& c : cases)
    {
        log.screen.clear();
        CLuaScript script;
        EXPECT_TRUE(script.LoadFile(Write("hostile.lua", c.code + "\nreached = true\n"))) << c.code;
        EXPECT_TRUE(log.Has(c.line)) << c.code << "\n" << (log.Lines().empty() ? "" : log.Lines().back());
        EXPECT_EQ(Run(script, "return reached, ran"), "nil,nil") << c.code;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(std::filesystem::exists(m + "2"));
}

TEST_F(ScriptFileTest, MathRandomUsesTheEngineGenerator)
{
    CLuaScript script;
    script.Init();
    const std::string drawn =
        Run(script, "math.randomseed(77) return math.random(1, 100), math.random(6), math.random()");
    vorn::SeedRandom(77);
    const auto next = []() { return static_cast<double>(vorn::Random() % 32767) / 32767.0; };
    const int a = static_cast<int>(std::floor(next() * 100)) + 1;
    const int b = static_cast<int>(std::floor(next() * 6)) + 1;
    const double c = next();
    lua_State* const L = script.GetState();
    lua_pushnumber(L, c);
    const std::string cText = lua_tostring(L, -1);
    lua_pop(L, 1);
    EXPECT_EQ(drawn, std::to_string(a) + "," + std::to_string(b) + "," + cText);
    EXPECT_NE(Run(script, "return math.random(5, 1)").find("interval is empty"), std::string::npos);
}

TEST_F(ScriptFileTest, DoFileIncludes)
{
    Write("chapter/main.lua", "dofile('part.lua')\n");
    Write("chapter/part.lua", "part = true\n");
    Write("chapter/sub/nested.lua", "dofile('part2.lua')\n");
    Write("chapter/part2.lua", "part2 = true\n");
    Write("elsewhere/abs.lua", "abs = true\n");
    Write("chapter/self.lua", "depth = (depth or 0) + 1\ndofile('self.lua')\n");

    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(vorn::test::TestFileSystem::Path(L"chapter/main.lua")));
    EXPECT_EQ(Run(script, "return part"), "true");
    // Relative names resolve against the first file's folder, also from an included file elsewhere.
    Run(script, "dofile('sub/nested.lua')");
    EXPECT_EQ(Run(script, "return part2"), "true");
    Run(script, "dofile('testdir:elsewhere/abs.lua')");
    EXPECT_EQ(Run(script, "return abs"), "true");
    EXPECT_TRUE(log.Lines().empty());

    const struct
    {
        const char* code;
        const char* line;
    } failures[] = {
        {"dofile()", "qe::CLuaScript::DoFile(). Bad arguments!"},
        {"dofile(1, 2)", "qe::CLuaScript::DoFile(). Bad arguments!"},
        {"dofile({})", "qe::CLuaScript::DoFile(). Bad arguments!"},
        {"dofile('missing.lua')", "qe::CLuaScript::DoFile(). Error include script \"missing.lua\""},
    };
    for (const auto& f : failures)
    {
        log.screen.clear();
        EXPECT_EQ(Run(script, f.code), "") << f.code;
        EXPECT_TRUE(log.Has(f.line)) << f.code;
    }

    // A file that includes itself stops at the include cap.
    log.screen.clear();
    Run(script, "dofile('self.lua')");
    EXPECT_EQ(Run(script, "return depth"), "32");
    EXPECT_TRUE(log.Has("qe::CLuaScript::DoFile(). Error include script \"self.lua\""));
}

// Failing includes in a loop write no more to the log than the script's own lines
// may (far fewer lines than calls), and a long name is cut. The rate is by the
// clock on the wall, so the bound is what the loop's own wall time allows: a
// loaded machine lets more lines through, never more than the rate.
TEST_F(ScriptFileTest, FailingIncludesAreBoundedInTheLog)
{
    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(Write("chapter/main.lua", "")));
    const struct
    {
        const char* loop;
        size_t calls;
    } loops[] = {
        {"for i = 1, 5000 do dofile('missing.lua') end", 5000},
        {"for i = 1, 5000 do dofile() end", 5000},
        {"local name = string.rep('u', 1e5) for i = 1, 3 do dofile(name) end", 0},
    };
    for (const auto& c : loops)
    {
        ResetScriptLog();
        log.screen.clear();
        const auto start = std::chrono::steady_clock::now();
        Run(script, c.loop);
        FlushScriptLog();
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::vector<std::string> lines = log.Lines();
        if (c.calls > 0)
        {
            // The burst, the rate over the loop's time, and the counts of lines left out.
            const double allowed = kScriptLineBurst + wall * kScriptLinesPerSecond + 2 + wall / 10;
            EXPECT_LE(static_cast<double>(lines.size()), allowed) << c.loop << " in " << wall << " s";
            EXPECT_TRUE(log.Has("script lines left out")) << c.loop;
        }
        for (const std::string& line : lines)
            ASSERT_LT(line.size(), 2 * kScriptLineBytes) << c.loop;
    }
    ResetScriptLog();
}

TEST_F(ScriptFileTest, CopiesShareTheState)
{
    CLuaScript script;
    ASSERT_TRUE(script.LoadFile(Write("a.lua", "shared = 1\n")));
    CLuaScript copy(script);
    Run(copy, "shared = 2");
    EXPECT_EQ(Run(script, "return shared"), "2");
    CLuaScript other;
    other.Init();
    EXPECT_EQ(Run(other, "return shared"), "nil");
}

// Notes the thread each resource was loaded on.
class LoadThreads : public vorn::Utils::aEventReceiver
{
public:
    explicit LoadThreads(vorn::aResManager& manager)
    {
        vorn::Utils::aEventSender<vorn::aResManager>::Connect(&manager, this, &LoadThreads::OnEvent);
    }
    ~LoadThreads() override { ReleaseConnectionList(); }

    int OnEvent(vorn::aResManager*, const int32_t code, void*)
    {
        if (code == vorn::RESMAN_EVENT_LOADED)
            loadedOn = std::this_thread::get_id();
        return 0;
    }

    std::thread::id loadedOn;
};

// The manager's loader threads only compile; the chunk runs later on this thread.
TEST_F(ScriptFileTest, StateLoadedOnAWorkerRunsOnTheMainThread)
{
    Write("rooms/hall/hall.lua", "function OnEnter() entered = (entered or 0) + 1 end\n"
                                 "ran = ctypes:Point(1, 2).y + 40\n");
    manager.SetProcessorCountSource([]() { return 4u; });
    manager.EnableLoadOnMultiThreads(true);
    LoadThreads threads(manager);
    ASSERT_TRUE(manager.AddDirToTask<CLuaScript>(vorn::test::TestFileSystem::Path(L"rooms/hall"), "hall",
                                                 nullptr, nullptr, true, true));
    manager.LoadTasks(vorn::LOAD_MODE_BACKGROUND);
    while (!manager.UpdateLoad())
        std::this_thread::yield();

    EXPECT_NE(threads.loadedOn, std::thread::id());
    EXPECT_NE(threads.loadedOn, std::this_thread::get_id());
    auto* const loaded = manager.GetTyped<CLuaScript>("hall", "hall", true);
    ASSERT_NE(loaded, nullptr);
    CLuaScript room(*loaded);
    ASSERT_TRUE(room.HasPendingChunk());
    EXPECT_EQ(Run(room, "return ran, OnEnter"), "nil,nil");
    room.RunPendingChunk();
    EXPECT_FALSE(room.HasPendingChunk());
    EXPECT_EQ(Run(room, "return ran"), "42");
    EXPECT_TRUE(room.CallFunction("OnEnter"));
    EXPECT_EQ(Run(room, "return entered"), "1");
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(ScriptFileTest, ResourceManagerBinding)
{
    Write("text/hello.txt", "Hello");
    CLuaScript script;
    script.Init();
    EXPECT_EQ(Run(script, "return resm:IsDirExists('testdir:text'), resm:IsDirExists('testdir:nowhere')"),
              "true,false");
    EXPECT_EQ(Run(script, "return resm:AddStringDirToTask('testdir:text', 'g')"), "true");
    EXPECT_EQ(Run(script, "return resm:IsStringExist('hello', 'g')"), "false");
    Run(script, "resm:LoadTasksAtOnce()");
    EXPECT_EQ(Run(script, "return resm:IsStringExist('hello', 'g'), resm:IsStringExist('g:hello', '')"),
              "true,true");
    Run(script, "resm:DeleteResourceGroup('g')");
    EXPECT_EQ(Run(script, "return resm:IsStringExist('hello', 'g')"), "false");
    EXPECT_EQ(Run(script, "return resm:AddSpriteDirToTask('testdir:nowhere', 'g')"), "false");
    EXPECT_NE(Run(script, "return resm:AddSpriteDirToTask('testdir:text')").find("bad argument #2"),
              std::string::npos);
    EXPECT_NE(Run(script, "return resm:AddSpriteDirToTask(1, 'g')").find("bad argument #1"),
              std::string::npos);
}

// A load of more bytes than the frame has time left for is refused before it
// starts, naming the call; in a frame with time for it the same load runs.
TEST_F(ScriptFileTest, ALoadPastWhatTheFrameHasLeftNeverStarts)
{
    constexpr uint64_t kBytes = uint64_t{4} << 20;
    Write("text/big.txt", std::string(kBytes, 'x'));
    CLuaScript script;
    script.Init();
    EXPECT_EQ(Run(script, "return resm:AddStringDirToTask('testdir:text', 'g')"), "true");
    Run(script, "function Load() resm:LoadTasksAtOnce() loaded = resm:IsStringExist('big', 'g') end");
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetQueuedBytes(), kBytes);

    LuaStartFrame(kBytes * kScriptLoadSecondsPerByte / 2);
    EXPECT_FALSE(CallLuaFunction(script.GetState(), "Load"));
    bool named = false;
    for (const std::string& line : log.Lines())
        named = named || line.find("(resm:LoadTasksAtOnce)") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(Run(script, "return loaded"), "nil");
    EXPECT_EQ(manager->GetQueuedBytes(), kBytes) << "the load never started";

    LuaStartFrame();
    log.screen.clear();
    EXPECT_TRUE(CallLuaFunction(script.GetState(), "Load"));
    EXPECT_EQ(Run(script, "return loaded"), "true");
    EXPECT_EQ(manager->GetQueuedBytes(), 0u);

    // A video is streamed as it plays: its load reads none of its bytes.
    Write("video/big.ogv", std::string(kBytes, 'v'));
    EXPECT_EQ(Run(script, "return resm:AddVideoDirToTask('testdir:video', 'g')"), "true");
    EXPECT_EQ(manager->GetQueuedBytes(), 0u);
    LuaStartFrame(kBytes * kScriptLoadSecondsPerByte / 2);
    EXPECT_TRUE(CallLuaFunction(script.GetState(), "Load"));
    LuaEndFrames();
}

// A sound decoded whole at its load is charged by the frames its header states,
// not by its few compressed bytes: a frame with time for reading the file but
// not for decoding it never starts the load. A streamed sound decodes nothing
// at its load.
TEST_F(ScriptFileTest, ASoundDecodedWholeIsChargedByWhatItDecodesTo)
{
    constexpr uint32_t kFrames = 1u << 20;
    constexpr uint64_t kDecoded = uint64_t{kFrames} * 2 * sizeof(float);
    const std::vector<uint8_t> ogg = vorn::test::MakeVorbis(48000, 2, kFrames);
    ASSERT_LT(ogg.size() * 20, kDecoded) << "the test needs a sound that decodes to far more than its bytes";
    const std::string bytes(ogg.begin(), ogg.end());
    Write("sfx/long.ogg", bytes);
    Write("sfx/descript.ion", "\"long.ogg\" StreamPlay=0\n");
    Write("music/long.ogg", bytes);
    Write("broken/long.ogg", bytes.substr(0, 64));
    Write("broken/descript.ion", "\"long.ogg\" StreamPlay=0\n");
    CLuaScript script;
    script.Init();
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    ASSERT_NE(manager, nullptr);

    struct Case
    {
        const char* folder;
        uint64_t decoded;
    };
    for (const Case& c : {Case{"music", 0}, Case{"broken", 0}, Case{"sfx", kDecoded}})
    {
        EXPECT_EQ(Run(script, std::string("return resm:AddSoundDirToTask('testdir:") + c.folder + "', 'g')"), "true");
        EXPECT_EQ(manager->GetQueuedDecodedBytes(), c.decoded) << c.folder;
        if (c.decoded == 0)
            manager->CancelGroupTasks("g");
    }
    // A music track decoded whole is charged the same way at the call that loads it.
    Write("tracks/long.ogg", bytes);
    Write("tracks/descript.ion", "\"long.ogg\" StreamPlay=0\n");
    vorn::MusicPlayer music(1.0f, vorn::test::TestFileSystem::Path(L"tracks"));
    Run(script, "function Track() music:PlayEx('long', false, 1, false) played = true end");
    Run(script, "function Load() resm:LoadTasksAtOnce() loaded = true end");
    for (const char* call : {"Load", "Track"})
    {
        SCOPED_TRACE(call);
        log.screen.clear();
        LuaStartFrame(static_cast<double>(ogg.size()) * kScriptLoadSecondsPerByte +
                      static_cast<double>(kDecoded) * kScriptDecodedSoundSecondsPerByte / 2);
        EXPECT_FALSE(CallLuaFunction(script.GetState(), call));
        bool named = false;
        for (const std::string& line : log.Lines())
            named = named || line.find(std::string(call) == "Load" ? "(resm:LoadTasksAtOnce)" : "(music:Play)") !=
                                 std::string::npos;
        EXPECT_TRUE(named);
        LuaEndFrames();
    }
    EXPECT_EQ(Run(script, "return loaded"), "nil");
    EXPECT_EQ(manager->GetQueuedBytes(), ogg.size()) << "the load never started";
    EXPECT_EQ(Run(script, "return tostring(played) .. music:GetName()"), "nil") << "the track never loaded";

    // The track's load loads whatever the script queued before it too: a frame
    // with time for the track alone never starts it.
    LuaStartFrame(1.5 * (static_cast<double>(ogg.size()) * kScriptLoadSecondsPerByte +
                         static_cast<double>(kDecoded) * kScriptDecodedSoundSecondsPerByte));
    EXPECT_FALSE(CallLuaFunction(script.GetState(), "Track"));
    LuaEndFrames();
    EXPECT_EQ(manager->GetQueuedBytes(), ogg.size()) << "the queued sound was loaded with the track";
    EXPECT_EQ(Run(script, "return tostring(played) .. music:GetName()"), "nil");
}

// Pictures and masks are charged by the pixels their headers state, not by
// their files' few kilobytes: a blank 1-bit PNG of 4096 x 4096 is 2 KB and
// decodes to 64 MiB of ARGB; a mask of 16384 x 16384 is 33 KB and 32 MiB of
// rows. A frame with time for their reading but not their decoding never
// starts the load, whichever queued them; a file the decoder would refuse by
// its header decodes nothing.
TEST_F(ScriptFileTest, PicturesAndMasksAreChargedByTheirPixels)
{
    struct Case
    {
        const char* queue;
        const char* file;
        std::string bytes;
        const std::string& type;
        uint64_t decoded;
    };
    const Case cases[] = {
        {"AddSpriteDirToTask", "big.png", vorn::test::MakeBlankMaskPng(4096, 4096), vorn::aImage::ClassTypeName(),
         uint64_t{4096} * 4096 * 4},
        {"AddMaskDirToTask", "big.mask", vorn::test::MakeBlankMaskPng(16384, 16384), vorn::aMask::ClassTypeName(),
         uint64_t{16384} / 8 * 16384},
        // Over the most pixels a picture may have, and not a mask's kind of PNG.
        {"AddSpriteDirToTask", "huge.png", vorn::test::MakeBlankMaskPng(16384, 16384), vorn::aImage::ClassTypeName(),
         0},
        {"AddMaskDirToTask", "grey.mask", vorn::test::MakePng(64, 64, vorn::test::MakePattern(64, 64)),
         vorn::aMask::ClassTypeName(), 0},
    };
    CLuaScript script;
    script.Init();
    Run(script, "function Load() resm:LoadTasksAtOnce() loaded = true end");
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    int folder = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string name = "pictures" + std::to_string(folder++);
        Write(name + "/" + c.file, c.bytes);
        ASSERT_LT(c.bytes.size(), 64u << 10);
        EXPECT_EQ(Run(script, std::string("return resm:") + c.queue + "('testdir:" + name + "', 'g')"), "true");
        EXPECT_EQ(manager->GetQueuedDecodedBytes(c.type), c.decoded);
        if (c.decoded == 0)
        {
            manager->CancelGroupTasks("g");
            continue;
        }
        log.screen.clear();
        LuaStartFrame(static_cast<double>(manager->GetQueuedBytes()) * kScriptLoadSecondsPerByte + 0.05);
        EXPECT_FALSE(CallLuaFunction(script.GetState(), "Load"));
        LuaEndFrames();
        bool named = false;
        for (const std::string& line : log.Lines())
            named = named || line.find("(resm:LoadTasksAtOnce)") != std::string::npos;
        EXPECT_TRUE(named);
        EXPECT_EQ(Run(script, "return loaded"), "nil");
        EXPECT_EQ(manager->GetQueuedDecodedBytes(c.type), c.decoded) << "the load never started";
        manager->CancelGroupTasks("g");
    }
}

// A picture's or a mask's bytes are inflated as its pixels are made: an honest
// file whose bytes are as many as its pixels' (a photograph, a mask of fine
// detail) costs the larger of its reading and its decoding, not their sum. A
// frame with time for the larger and most of the smaller starts the load: the
// sum is refused by it however little else the call spent, and the honest charge leaves
// the call tens of milliseconds of its own work, on a loaded machine too.
TEST_F(ScriptFileTest, AnHonestPictureIsChargedTheLargerOfItsReadingAndItsDecoding)
{
    std::mt19937 random(66);
    std::vector<uint32_t> noise(1024 * 1024);
    for (uint32_t& pixel : noise)
        pixel = static_cast<uint32_t>(random());
    std::vector<std::vector<uint8_t>> rows(4096, std::vector<uint8_t>(512));
    for (std::vector<uint8_t>& row : rows)
        for (uint8_t& byte : row)
            byte = static_cast<uint8_t>(random());
    struct Case
    {
        const char* queue;
        const char* file;
        std::string bytes;
        const std::string& type;
        double decodedSeconds;
    };
    const Case cases[] = {
        {"AddSpriteDirToTask", "photo.png", vorn::test::MakePng(1024, 1024, noise), vorn::aImage::ClassTypeName(),
         1024.0 * 1024 * 4 * kScriptDecodedPictureSecondsPerByte},
        {"AddMaskDirToTask", "fine.mask", vorn::test::MakeRawPng(4096, 4096, rows), vorn::aMask::ClassTypeName(),
         512.0 * 4096 * kScriptDecodedMaskSecondsPerByte},
    };
    CLuaScript script;
    script.Init();
    Run(script, "function Load() resm:LoadTasksAtOnce() end");
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    int folder = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string name = "honest" + std::to_string(folder++);
        Write(name + "/" + c.file, c.bytes);
        EXPECT_EQ(Run(script, std::string("return resm:") + c.queue + "('testdir:" + name + "', 'g')"), "true");
        const double reading = static_cast<double>(manager->GetQueuedBytes()) * kScriptLoadSecondsPerByte;
        ASSERT_GT(reading, 0.04);
        ASSERT_GT(c.decodedSeconds, 0.04);
        LuaStartFrame(std::max(reading, c.decodedSeconds) + std::min(reading, c.decodedSeconds) * 0.9);
        CallLuaFunction(script.GetState(), "Load");
        LuaEndFrames();
        EXPECT_EQ(manager->GetQueuedBytes(), 0u) << "the load was refused";
        manager->CancelGroupTasks("g");
        manager->DeleteGroup("g");
    }
}

// What a load decodes is what its header was sized by: a file written again
// between its sizing and its load (a data update while the game runs, over a
// loading screen's frames) is refused at its load when it states more.
TEST_F(ScriptFileTest, AFileWrittenAgainAfterItsSizingDecodesNoMoreThanItWasChargedFor)
{
    struct Case
    {
        const char* file;
        std::string small;
        std::string large;
        const std::string& type;
        uint64_t sized;
    };
    const Case cases[] = {
        {"m.mask", vorn::test::MakeBlankMaskPng(16, 16), vorn::test::MakeBlankMaskPng(4096, 4096),
         vorn::aMask::ClassTypeName(), 2u * 16},
        {"p.png", vorn::test::MakePng(16, 16, std::vector<uint32_t>(16 * 16, 0xFF102030u)),
         vorn::test::MakePng(2048, 2048, std::vector<uint32_t>(size_t{2048} * 2048, 0xFF102030u)),
         vorn::aImage::ClassTypeName(), 16u * 16 * 4},
    };
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        Write(std::string("again/") + c.file, c.small);
        ASSERT_TRUE(manager->AddOneResourceToTask(vorn::test::TestFileSystem::Path(L"again"),
                                                  vorn::StringToWString(c.file), c.type, "g", nullptr, nullptr,
                                                  true, true));
        EXPECT_EQ(manager->GetQueuedDecodedBytes(c.type), c.sized);
        Write(std::string("again/") + c.file, c.large);
        log.screen.clear();
        manager->LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        const std::string name = std::string(c.file).substr(0, 1);
        EXPECT_EQ(manager->GetResource(name, "g", c.type, false), nullptr) << "decoded past its sizing";
        EXPECT_TRUE(log.Has("written again since"));
        manager->DeleteGroup("g");
        vorn::aFileSystem::ForgetKeptFiles();
    }
}

// A queued load is charged for the file's bytes as they were at its queueing:
// a file written again with the same sides and many more bytes (after its
// pictures' end) reads past what was charged, and is refused at its load.
TEST_F(ScriptFileTest, AFileWrittenLongerAfterItsSizingReadsNoMoreThanItWasChargedFor)
{
    const std::string small = vorn::test::MakePng(16, 16, std::vector<uint32_t>(16 * 16, 0xFF102030u));
    const std::string longer = small + std::string(size_t{8} << 20, '\0');
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    Write("longer/p.png", small);
    ASSERT_TRUE(manager->AddOneResourceToTask(vorn::test::TestFileSystem::Path(L"longer"), L"p.png",
                                              vorn::aImage::ClassTypeName(), "g", nullptr, nullptr, true, true));
    EXPECT_EQ(manager->GetQueuedBytes(), small.size());
    EXPECT_EQ(manager->GetQueuedDecodedBytes(vorn::aImage::ClassTypeName()), 16u * 16 * 4);
    Write("longer/p.png", longer);
    log.screen.clear();
    manager->LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    EXPECT_EQ(manager->GetResource("p", "g", vorn::aImage::ClassTypeName(), false), nullptr) << "read past its sizing";
    EXPECT_TRUE(log.Has("written again since"));
    manager->DeleteGroup("g");
    vorn::aFileSystem::ForgetKeptFiles();
}

// A sound decoded whole is sized as a picture is: rewritten between its sizing
// and its load (longer, or in another format), it decodes no more than it was
// sized at, whole; played as it is read instead, or refused. The last row's
// first file holds more bytes than the second (padding past its frames), so
// only what the second decodes to tells them apart.
TEST_F(ScriptFileTest, ASoundWrittenAgainAfterItsSizingDecodesNoMoreThanItWasChargedFor)
{
    const std::vector<uint8_t> small = vorn::test::MakeSineWav(8000, 1, 1000);
    const std::vector<uint8_t> longer = vorn::test::MakeSineWav(8000, 1, 1u << 19);
    const std::vector<uint8_t> vorbis = vorn::test::MakeVorbis(48000, 2, 1u << 19);
    std::vector<uint8_t> padded = small;
    padded.resize(vorbis.size() + 4096, 0);
    const struct
    {
        const char* name;
        const std::vector<uint8_t>* first;
        const std::vector<uint8_t>* large;
    } cases[] = {{"longer", &small, &longer}, {"vorbis", &small, &vorbis}, {"vorbis, fewer bytes", &padded, &vorbis}};
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    for (const auto& [name, first, large] : cases)
    {
        SCOPED_TRACE(name);
        Write("again/descript.ion", "\"s.wav\" StreamPlay=0\n");
        Write("again/s.wav", std::string(first->begin(), first->end()));
        ASSERT_TRUE(manager->AddOneResourceToTask(vorn::test::TestFileSystem::Path(L"again"), L"s.wav",
                                                  vorn::aSound::ClassTypeName(), "g", nullptr, nullptr, true, true));
        const uint64_t sized = manager->GetQueuedDecodedBytes(vorn::aSound::ClassTypeName());
        EXPECT_EQ(sized, 1000u * sizeof(float));
        vorn::aFileSystem::ForgetKeptFiles();
        Write("again/s.wav", std::string(large->begin(), large->end()));
        manager->LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        const vorn::aResource* const sound = manager->GetResource("s", "g", vorn::aSound::ClassTypeName(), false);
        // Played as it is read, a sound holds its file's bytes and decodes nothing whole.
        if (sound != nullptr)
        {
            EXPECT_LE(sound->GetHeldBytes(), sized + large->size()) << "decoded whole past its sizing";
        }
        manager->DeleteGroup("g");
        vorn::aFileSystem::ForgetKeptFiles();
    }
}

// The loading screen's total is learnt in the one frame that starts it, which
// no bound stops: it reads no more of a queued file than its header, however
// many files the chapter queues and however large they are, nor does a file
// queued while the screen shows. A sound whose length its first bytes do not
// state takes its share as it loads: within what is left it plays, past it it
// is refused by name.
TEST_F(ScriptFileTest, TheLoadingScreensTotalIsLearntFromHeadersAlone)
{
    constexpr uint32_t kFrames = 1u << 20;
    const std::vector<uint8_t> ogg = vorn::test::MakeVorbis(48000, 2, kFrames);
    ASSERT_GT(ogg.size(), 64u << 10);
    Write("sfx/long.ogg", std::string(ogg.begin(), ogg.end()));
    Write("sfx/descript.ion", "\"long.ogg\" StreamPlay=0\n");
    CLuaScript script;
    script.Init();
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    const uint64_t decoded = uint64_t{kFrames} * 2 * sizeof(float);
    const struct
    {
        uint64_t most;
        bool queuedWhileShown;
        bool loads;
    } cases[] = {
        {uint64_t{512} << 20, false, true},
        {decoded - 1, false, false},
        {uint64_t{512} << 20, true, true},
        {decoded - 1, true, false},
    };
    for (const auto& [most, queuedWhileShown, loads] : cases)
    {
        SCOPED_TRACE(testing::Message() << most << (queuedWhileShown ? ", queued while the screen shows" : ""));
        const auto queue = [&] { EXPECT_EQ(Run(script, "return resm:AddSoundDirToTask('testdir:sfx', 'g')"), "true"); };
        if (!queuedWhileShown)
            queue();
        log.screen.clear();
        EXPECT_EQ(manager->RefuseQueuedDecodingPast(most, L"start."), 0u);
        if (queuedWhileShown)
            queue();
        vorn::aFileSystem::WholeFileBuffer kept;
        uint32_t size = 0;
        EXPECT_FALSE(vorn::aFileSystem::TakeKeptFile(vorn::test::TestFileSystem::Path(L"sfx/long.ogg"), kept, size))
            << "read whole to be sized";
        manager->LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        manager->EndDecodingTotal();
        const vorn::aResource* const sound = manager->GetResource("long", "g", vorn::aSound::ClassTypeName(), false);
        EXPECT_EQ(sound != nullptr, loads);
        if (sound != nullptr)
        {
            EXPECT_EQ(sound->GetHeldBytes(), decoded);
        }
        EXPECT_EQ(log.Has("long.ogg refused"), !loads);
        manager->DeleteGroup("g");
        vorn::aFileSystem::ForgetKeptFiles();
    }
}

// A room's script among the queued files is compiled by the load too: charged
// as a script's own chunk is, so that a load whose reading the frame could pay
// for but whose compiling it could not never starts.
TEST_F(ScriptFileTest, AQueuedRoomScriptIsChargedAsCompiled)
{
    std::string text = "return {";
    for (int i = 0; i < 1'000'000; ++i)
        text += "1,";
    Write("rooms/big.lua", text + "}\n");
    const uint64_t bytes = text.size() + 2;
    CLuaScript script;
    script.Init();
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(manager->AddOneResourceToTask<CLuaScript>(vorn::test::TestFileSystem::Path(L"rooms"), L"big.lua",
                                                          "g", nullptr, nullptr, true, true));
    ASSERT_EQ(manager->GetQueuedBytes(), bytes);
    Run(script, "function Load() resm:LoadTasksAtOnce() loaded = true end");
    // Time enough to read the file, not to compile it.
    LuaStartFrame(static_cast<double>(bytes) * (kScriptLoadSecondsPerByte + kScriptCompiledByteSeconds / 2));
    EXPECT_FALSE(CallLuaFunction(script.GetState(), "Load"));
    bool named = false;
    for (const std::string& line : log.Lines())
        named = named || line.find("(resm:LoadTasksAtOnce)") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_EQ(manager->GetQueuedBytes(), bytes) << "the load never started";
    LuaStartFrame();
    EXPECT_TRUE(CallLuaFunction(script.GetState(), "Load"));
    EXPECT_EQ(Run(script, "return loaded"), "true");
    LuaEndFrames();
}

TEST_F(ScriptFileTest, EveryFileAScriptNamesStaysInsideTheData)
{
    // "testdir:" is the data; "outside" holds a script and a string table that
    // must never be read, whatever name reaches them.
    const vorn::test::TempDir outside;
    outside.Write("x.lua", "escaped = true\n");
    outside.Write("x.txt", "escaped=escaped\n");
    fs.core.SetChapterAssigns({L"testdir"});
    const std::string out = outside.Path().string();
    std::string climb = "zzz:";
    for (int i = 0; i < 20; ++i)
        climb += "../";
    climb += out.substr(1);
    const std::string names[] = {out, climb, "testdir:../" + outside.Path().filename().string(), "userprof:",
                                 "userappdata:", "temp:", "c:" + out};
    const char* const calls[] = {
        "dofile(N .. '/x.lua')",
        "ok = resm:IsDirExists(N)",
        "ok = resm:AddSpriteDirToTask(N, 'g')",
        "ok = resm:AddMaskDirToTask(N, 'g')",
        "ok = resm:AddCursorDirToTask(N, 'g')",
        "ok = resm:AddFontDirToTask(N, 'g')",
        "ok = resm:AddParticleDirToTask(N, 'g')",
        "ok = resm:AddParticleGroupDirToTask(N, 'g')",
        "ok = resm:AddSoundDirToTask(N, 'g')",
        "ok = resm:AddStringDirToTask(N, 'g') resm:LoadTasksAtOnce() ok = ok or resm:IsStringExist('escaped', 'g')",
        "ok = resm:AddAnimDirToTask(N, 'g')",
        "ok = resm:AddVideoDirToTask(N, 'g')",
    };
    CLuaScript script;
    script.Init();
    for (const std::string& name : names)
        for (const char* call : calls)
        {
            log.screen.clear();
            Run(script, "N = [==[" + name + "]==] function Probe() ok = false\n" + call + "\nend");
            EXPECT_TRUE(CallLuaFunction(script.GetState(), "Probe")) << call << " " << name;
            EXPECT_EQ(Run(script, "return escaped, ok"), "nil,false") << call << " " << name;
            // One line names what was refused and the script line that asked.
            bool named = false;
            for (const std::string& line : log.Lines())
                named = named || ((line.find("Outside the game's data, refused: ") != std::string::npos ||
                                   line.find("Parent reference above the assign's folder: ") != std::string::npos) &&
                                  line.find("\"]:2") != std::string::npos);
            EXPECT_TRUE(named) << call << " " << name;
        }
    // The same calls inside the data still work.
    Write("text/hello.txt", "hello=Hello\n");
    Run(script, "function Probe() ok = resm:IsDirExists('testdir:text') end");
    EXPECT_TRUE(CallLuaFunction(script.GetState(), "Probe"));
    EXPECT_EQ(Run(script, "return ok"), "true");
}

// Each refused name is a log line whose text the script chooses: a loop of them,
// or one long name, must not flood the log past the script lines' own bound.
TEST_F(ScriptFileTest, RefusedNamesDoNotFloodTheLog)
{
    fs.core.SetChapterAssigns({L"testdir"});
    CLuaScript script;
    script.Init();
    Run(script, "function Probe() for i = 1, 20000 do resm:IsDirExists('/etc/' .. i) end\n"
                "resm:IsDirExists('zzz:' .. string.rep('y', 1000000)) end");
    const auto start = std::chrono::steady_clock::now();
    // A long frame: the refusals' own cost, not the frame's bound, is what this asks about.
    LuaStartFrame(600.0);
    EXPECT_TRUE(CallLuaFunction(script.GetState(), "Probe"));
    LuaEndFrames();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t bytes = 0;
    for (const std::string& line : log.Lines())
        bytes += line.size();
    EXPECT_LE(log.Lines().size(), 2 + kScriptLineBurst + static_cast<size_t>(2 * seconds * kScriptLinesPerSecond));
    EXPECT_LT(bytes, 512u * 1024u);
    EXPECT_TRUE(log.Has("Outside the game's data, refused: "));
}

} // namespace
} // namespace qe
