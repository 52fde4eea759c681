#pragma once

// The bounds every script state runs within. A chapter is data anyone may make:
// a loop without end, a string or table that grows each frame, or a library call
// of unbounded time must end in a script error, never freeze or kill the game.
//
// - Instructions: each call from the engine into a state (a hook, a chunk, a
//   global look-up) may run kScriptInstructionBudget Lua instructions; the work
//   of the library functions and of allocations is charged as instructions too.
//   Past the budget the call ends in an error that script code cannot catch
//   (pcall, xpcall, coroutine.resume and load hand it on).
// - Memory: each state allocates at most kScriptMemoryBudget while script code
//   runs; the engine's own work on the state outside a protected call may use
//   kScriptMemoryReserve more, so that it never meets a refusal it cannot catch.
// - Strings: string.rep and table.concat make at most kScriptStringLimit bytes;
//   a pattern is refused when it nests deeper than kScriptPatternDepth, and the
//   most steps its matching could take on that subject are charged first.

#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qe
{

constexpr uint64_t kScriptInstructionBudget = 20'000'000;
// The count hook runs after this many instructions.
constexpr int kScriptHookStep = 1000;
// Allocated bytes and bytes a library function walks are charged at this many
// bytes an instruction (about what handling a byte costs next to an instruction).
constexpr uint64_t kScriptBytesPerInstruction = 4;
// A caught error unwinds the C++ stack: it costs as much as this many instructions.
constexpr double kScriptErrorCost = 1000;
// A backstop for work the count cannot see (comparing long strings, say): the
// thread's processor time a call, less the time spent in engine calls.
constexpr double kScriptSecondsPerCall = 5.0;
// The engine calls' time left out of that, at most: past it their time is the
// script's too, or a loop of slow engine calls would run on for hours.
constexpr double kScriptEngineSecondsPerCall = 30.0;
constexpr size_t kScriptMemoryBudget = size_t{64} << 20;
// As large as the budget: one new string or box pushed by the engine may double
// a table of the state (the strings' own table, say), and a script can make
// that table as large as its budget allows.
constexpr size_t kScriptMemoryReserve = kScriptMemoryBudget;
constexpr size_t kScriptStringLimit = size_t{16} << 20;
constexpr int kScriptPatternDepth = 200;
// unpack's result count (the C stack's slot limit).
constexpr int kScriptUnpackLimit = 7900;

// What the last-resort panic handler throws: an error reached a state outside
// every protected call. The state is left reset; the text names the error.
class LuaPanicError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A new state whose allocations, instructions and panics follow the budgets
// above; null when even that cannot be allocated. Close it with LuaCloseState.
lua_State* LuaNewState();
void LuaCloseState(lua_State* L);

// Bytes the state holds now (0 for a state LuaNewState did not make).
size_t LuaMemoryInUse(lua_State* L);

// An entry of the engine into the state: the outermost one starts a fresh
// instruction budget. Nothing for a state LuaNewState did not make.
class LuaBudgetScope
{
public:
    explicit LuaBudgetScope(lua_State* L);
    ~LuaBudgetScope();
    LuaBudgetScope(const LuaBudgetScope&) = delete;
    LuaBudgetScope& operator=(const LuaBudgetScope&) = delete;

private:
    void* m_budget;
    bool m_resumed = false;
};

// The engine's work for a script (a bound function loading a room, say): its
// time is not the script's and does not count against the backstop.
class LuaEngineCallScope
{
public:
    explicit LuaEngineCallScope(lua_State* L);
    ~LuaEngineCallScope();
    LuaEngineCallScope(const LuaEngineCallScope&) = delete;
    LuaEngineCallScope& operator=(const LuaEngineCallScope&) = delete;

private:
    void* m_budget;
};

// lua_pcall inside a LuaBudgetScope. A state whose budget this call's outer
// entry has used up runs nothing more: the error is refused at once.
int LuaBudgetedCall(lua_State* L, int nargs, int nresults);
// The same; refused tells whether it was refused without running.
int LuaBudgetedCall(lua_State* L, int nargs, int nresults, bool* refused);

// Runs fn(L) protected inside a LuaBudgetScope (engine work that allocates on
// the state: publishing globals, building tables). False, with the error logged
// under what, when it failed.
bool LuaRunProtected(lua_State* L, lua_CFunction fn, void* data, const char* what);

// A state that still holds its memory budget after a collection keeps what its
// scripts made but runs nothing more: every later call is refused without a line.
void LuaEndState(lua_State* L);
bool LuaStateEnded(lua_State* L);
// True when the current entry has used its instruction budget up.
bool LuaBudgetExhausted(lua_State* L);

// Charges work done outside the Lua machine (in instructions); raises the
// budget error when the budget is gone. Only from functions Lua called.
// doing names the work in the error.
void LuaChargeWork(lua_State* L, double instructions, const char* doing);

// The global function the engine looked up (on top of the stack) is remembered,
// so that the call of that function can name it in a budget error.
void LuaNoteLookUp(lua_State* L, const char* name);
// The name noted for the function at functionIndex (empty for another one);
// the note is cleared.
std::string LuaTakeLookUp(lua_State* L, int functionIndex);

// The file a chunk was compiled from, as its chapter names it
// ("_Chapters/Gate/Loft.lua"), kept by chunk name for the state's error lines.
void LuaNoteChunkPath(lua_State* L, const std::string& chunk, const std::string& path);
// The path noted for that chunk name; empty for none.
std::string LuaChunkPath(lua_State* L, const std::string& chunk);

// The log line for a failed call into a script: the error text, and for the
// budget errors what ran and which budget it met. status is lua_pcall's result.
std::string LuaDescribeFailure(lua_State* L, int status, const std::string& errorText, const char* what,
                               const std::string& where);

// Replaces the library functions whose time or size the budgets cannot see
// (pcall, xpcall, coroutine.resume, string.rep, the pattern functions,
// table.concat, table.insert, table.sort, unpack) with checked ones. Run once
// the libraries are open, before other tables copy their functions.
void LuaInstallLibraryGuards(lua_State* L);

} // namespace qe
