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
// - Time: all calls into scripts in one frame share kScriptSecondsPerFrame of
//   the thread's processor time. The clock is read only when a coarse tick kept
//   by a thread of its own has moved (about once a millisecond), so a check
//   costs a load, not a system call.
// - Memory: each state allocates at most kScriptMemoryBudget while script code
//   runs; the engine's own work on the state outside a protected call may use
//   kScriptMemoryReserve more, so that it never meets a refusal it cannot catch.
//   All states together count against the game's one memory account as well;
//   inside a protected call a refusal there is a memory error like the budget's.
//   A block of kScriptFreshBlockBytes or more is charged to the frame's time
//   as fresh pages before it is made; one the frame cannot pay is refused as
//   the frame's stop.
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
// Work in C is charged as what it costs, measured on the game's build: an
// instruction of the Lua machine takes about this long, and the bytes that
// kinds of work touch about these times each.
constexpr double kScriptSecondsPerInstruction = 5.5e-9;
// A byte a library function walks (a find, a join): about a quarter of an instruction.
constexpr double kScriptWalkedByteSeconds = kScriptSecondsPerInstruction / 4;
// A block the state allocates, filled once (a new string, a grown table).
constexpr double kScriptAllocatedByteSeconds = 0.5e-9;
// A byte of a block too large for the allocator to reuse, first touched: each
// page is new to the process (measured on this kind of machine at about 10 ns).
constexpr double kScriptFreshByteSeconds = 10e-9;
// A block the state's allocator makes or grows to this size or more (malloc
// maps such blocks anew) is charged at that rate for its size, before it is made.
constexpr size_t kScriptFreshBlockBytes = size_t{1} << 20;
// A byte taken through the library's buffer one at a time (upper, lower, reverse, format).
constexpr double kScriptBufferedByteSeconds = 27e-9;
// A byte of two strings compared (sorting, "<").
constexpr double kScriptComparedByteSeconds = 0.03e-9;
// A byte the state holds, in a full collection.
constexpr double kScriptCollectedByteSeconds = 2e-9;
// A byte of a chunk compiled (a table constructor of short numbers, the costliest text).
constexpr double kScriptCompiledByteSeconds = 100e-9;
// A name compared with one local in scope while compiling: a chunk of many
// locals in deeply nested functions compares each name with them all (2.87 s
// for 1.6 billion in one loadstring), which its bytes do not show.
constexpr double kScriptComparedLocalSeconds = 2e-9;
// A byte of a date's format (a calendar conversion for every two bytes).
constexpr double kScriptDateFormatByteSeconds = 300e-9;
// A hash slot of a table rebuilt as it grows (walked, its key hashed and
// moved): this while the table fits the caches, that much more for each
// doubling past kScriptRehashCachedSlots, at most the last. Its new part's
// bytes are charged as allocated.
constexpr double kScriptRehashedSlotSeconds = 30e-9;
constexpr double kScriptRehashedSlotSecondsPerDoubling = 16e-9;
constexpr double kScriptRehashCachedSlots = 4096;
constexpr double kScriptRehashedSlotSecondsMost = 150e-9;
// What a table's rebuild of slots hash slots is charged.
double LuaRehashSeconds(double slots);
// A caught error unwinds the C++ stack: it costs about a thousand instructions.
constexpr double kScriptErrorSeconds = 1000 * kScriptSecondsPerInstruction;
// What one frame's scripts may cost: the thread's processor time of every call
// from the engine into any script, with the engine calls it makes and the work
// in C it sets off (comparing long strings, growing a table) counted. Processor
// time, not the clock's: a busy machine stops no honest hook.
constexpr double kScriptSecondsPerFrame = 2.0;
// Once a frame's scripts have cost that, the further calls into scripts that
// frame may still cost this part of it between them, so that a costly hook does
// not stop the cheap ones after it (a restore, a save).
constexpr double kScriptFramePartAfterSpent = 1.0 / 8;
// A hook that met a budget by its own work in this many of the game's last
// kScriptRetireFrames frames (about five seconds) is called no more, whether it
// was called in each of those frames or now and then; costly calls further
// apart (an event handler's costly case) never add up.
constexpr int kScriptStopsToRetire = 3;
constexpr int kScriptRetireFrames = 300;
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
};

// A frame of the game starts: its scripts' account starts anew with seconds
// of processor time.
void LuaStartFrame(double seconds = kScriptSecondsPerFrame);
// Back to no frames, as in tools: each outermost call is a frame of its own.
void LuaEndFrames();
// Work of the frame that no script's call holds (a player's page turn): the
// seconds the frame's account gives it, as it would give a call starting now,
// and its time charged there, so that it and the frame's calls together stay
// within the frame's bound. Main thread only, outside a script's call; without
// frames, a frame's whole account.
double LuaFrameSecondsLeft();
void LuaChargeFrame(double seconds);

// Engine work a script's call sets going whose size the game's own caps bound
// (a save written, a saved game read back): charging it to the script would
// stop honest hooks, so it runs as the engine's work between the frame's calls
// does, charged to no script; the hooks it calls are calls of the frame of
// their own, but for those of the asking call's own states (a state's
// OnSerialize in a save it asked for): their time is the asking call's, as
// its own work. The frame's clock and the close watch still see it. Nothing
// outside a script's call. Main thread only, as frames are. Only the first
// such work of a frame is set aside; work inside it, or after it in the same
// frame, is charged to the call that asks for it.
constexpr int kScriptEngineWorksPerFrame = 1;
class LuaEngineWorkScope
{
public:
    LuaEngineWorkScope();
    ~LuaEngineWorkScope();
    LuaEngineWorkScope(const LuaEngineWorkScope&) = delete;
    LuaEngineWorkScope& operator=(const LuaEngineWorkScope&) = delete;

private:
    void* m_call = nullptr;
};

// A hook the engine calls again and again, keyed by its name: a call stopped by
// a budget by its own work is a costly frame (a stop by a frame the hooks before
// it had spent is not). True when the hook has now had kScriptStopsToRetire
// costly frames among the game's last kScriptRetireFrames frames:
// from then on LuaHookRetired answers true and it is called no more.
// Names the engine makes up from data (a fixed name, '_' and a store key, an
// item's or a dialog's name) count by their family too: the family is called
// no more when its names had that many costly frames between them, from more
// than one name (one name alone retires only itself).
bool LuaNoteHookEnd(lua_State* L, const std::string& key, bool stopped);
bool LuaHookRetired(lua_State* L, const std::string& key);
// An outermost call into the state (of the hook key, or of none) is about to
// end: its own time (entries into other states left out) counts to its name
// for the frame. Once the frame's scripts have passed the frame's bound and no
// state was stopped for it, a state whose own work took the most of the frame,
// at least kScriptFramePartAfterSpent of it, spent it by many calls, none long
// (or none stopped): its costliest name is returned, once a frame, and counts a
// costly frame as a stop would (retired: it is now called no more); the state
// runs nothing more in that frame. Empty for none.
std::string LuaNoteHookTime(lua_State* L, const std::string& key, bool stopped, bool* retired);
// The family of a made-up name ("OnChapterStoreEvent_"); empty for a fixed name.
std::string LuaHookFamily(const std::string& key);
// True when the name is called no more for its family's costly frames.
bool LuaHookFamilyRetired(lua_State* L, const std::string& key);
// True when the state's last outermost call was stopped by a budget (its
// instructions or the frame's time).
bool LuaStoppedByBudget(lua_State* L);
// True when the state's last outermost call did not run to its end through no
// fault of its own: a budget or its memory stopped or refused it.
bool LuaLastCallStopped(lua_State* L);
// True when the state spent this frame itself (a call of it was stopped in
// it): every further call of it in the frame is refused.
bool LuaStateSpentFrame(lua_State* L);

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
// The last call from the engine met the game's full memory account rather than
// the state's own budget: what the state keeps is no reason to end it.
bool LuaRefusedByAccount(lua_State* L);
// After a call stopped for memory: collects the state's garbage, always after
// its own budget, after the game's full account at most once a frame for each
// state (a script refused there again and again would otherwise walk all it
// holds at every call). True when it collected.
bool LuaCollectAfterRefusal(lua_State* L);
// luaL_loadbuffer as a protected call of the engine: what the compiled chunk
// keeps counts against the game's one memory account like the script's own
// work, and a refusal there answers LUA_ERRMEM (see LuaRefusedByAccount).
int LuaLoadChunk(lua_State* L, const char* text, size_t size, const char* chunk);
// True when the current entry has used its instruction budget up.
bool LuaBudgetExhausted(lua_State* L);

// Whose work a charge is: the script's own (library functions, compiling its
// text) counts against its instruction budget and the frame's time; the
// engine's (reading, inflating, parsing files, loading resources) against the
// frame's time alone, as its clock counts it while the work runs.
enum class LuaWork
{
    Script,
    Engine
};

// Charges work done outside the Lua machine, in the processor seconds it is
// about to cost (its bytes at a measured cost a byte); raises the budget error,
// naming doing, when the budget is gone. Work that the frame's time left cannot
// pay for is refused before it starts. Only from functions Lua called; nothing
// outside a script's call.
void LuaChargeSeconds(lua_State* L, double seconds, const char* doing, LuaWork work = LuaWork::Script);

// A byte of a string an engine call takes: copied, made wide, compared or
// hashed as a name or a key, looked up as a path, each a few nanoseconds a
// byte; charged as a byte taken one at a time.
constexpr double kScriptArgumentByteSeconds = kScriptBufferedByteSeconds;
// An engine call is about to take a string of this many bytes: charged to the
// frame (the engine's work) as LuaChargeSeconds, below a few kilobytes not at all.
void LuaChargeArgument(lua_State* L, size_t bytes);

// A chunk of this many bytes is about to be compiled: charged as
// LuaChargeSeconds. Text the script made (loadstring, a piece load's reader
// gave) is its own work; a file compiled for it (dofile, a room's or a
// chapter's script) is the engine's, as reading it is, so that an include
// larger than one call's instructions still loads within the frame.
void LuaChargeCompile(lua_State* L, size_t bytes, LuaWork work = LuaWork::Script);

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
// (pcall, xpcall, coroutine.resume, collectgarbage, tonumber, loadstring,
// os.date, the string functions that walk their strings, string.dump,
// table.insert, table.sort, unpack) with checked ones; string.find and
// table.concat are checked from inside the library (lua_setworkhook). Run once
// the libraries are open, before other tables copy their functions.
void LuaInstallLibraryGuards(lua_State* L);

} // namespace qe
