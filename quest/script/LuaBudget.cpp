#include "quest/script/LuaBudget.h"

#include "engine/core/ILog.h"
#include "quest/script/LuaBind.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <new>

namespace qe
{

namespace
{

// The backstop measures the processor time of this thread: a busy machine
// that keeps the thread waiting, or a disk that is slow, does not inflate it.
double PThreadSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One per state made by LuaNewState: the allocator's user data, so every
// thread of the state finds it.
struct PBudget
{
    size_t inUse = 0;
    int depth = 0;   // engine entries under way
    int guarded = 0; // protected calls of the engine under way
    double instructions = 0.0;
    bool exhausted = false;
    bool outOfTime = false;
    // Still full after a collection that followed a refusal: nothing more runs.
    bool ended = false;
    // The script's own time: from start, less the engine calls' time (paused
    // since pausedAt while running is false).
    double start = 0.0;
    double excluded = 0.0;
    double pausedAt = 0.0;
    bool running = true;
    // The global the engine looked up last and the function it found, so that
    // the call that follows can name it.
    std::string lookedUp;
    const void* lookedUpFunction = nullptr;
    // Chunk name to the file's path (one entry per file the state compiled).
    std::map<std::string, std::string> chunkPaths;
};

void* PAllocate(void* ud, void* block, size_t oldSize, size_t newSize)
{
    auto* const budget = static_cast<PBudget*>(ud);
    if (newSize == 0)
    {
        std::free(block);
        budget->inUse -= oldSize;
        return nullptr;
    }
    if (newSize > oldSize)
    {
        // Outside a protected call a refusal would reach the panic: the engine's
        // own work there may use the reserve.
        const size_t limit =
            budget->guarded > 0 ? kScriptMemoryBudget : kScriptMemoryBudget + kScriptMemoryReserve;
        const size_t growth = newSize - oldSize;
        if (budget->inUse > limit || growth > limit - budget->inUse)
            return nullptr;
        if (budget->depth > 0)
        {
            budget->instructions += static_cast<double>(growth) / kScriptBytesPerInstruction;
            // The count hook may be hundreds of library calls away: the allocation
            // that passes the budget is refused, and the error it meets is the
            // budget's (later ones build the error's text as it unwinds).
            if (budget->guarded > 0 && !budget->exhausted &&
                budget->instructions > static_cast<double>(kScriptInstructionBudget))
            {
                budget->exhausted = true;
                return nullptr;
            }
        }
    }
    void* const moved = std::realloc(block, newSize);
    if (moved == nullptr)
        // Lua takes a shrink as done; the old block still holds the bytes.
        return newSize <= oldSize ? block : nullptr;
    budget->inUse = budget->inUse - oldSize + newSize;
    return moved;
}

PBudget* PGet(lua_State* L)
{
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == &PAllocate ? static_cast<PBudget*>(ud) : nullptr;
}

std::string PBudgetText(const PBudget& budget)
{
    return budget.outOfTime ? "the script ran past its budget of " + vorn::FormatString("%g", kScriptSecondsPerCall) +
                                  " seconds a call"
                            : "the script ran past its budget of " + std::to_string(kScriptInstructionBudget) +
                                  " instructions a call";
}

bool POverBudget(PBudget& budget)
{
    if (budget.instructions > static_cast<double>(kScriptInstructionBudget))
        return true;
    const double excluded = std::min(budget.excluded, kScriptEngineSecondsPerCall);
    if (budget.running && PThreadSeconds() - budget.start - excluded > kScriptSecondsPerCall)
        budget.outOfTime = true;
    return budget.outOfTime;
}

// Raises the budget error at the function running at level.
[[noreturn]] void PRaiseBudget(lua_State* L, PBudget& budget, int level, const char* doing)
{
    budget.exhausted = true;
    std::string text = PBudgetText(budget);
    if (doing != nullptr)
        text += std::string(" (") + doing + ")";
    luaL_where(L, level);
    lua_pushstring(L, text.c_str());
    lua_concat(L, 2);
    lua_error(L);
    std::abort(); // lua_error does not return
}

void PCountHook(lua_State* L, lua_Debug*)
{
    PBudget* const budget = PGet(L);
    if (budget == nullptr || budget->depth == 0)
        return;
    budget->instructions += kScriptHookStep;
    if (budget->exhausted || POverBudget(*budget))
        PRaiseBudget(L, *budget, 0, nullptr);
}

// Marks a protected call of the engine: inside it a refused allocation is an
// error the call catches.
class PGuarded
{
public:
    explicit PGuarded(lua_State* L) : m_budget(PGet(L))
    {
        if (m_budget != nullptr)
            ++m_budget->guarded;
    }
    ~PGuarded()
    {
        if (m_budget != nullptr)
            --m_budget->guarded;
    }
    PGuarded(const PGuarded&) = delete;
    PGuarded& operator=(const PGuarded&) = delete;

private:
    PBudget* m_budget;
};

int PPanic(lua_State* L)
{
    const std::string text = "qe::LuaPanic(). A script error outside every protected call: " + LuaErrorText(L, -1);
    vorn::LogLine(text);
    throw LuaPanicError(text);
}

} // namespace

lua_State* LuaNewState()
{
    auto* const budget = new PBudget();
    lua_State* const L = lua_newstate(&PAllocate, budget);
    if (L == nullptr)
    {
        delete budget;
        return nullptr;
    }
    lua_atpanic(L, &PPanic);
    // Every coroutine copies the hook of the thread that makes it.
    lua_sethook(L, &PCountHook, LUA_MASKCOUNT, kScriptHookStep);
    return L;
}

void LuaCloseState(lua_State* L)
{
    if (L == nullptr)
        return;
    PBudget* const budget = PGet(L);
    lua_close(L);
    delete budget;
}

size_t LuaMemoryInUse(lua_State* L)
{
    const PBudget* const budget = PGet(L);
    return budget != nullptr ? budget->inUse : 0;
}

LuaBudgetScope::LuaBudgetScope(lua_State* L) : m_budget(PGet(L))
{
    auto* const budget = static_cast<PBudget*>(m_budget);
    if (budget == nullptr)
        return;
    if (budget->depth++ > 0)
    {
        // The engine calls the script back from inside an engine call: the
        // script's own time runs again until this entry ends.
        if (!budget->running)
        {
            budget->excluded += PThreadSeconds() - budget->pausedAt;
            budget->running = true;
            m_resumed = true;
        }
        return;
    }
    budget->instructions = 0.0;
    budget->exhausted = false;
    budget->outOfTime = false;
    budget->start = PThreadSeconds();
    budget->excluded = 0.0;
    budget->running = true;
}

LuaBudgetScope::~LuaBudgetScope()
{
    if (auto* const budget = static_cast<PBudget*>(m_budget))
    {
        --budget->depth;
        if (m_resumed)
        {
            budget->pausedAt = PThreadSeconds();
            budget->running = false;
        }
    }
}

LuaEngineCallScope::LuaEngineCallScope(lua_State* L) : m_budget(PGet(L))
{
    auto* const budget = static_cast<PBudget*>(m_budget);
    if (budget == nullptr || budget->depth == 0 || !budget->running)
    {
        m_budget = nullptr;
        return;
    }
    budget->pausedAt = PThreadSeconds();
    budget->running = false;
}

LuaEngineCallScope::~LuaEngineCallScope()
{
    if (auto* const budget = static_cast<PBudget*>(m_budget))
    {
        budget->excluded += PThreadSeconds() - budget->pausedAt;
        budget->running = true;
    }
}

void LuaEndState(lua_State* L)
{
    if (PBudget* const budget = PGet(L))
        budget->ended = true;
}

bool LuaStateEnded(lua_State* L)
{
    const PBudget* const budget = PGet(L);
    return budget != nullptr && budget->ended;
}

bool LuaBudgetExhausted(lua_State* L)
{
    const PBudget* const budget = PGet(L);
    return budget != nullptr && budget->depth > 0 && budget->exhausted;
}

void LuaChargeWork(lua_State* L, double instructions, const char* doing)
{
    PBudget* const budget = PGet(L);
    if (budget == nullptr || budget->depth == 0)
        return;
    budget->instructions += instructions;
    if (budget->exhausted || POverBudget(*budget))
        PRaiseBudget(L, *budget, 1, doing);
}

void LuaNoteLookUp(lua_State* L, const char* name)
{
    if (PBudget* const budget = PGet(L))
    {
        budget->lookedUp = name;
        budget->lookedUpFunction = lua_topointer(L, -1);
    }
}

std::string LuaTakeLookUp(lua_State* L, int functionIndex)
{
    PBudget* const budget = PGet(L);
    if (budget == nullptr)
        return std::string();
    std::string name;
    if (budget->lookedUpFunction != nullptr && budget->lookedUpFunction == lua_topointer(L, functionIndex))
        name.swap(budget->lookedUp);
    budget->lookedUp.clear();
    budget->lookedUpFunction = nullptr;
    return name;
}

void LuaNoteChunkPath(lua_State* L, const std::string& chunk, const std::string& path)
{
    if (PBudget* const budget = PGet(L))
        budget->chunkPaths[chunk] = path;
}

std::string LuaChunkPath(lua_State* L, const std::string& chunk)
{
    const PBudget* const budget = PGet(L);
    if (budget == nullptr)
        return std::string();
    const auto found = budget->chunkPaths.find(chunk);
    return found != budget->chunkPaths.end() ? found->second : std::string();
}

int LuaBudgetedCall(lua_State* L, int nargs, int nresults, bool* refused)
{
    LuaBudgetScope scope(L);
    if (refused != nullptr)
        *refused = false;
    if (LuaBudgetExhausted(L) || LuaStateEnded(L))
    {
        // An outer call of this entry has run out, or the state for good: nothing more runs.
        if (refused != nullptr)
            *refused = true;
        lua_pop(L, nargs + 1);
        lua_pushliteral(L, "the script's budget for this call is used up");
        return LUA_ERRRUN;
    }
    PGuarded guarded(L);
    return lua_pcall(L, nargs, nresults, 0);
}

int LuaBudgetedCall(lua_State* L, int nargs, int nresults)
{
    return LuaBudgetedCall(L, nargs, nresults, nullptr);
}

bool LuaRunProtected(lua_State* L, lua_CFunction fn, void* data, const char* what)
{
    LuaBudgetScope scope(L);
    int status = 0;
    {
        PGuarded guarded(L);
        status = lua_cpcall(L, fn, data);
    }
    if (status == 0)
        return true;
    vorn::LogLine(LuaDescribeFailure(L, status, LuaErrorText(L, -1), what, std::string()));
    lua_pop(L, 1);
    return false;
}

std::string LuaDescribeFailure(lua_State* L, int status, const std::string& errorText, const char* what,
                               const std::string& where)
{
    const PBudget* const budget = PGet(L);
    const bool overTime = budget != nullptr && budget->exhausted;
    const bool overMemory = status == LUA_ERRMEM && budget != nullptr && !overTime;
    if (!overMemory && !overTime)
        return errorText;
    std::string line = "qe::LuaProtectedCall(). Script";
    if (!where.empty())
    {
        // A chunk named after its file shows as [string "name"].
        const std::string prefix = "[string \"";
        const bool named = where.size() > prefix.size() + 2 && where.compare(0, prefix.size(), prefix) == 0 &&
                           where.compare(where.size() - 2, 2, "\"]") == 0;
        line += " " + vorn::QuoteString(named ? where.substr(prefix.size(), where.size() - prefix.size() - 2) : where);
    }
    if (what != nullptr && *what != '\0')
        line += std::string(" stopped in ") + vorn::QuoteString(what);
    else
        line += " stopped";
    if (overMemory)
        return line + ": not enough memory: a script state holds at most " +
               std::to_string(kScriptMemoryBudget >> 20) + " MB";
    // A refused allocation says only "not enough memory".
    return line + ": " + (status == LUA_ERRMEM ? PBudgetText(*budget) : errorText);
}

} // namespace qe
