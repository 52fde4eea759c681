// A bound C++ method called from Lua a million times through the typed
// dispatcher, against a hand-written lua_CFunction doing the same (check the
// object's class, check the number, call, push the result), in the same run.
// The dispatcher reports its time over the hand-written one as "ratio"; the
// goal is at most 1.5. A method returning an object makes a box (which its
// object remembers until the box is collected): its cost is set against a
// method returning a value type, also a new userdata with a "__gc", as
// "box_ratio".
// Also the cost of the budgets, per kind of loop (arithmetic, tables, strings,
// library calls, engine calls): a state of LuaNewState with the guarded library
// called through LuaBudgetedCall against the same loop in a plain state, both
// twins in each iteration, as "ratio" (the goal at most 1.1).
// Each kind runs idle and again with a busy loop pinned on the benchmark's own
// core ("busy" 1): the thread then waits for its core half the time, which the
// budget must not take for work. Short calls: 20,000 calls of a small hook, as
// a frame of many objects makes. Store puts: a chapter store's SetKey.
// And wstring.sub taking each character of a text in turn, at N and 2N
// characters, against string.sub taking each byte of the same text: a look-up
// that walked the text from its start would grow four times with twice the
// text; "growth" is the time at 2N over the time at N (the goal at most 2.5),
// "ratio" the time over string.sub's at the same size. And a full table grown
// by one key, idle and with the busy loop: its rebuild against its price.
#include "bench/BenchTiming.h"
#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/graphics/GraphicsClasses.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/MediaClasses.h"
#include "quest/script/CLuaWrapResManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/LuaWideString.h"

#include <benchmark/benchmark.h>
#include <lhash.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace
{

using qe::CLuaScriptable;

class CBench : public CLuaScriptable
{
public:
    static void RegisterLuaClass(lua_State* L)
    {
        qe::LuaObjectClass cls(L, "CBench", qe::LuaIndexStyle::Table);
        if (!cls.IsNew())
            return;
        cls.Method("Add", &CBench::Add).Method("Self", &CBench::Self).Method("Vector", &CBench::Vector);
        lua_pushcfunction(L, &HandAdd);
        lua_setfield(L, cls.Index(), "HandAdd");
    }
    void GetMetaTable(lua_State* L) override { RegisterLuaClass(L); }

    int Add(int value)
    {
        total += value;
        return total;
    }

    CBench* Self() { return this; }
    vorn::aVector2 Vector() const { return vorn::aVector2(1.0f, 2.0f); }

    static int HandAdd(lua_State* L)
    {
        auto* const box = static_cast<qe::LuaObjectCell*>(luaL_checkudata(L, 1, "CBench"));
        if (lua_type(L, 2) != LUA_TNUMBER)
            return luaL_argerror(L, 2, "bad argument");
        CBench* const self = static_cast<CBench*>(box->object);
        lua_pushnumber(L, self->Add(static_cast<int>(lua_tonumber(L, 2))));
        return 1;
    }

    int total = 0;
};

double g_handSeconds = 0.0;
double g_valueSeconds = 0.0;

// Runs "for i = 1, 1000000 do o:<method>(1) end" once per iteration.
double RunCalls(benchmark::State& state, const char* method)
{
    lua_State* const L = luaL_newstate();
    luaL_openlibs(L);
    CBench object;
    qe::LuaPushObject(L, &object);
    lua_setglobal(L, "o");
    const std::string code = std::string("for i = 1, 1000000 do o:") + method + "(1) end";
    if (luaL_loadstring(L, code.c_str()) != 0)
    {
        state.SkipWithError("chunk did not compile");
        lua_close(L);
        return 0.0;
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        lua_pushvalue(L, -1);
        seconds += vorn::bench::TimeIteration(state,
                                              [&]
                                              {
                                                  if (lua_pcall(L, 0, 0, 0) != 0)
                                                      state.SkipWithError(lua_tostring(L, -1));
                                              });
    }
    benchmark::DoNotOptimize(object.total);
    lua_close(L);
    return seconds / double(state.iterations());
}

void BM_HandWrittenCFunction(benchmark::State& state)
{
    g_handSeconds = RunCalls(state, "HandAdd");
}

void BM_BoundMethod(benchmark::State& state)
{
    const double seconds = RunCalls(state, "Add");
    if (g_handSeconds > 0.0)
    {
        state.counters["ratio"] = seconds / g_handSeconds;
        state.counters["goal"] = 1.5;
    }
}

void BM_ValueResult(benchmark::State& state)
{
    g_valueSeconds = RunCalls(state, "Vector");
}

void BM_ObjectResult(benchmark::State& state)
{
    const double seconds = RunCalls(state, "Self");
    if (g_valueSeconds > 0.0)
        state.counters["box_ratio"] = seconds / g_valueSeconds;
}

// Loops of each kind of script work, about a tenth of a second each.
struct PLoopKind
{
    const char* name;
    const char* code;
};

const PLoopKind kLoopKinds[] = {
    {"arithmetic", "local s = 0 for i = 1, 4000000 do s = (s + i * 3) % 1000003 end return s"},
    {"string.upper", "local n, s = 0, ('kA'):rep(100) for i = 1, 100000 do n = n + #s:upper() end return n"},
    {"string.lower", "local n, s = 0, ('kA'):rep(100) for i = 1, 100000 do n = n + #s:lower() end return n"},
    {"string.rep", "local n = 0 for i = 1, 200000 do n = n + #('ab'):rep(i % 50) end return n"},
    {"string.sub", "local n, s = 0, ('abcdef'):rep(20) for i = 1, 400000 do n = n + #s:sub(i % 50, 60) end return n"},
    {"string.find plain", "local n, s = 0, ('abcdef'):rep(20) .. 'x' for i = 1, 200000 do "
                          "n = n + s:find('x', 1, true) end return n"},
    {"string.find", "local n = 0 for i = 1, 200000 do n = n + (('k' .. i):find('%d+')) end return n"},
    {"string.match", "local n = 0 for i = 1, 200000 do n = n + #(('key=' .. i):match('^(%w+)=')) end return n"},
    {"string.gmatch", "local n = 0 for i = 1, 50000 do for w in ('a b c ' .. i):gmatch('%w+') do n = n + 1 end end "
                      "return n"},
    {"string.gsub", "local n = 0 for i = 1, 100000 do n = n + #(('a b c ' .. i):gsub('%s', '_')) end return n"},
    {"string.format", "local n = 0 for i = 1, 200000 do n = n + #string.format('%d:%s', i, 'x') end return n"},
    {"string.reverse", "local n = 0 for i = 1, 200000 do n = n + #('k' .. i):reverse() end return n"},
    {"string.byte/char", "local n = 0 for i = 1, 300000 do n = n + string.byte(string.char(i % 256)) end return n"},
    {"table.concat", "local n, t = 0, {'a', 'b', 'c', 'd', 'e'} for i = 1, 200000 do n = n + #table.concat(t, ',') end "
                     "return n"},
    {"joining a text", "local s = '' for i = 1, 2000 do s = s .. ('x'):rep(50) end return #s"},
    // Hash and array parts grown from empty: each rebuild is charged before it runs.
    {"table fills", "local n = 0 for r = 1, 10 do local t, u = {}, {} for i = 1, 20000 do t[i + 0.5] = i u[i] = i end "
                    "n = n + #u end return n"},
    // next over a front of a million empty slots, made once: the budgeted walk
    // reads the frame's clock every 16,384 of them.
    {"next over empty slots", "if not T then T = {} for i = 1, 2^20 do T[i] = i end for i = 1, 2^20 do T[i] = nil end "
                              "end local n = 0 for r = 1, 20 do if next(T) == nil then n = n + 1 end end return n"},
    {"tables", "local n = 0 for r = 1, 20 do local t = {} for i = 1, 10000 do t[#t + 1] = (i * 7919) % 10007 "
               "table.insert(t, i) end table.sort(t) n = n + #t t.name = 'k' .. r end return n"},
    {"strings", "local n = 0 for i = 1, 60000 do local s = ('k' .. i):rep(2) n = n + #s:upper() "
                "+ (s:find('1', 1, true) or 0) + (s:find('%d+') or 0) + #s:sub(2, 4) end return n"},
    {"library", "local n, f = 0, function(x) return x end for i = 1, 300000 do n = n + math.floor(i / 3) "
                "+ select('#', i, i) + (pcall(f, i) and 1 or 0) + #tostring(i) end return n"},
    {"engine", "local n = 0 for i = 1, 1000000 do n = o:Add(1) end return n"},
    {"store puts", "local n = 0 for i = 1, 200000 do store:SetKey('k' .. (i % 100), i) end return n"},
    // A script's own text compiled: names, conditions, loops with breaks.
    {"compiling", "local src = ('local a, b = x or y, x and y '):rep(20) .. ('if a and b or x then y = 1 elseif b "
                  "then y = 2 else y = 3 end for i = 1, 3 do if a or b then break end end '):rep(100) "
                  "local n = 0 for i = 1, 40 do n = n + (loadstring(src) and 1 or 0) end return n"},
    // A long chunk of plain tokens: the frame is checked every few thousand of them.
    {"compiling a long chunk", "local src = 'return {' .. ('1, x, \"a\", '):rep(10000) .. '}' "
                               "local n = 0 for i = 1, 4 do n = n + (loadstring(src) and 1 or 0) end return n"},
};

// A thread that spins on the core the calling thread runs on, both pinned to
// it, for as long as it lives.
class PBusyNeighbour
{
public:
    PBusyNeighbour()
    {
        sched_getaffinity(0, sizeof(m_saved), &m_saved);
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof(one), &one);
        m_thread = std::thread(
            [this, one]
            {
                sched_setaffinity(0, sizeof(one), &one);
                while (!m_stop.load(std::memory_order_relaxed))
                {
                }
            });
    }
    ~PBusyNeighbour()
    {
        m_stop = true;
        m_thread.join();
        sched_setaffinity(0, sizeof(m_saved), &m_saved);
    }
    PBusyNeighbour(const PBusyNeighbour&) = delete;
    PBusyNeighbour& operator=(const PBusyNeighbour&) = delete;

private:
    cpu_set_t m_saved{};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};


// A state as the game makes one (budgets and guarded library), or a plain one.
lua_State* POpenLoopState(bool budgeted, CBench& object, qe::CGameDataStore& store)
{
    lua_State* const L = budgeted ? qe::LuaNewState() : luaL_newstate();
    luaL_openlibs(L);
    if (budgeted)
        qe::LuaInstallLibraryGuards(L);
    qe::LuaPushObject(L, &object);
    lua_setglobal(L, "o");
    qe::LuaPushObject(L, &store);
    lua_setglobal(L, "store");
    return L;
}

// The twins of one kind in each iteration: the loop in a budgeted state called
// as the engine calls a hook, and in a plain state; "ratio" is the budgeted
// twin's processor time over the plain one's (the goal at most 1.1).
void BM_BudgetPerLoopKind(benchmark::State& state)
{
    const PLoopKind& kind = kLoopKinds[state.range(0)];
    const bool busy = state.range(1) != 0;
    state.SetLabel(std::string(kind.name) + (busy ? ", busy core" : ""));
    std::unique_ptr<PBusyNeighbour> neighbour = busy ? std::make_unique<PBusyNeighbour>() : nullptr;
    CBench object;
    qe::CGameDataStore store;
    lua_State* const states[2] = {POpenLoopState(true, object, store), POpenLoopState(false, object, store)};
    for (lua_State* const L : states)
    {
        if (luaL_loadstring(L, kind.code) != 0)
            state.SkipWithError("chunk did not compile");
    }
    double seconds[2] = {0.0, 0.0};
    int round = 0;
    for (auto _ : state)
    {
        // Each twin goes first every other round: the one run first paid more.
        ++round;
        for (int k = 0; k < 2; ++k)
        {
            const int twin = (k + round) % 2;
            lua_State* const L = states[twin];
            lua_pushvalue(L, -1);
            seconds[twin] += vorn::bench::ThreadSeconds(
                [&]
                {
                    const int status = twin == 0 ? qe::LuaBudgetedCall(L, 0, 1) : lua_pcall(L, 0, 1, 0);
                    if (status != 0)
                        state.SkipWithError(lua_tostring(L, -1));
                    lua_pop(L, 1);
                });
        }
    }
    qe::LuaCloseState(states[0]);
    lua_close(states[1]);
    if (seconds[1] > 0.0)
    {
        state.counters["ratio"] = seconds[0] / seconds[1];
        state.counters["goal"] = 1.1;
    }
}

// 20,000 calls of a small hook from the engine, each an outermost call.
void BM_BudgetShortCalls(benchmark::State& state)
{
    const bool busy = state.range(0) != 0;
    state.SetLabel(busy ? "short calls, busy core" : "short calls");
    std::unique_ptr<PBusyNeighbour> neighbour = busy ? std::make_unique<PBusyNeighbour>() : nullptr;
    CBench object;
    qe::CGameDataStore store;
    lua_State* const states[2] = {POpenLoopState(true, object, store), POpenLoopState(false, object, store)};
    for (lua_State* const L : states)
        luaL_dostring(L, "function OnUpdate(x) n = (n or 0) + x end");
    double seconds[2] = {0.0, 0.0};
    int round = 0;
    for (auto _ : state)
    {
        // Each twin goes first every other round: the one run first paid more.
        ++round;
        for (int k = 0; k < 2; ++k)
        {
            const int twin = (k + round) % 2;
            lua_State* const L = states[twin];
            seconds[twin] += vorn::bench::ThreadSeconds(
                [&]
                {
                    for (int i = 0; i < 20000; ++i)
                    {
                        lua_getglobal(L, "OnUpdate");
                        lua_pushnumber(L, 1);
                        const int status = twin == 0 ? qe::LuaBudgetedCall(L, 1, 0) : lua_pcall(L, 1, 0, 0);
                        if (status != 0)
                        {
                            state.SkipWithError(lua_tostring(L, -1));
                            lua_pop(L, 1);
                        }
                    }
                });
        }
    }
    qe::LuaCloseState(states[0]);
    lua_close(states[1]);
    if (seconds[1] > 0.0)
    {
        state.counters["ratio"] = seconds[0] / seconds[1];
        state.counters["us_per_call"] = seconds[0] / double(state.iterations()) / 20000 * 1e6;
        state.counters["plain_us_per_call"] = seconds[1] / double(state.iterations()) / 20000 * 1e6;
        state.counters["goal"] = 1.1;
    }
}

// What an outermost call must pay to measure itself: a read of the clock at
// its start and one at its end ("ns_per_read"), set against the short call's
// plain twin above. The budget reads the time-stamp counter where it runs at
// one rate.
void BM_ClockRead(benchmark::State& state)
{
    const bool thread = state.range(0) == 1;
    const bool counter = state.range(0) == 2;
    state.SetLabel(counter ? "time-stamp counter" : thread ? "thread processor time" : "steady clock");
    double sink = 0.0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += vorn::bench::ThreadSeconds(
            [&]
            {
                for (int i = 0; i < 1000; ++i)
                {
                    if (counter)
                    {
#if defined(__x86_64__)
                        sink += double(__rdtsc());
#endif
                    }
                    else if (thread)
                    {
                        timespec now{};
                        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
                        sink += double(now.tv_nsec);
                    }
                    else
                        sink += double(std::chrono::steady_clock::now().time_since_epoch().count());
                }
            });
    }
    benchmark::DoNotOptimize(sink);
    state.counters["ns_per_read"] = seconds / (double(state.iterations()) * 1000) * 1e9;
}

// Seconds of each loop by its text's characters.
std::map<int64_t, double> g_stringSub;
std::map<int64_t, double> g_wideSub;

// Takes each character (wstring) or byte (string) of a text of two-byte
// characters in turn; the text is made before the timing.
double RunSubEach(benchmark::State& state, bool wide)
{
    lua_State* const L = luaL_newstate();
    luaL_openlibs(L);
    qe::OpenWideString(L);
    lua_pushinteger(L, static_cast<lua_Integer>(state.range(0)));
    lua_setglobal(L, "n");
    const char* const code = wide ? "local s = string.rep('\\195\\169', n)\n"
                                    "return function() local sub = wstring.sub\n"
                                    "for i = 1, wstring.len(s) do sub(s, i, i) end end"
                                  : "local s = string.rep('\\195\\169', n)\n"
                                    "return function() local sub = string.sub\n"
                                    "for i = 1, #s do sub(s, i, i) end end";
    if (luaL_dostring(L, code) != 0)
    {
        state.SkipWithError("chunk did not run");
        lua_close(L);
        return 0.0;
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        lua_pushvalue(L, -1);
        seconds += vorn::bench::TimeIteration(state,
                                              [&]
                                              {
                                                  if (lua_pcall(L, 0, 0, 0) != 0)
                                                      state.SkipWithError(lua_tostring(L, -1));
                                              });
    }
    lua_close(L);
    return seconds / double(state.iterations());
}

void BM_StringSubEach(benchmark::State& state)
{
    const double seconds = RunSubEach(state, false);
    g_stringSub[state.range(0)] = seconds;
    const auto half = g_stringSub.find(state.range(0) / 2);
    if (half != g_stringSub.end() && half->second > 0.0)
        state.counters["growth"] = seconds / half->second;
}

void BM_WideStringSubEach(benchmark::State& state)
{
    const double seconds = RunSubEach(state, true);
    g_wideSub[state.range(0)] = seconds;
    const auto baseline = g_stringSub.find(state.range(0));
    if (baseline != g_stringSub.end() && baseline->second > 0.0)
        state.counters["ratio"] = seconds / baseline->second;
    const auto half = g_wideSub.find(state.range(0) / 2);
    if (half != g_wideSub.end() && half->second > 0.0)
    {
        state.counters["growth"] = seconds / half->second;
        state.counters["goal"] = 2.5;
    }
}

// A table filled with keys a script chose to share one hash chain (numbers
// whose 32-bit halves sum alike; 256-byte strings differing only in bytes a
// sampling string hash skips) against the same fill with ordinary keys of the
// same kinds, both in each iteration: "ratio" is crafted over ordinary (a
// shared chain makes the fill grow with the square of the keys).
void BM_TableFillCraftedKeys(benchmark::State& state)
{
    static const char* const kFills[][2] = {
        {"local t = {} for i = 0, 19999 do t[2 + (i * 4294967296 + 305419896 - i) * 2 ^ -51] = i end",
         "local t = {} for i = 0, 19999 do t[i + 0.5] = i end"},
        {"local t, head = {}, string.rep('k', 252) local c = string.char "
         "for i = 0, 19999 do t[head .. c(97 + i % 26, 97 + i / 26 % 26, 97 + i / 676 % 26) .. 'k'] = i end",
         "local t, head = {}, string.rep('k', 252) local c = string.char "
         "for i = 0, 19999 do t[head .. 'k' .. c(97 + i % 26, 97 + i / 26 % 26, 97 + i / 676 % 26)] = i end"},
    };
    const char* const* const fill = kFills[state.range(0)];
    lua_State* const L = luaL_newstate();
    luaL_openlibs(L);
    const auto run = [&](const char* code)
    {
        if (luaL_dostring(L, code) != 0)
            state.SkipWithError(lua_tostring(L, -1));
        lua_gc(L, LUA_GCCOLLECT, 0);
    };
    double crafted = 0.0;
    double ordinary = 0.0;
    for (auto _ : state)
    {
        crafted += vorn::bench::ProcessorTimeIteration(state, [&] { run(fill[0]); });
        ordinary += vorn::bench::ProcessorSeconds([&] { run(fill[1]); });
    }
    lua_close(L);
    if (ordinary > 0.0)
        state.counters["ratio"] = crafted / ordinary;
    state.SetLabel(state.range(0) == 0 ? "numbers" : "strings");
}

// What a new string costs to hash, every byte read, against copying its bytes
// (which making it does anyway), per byte: "ratio" is hashing over copying.
void BM_StringHashPerByte(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'q');
    std::string copy(text.size(), ' ');
    luai_hashinit();
    double hashing = 0.0;
    double copying = 0.0;
    unsigned sink = 0;
    for (auto _ : state)
    {
        hashing += vorn::bench::ProcessorTimeIteration(state,
                                                       [&]
                                                       {
                                                           for (int i = 0; i < 64; ++i)
                                                               sink += luai_hashbytes(text.data(), text.size());
                                                       });
        copying += vorn::bench::ProcessorSeconds(
            [&]
            {
                for (int i = 0; i < 64; ++i)
                {
                    std::memcpy(copy.data(), text.data(), text.size());
                    benchmark::ClobberMemory();
                }
            });
    }
    benchmark::DoNotOptimize(sink);
    const double bytes = 64.0 * double(text.size()) * double(state.iterations());
    state.counters["ns_per_byte"] = hashing * 1e9 / bytes;
    if (copying > 0.0)
        state.counters["ratio"] = hashing / copying;
}

// A full table of 2^k hash slots grown by one key, in a plain state: the
// rebuild's processor time (the thread's) against what the budget charges it
// ("charged_over_cost", near 1 when the price is near the cost), idle and with
// a busy loop on the same core.
// A store's put, against the map assignment it makes (the named baseline,
// Arg 0): range(1) 0 changes 100 keys in turn, 1 adds 20,000 new keys a round
// (the store's memory charge grows in steps as it fills).
void BM_StorePut(benchmark::State& state)
{
    const bool store = state.range(0) != 0;
    const bool fresh = state.range(1) != 0;
    state.SetLabel(std::string(store ? "store SetValue" : "map assignment (baseline)") +
                   (fresh ? ", new keys" : ", 100 keys changed"));
    std::vector<std::string> keys;
    for (int i = 0; i < 20000; ++i)
        keys.push_back("key" + std::to_string(fresh ? i : i % 100));
    qe::CGameDataStore values;
    std::map<std::string, vorn::aVariant> map;
    vorn::aVariant value;
    int round = 0;
    for (auto _ : state)
    {
        ++round;
        for (size_t i = 0; i < keys.size(); ++i)
        {
            value.SetInt(round + static_cast<int>(i));
            if (store)
                values.SetValue(keys[i], value);
            else
                map[keys[i]] = value;
        }
        state.PauseTiming();
        if (fresh)
        {
            values.Clear();
            map.clear();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

void BM_RehashPrice(benchmark::State& state)
{
    const double slots = static_cast<double>(int64_t{1} << state.range(0));
    const bool busy = state.range(1) != 0;
    state.SetLabel(busy ? "busy core" : "idle");
    std::unique_ptr<PBusyNeighbour> neighbour = busy ? std::make_unique<PBusyNeighbour>() : nullptr;
    lua_State* const L = luaL_newstate();
    luaL_openlibs(L);
    const std::string fill = "t = nil collectgarbage() t = {} for i = 1, " +
                             std::to_string(int64_t{1} << state.range(0)) + " do t[i + 0.5] = i end";
    double seconds = 0.0;
    for (auto _ : state)
    {
        if (luaL_dostring(L, fill.c_str()) != 0)
            state.SkipWithError(lua_tostring(L, -1));
        // The collector's own steps are not the rebuild's.
        lua_gc(L, LUA_GCCOLLECT, 0);
        lua_gc(L, LUA_GCSTOP, 0);
        lua_getglobal(L, "t");
        lua_pushstring(L, "one more");
        lua_pushnumber(L, 1);
        const double grown = vorn::bench::ThreadSeconds([&] { lua_rawset(L, -3); });
        lua_pop(L, 1);
        lua_gc(L, LUA_GCRESTART, 0);
        state.SetIterationTime(grown);
        seconds += grown;
    }
    lua_close(L);
    const double cost = seconds / static_cast<double>(state.iterations());
    state.counters["ns_per_slot"] = cost / slots * 1e9;
    state.counters["charged_over_cost"] = qe::LuaRehashSeconds(slots) / cost;
}

// string.rep of one letter to a long result: the library's own (0), against
// the guarded state's (1), which builds the result by doubling; ns_per_byte is
// the processor time against what the guard charges a byte.
void BM_StringRepOneLetter(benchmark::State& state)
{
    lua_State* const L = luaL_newstate();
    luaL_openlibs(L);
    if (state.range(1) != 0)
        qe::LuaInstallLibraryGuards(L);
    lua_pushinteger(L, static_cast<lua_Integer>(state.range(0)));
    lua_setglobal(L, "n");
    if (luaL_dostring(L, "return function() local s = string.rep('x', n) end") != 0)
    {
        state.SkipWithError("chunk did not run");
        lua_close(L);
        return;
    }
    double seconds = 0.0;
    for (auto _ : state)
    {
        lua_pushvalue(L, -1);
        const double took = vorn::bench::ThreadSeconds(
            [&]
            {
                if (lua_pcall(L, 0, 0, 0) != 0)
                    state.SkipWithError(lua_tostring(L, -1));
            });
        lua_gc(L, LUA_GCCOLLECT, 0);
        state.SetIterationTime(took);
        seconds += took;
    }
    lua_close(L);
    const double perByte = seconds / static_cast<double>(state.iterations()) / static_cast<double>(state.range(0));
    state.counters["ns_per_byte"] = perByte * 1e9;
    state.counters["charged_ns_per_byte"] = (2 * qe::kScriptFreshByteSeconds + qe::kScriptWalkedByteSeconds) * 1e9;
}

// A long string an engine call takes, against the same call given one byte, a
// byte: resm:IsSoundExist (copied, then looked up as a name) and
// resm:IsStringExist (its group's name). "ns_per_byte" is this thread's time
// a byte beyond the short call's; "charged_ns_per_byte" what LPCD::GetString
// charges it.
void BM_ArgumentBytes(benchmark::State& state)
{
    static const bool registered = []
    {
        vorn::RegisterCoreClasses();
        vorn::RegisterGraphicsClasses();
        vorn::RegisterMediaClasses();
        return true;
    }();
    benchmark::DoNotOptimize(registered);
    vorn::aFileSystem::aFSCore core;
    if (!core.RegisterPlugins())
        std::abort();
    vorn::aResManager manager;
    qe::CLuaWrapResManager resm;
    lua_State* const L = luaL_newstate();
    luaL_openlibs(L);
    qe::LuaPushObject(L, &resm);
    lua_setglobal(L, "resm");
    const char* const call = state.range(1) == 0 ? "resm:IsSoundExist(s, 'g')" : "resm:IsStringExist('k', s)";
    state.SetLabel(call);
    const std::string code = std::string("local s, short = string.rep('a', ") + std::to_string(state.range(0)) +
                             "), 'a' return function() " + call + " end, function() local s = short " + call +
                             " end";
    if (luaL_dostring(L, code.c_str()) != 0)
    {
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    double seconds[2] = {0.0, 0.0};
    for (auto _ : state)
    {
        for (int k = 0; k < 2; ++k)
        {
            lua_pushvalue(L, k == 0 ? -2 : -1);
            seconds[k] += vorn::bench::ThreadSeconds(
                [&]
                {
                    if (lua_pcall(L, 0, 0, 0) != 0)
                        state.SkipWithError(lua_tostring(L, -1));
                });
        }
    }
    lua_close(L);
    const double bytes = static_cast<double>(state.range(0)) * static_cast<double>(state.iterations());
    state.counters["ns_per_byte"] = (seconds[0] - seconds[1]) / bytes * 1e9;
    state.counters["charged_ns_per_byte"] = qe::kScriptArgumentByteSeconds * 1e9;
}

// A block the size of those the allocator charges as fresh pages, made and
// first written once (a string or table array of that size is written
// whole as it is made): this thread's time a byte against the charge.
// Freed each time, the allocator hands such blocks back to the system.
void BM_FreshBlockBytes(benchmark::State& state)
{
    const size_t bytes = static_cast<size_t>(state.range(0));
    double seconds = 0.0;
    for (auto _ : state)
    {
        seconds += vorn::bench::ThreadSeconds(
            [&]
            {
                char* const block = static_cast<char*>(std::malloc(bytes));
                if (block == nullptr)
                    std::abort();
                benchmark::DoNotOptimize(block);
                std::memset(block, 1, bytes);
                benchmark::ClobberMemory();
                std::free(block);
            });
    }
    state.counters["ns_per_byte"] = seconds / (static_cast<double>(bytes) * double(state.iterations())) * 1e9;
    state.counters["charged_ns_per_byte"] = qe::kScriptFreshByteSeconds * 1e9;
}

} // namespace

BENCHMARK(BM_ArgumentBytes)->ArgsProduct({{1 << 20, 16 << 20}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_FreshBlockBytes)->Arg(1 << 20)->Arg(16 << 20)->Arg(64 << 20)->Unit(benchmark::kMillisecond)->MinTime(0.3);
BENCHMARK(BM_StringRepOneLetter)
    ->ArgsProduct({{1 << 20, 14 << 20}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
BENCHMARK(BM_StorePut)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_RehashPrice)
    ->ArgsProduct({{12, 16, 18, 20}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.3);
BENCHMARK(BM_StringSubEach)->Arg(20000)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_WideStringSubEach)->Arg(20000)->Arg(40000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BudgetPerLoopKind)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kLoopKinds)) - 1, 1), {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_BudgetShortCalls)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ClockRead)->Arg(0)->Arg(1)->Arg(2)->MinTime(0.2);
BENCHMARK(BM_HandWrittenCFunction)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BoundMethod)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ValueResult)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ObjectResult)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_TableFillCraftedKeys)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_StringHashPerByte)->Arg(64)->Arg(1 << 20)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(0.2);
