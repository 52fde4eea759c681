#include "quest/script/LuaBind.h"

#include "engine/core/ILog.h"
#include "engine/core/aVariant.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "quest/script/LuaScriptLog.h"
#include "quest/script/LuaBudget.h"

#include <atomic>
#include <mutex>
#include <new>
#include <string>

namespace qe
{

const char* const kLuaBadArgument = "bad argument";
const char* const kLuaPropertyNotAvailable = "The property is not available.";
const char* const kLuaNotAnObject = "must be userdata or a table with a userdata member called __object";
const char* const kLuaNoObjectMember = "The table does not have a userdata member called __object.";
const char* const kLuaWrongClass = "the object does not belong to the method's class";
const char* const kLuaObjectGone = "the object no longer exists";

namespace
{

const char* const kClassReadOnly = "class tables cannot be changed";

// Class chains are a handful of levels; the cap stops a loop of metatables that
// a script made with setmetatable on published class tables.
constexpr int kMaxChain = 64;

// Each state is used by one thread at a time, and the protected call that ran
// the script code is on the same thread as the bound function that failed.
thread_local std::exception_ptr t_archiveError;

// "file:line" of the innermost script function on the stack.
std::string PScriptWhere(void* context)
{
    auto* const L = static_cast<lua_State*>(context);
    lua_Debug ar;
    for (int level = 0; level < 64 && lua_getstack(L, level, &ar) != 0; ++level)
    {
        if (lua_getinfo(L, "Sl", &ar) != 0 && ar.currentline > 0)
            return std::string(ar.short_src) + ":" + std::to_string(ar.currentline);
    }
    return "(no script line)";
}

// What a plain script error stopped: the function the engine called, by its
// name, and the file it was defined in, by its path in the chapter. The
// statements before the error have run.
std::string PFailedIn(lua_State* L, const std::string& called, const char* source)
{
    const std::string path = source != nullptr ? LuaChunkPath(L, source) : std::string();
    if (called.empty() && path.empty())
        return std::string();
    std::string text = " (stopped";
    if (!called.empty())
        text += " in " + (called == "its main chunk" ? called : vorn::QuoteString(called));
    if (!path.empty())
        text += " of " + vorn::QuoteString(path);
    return text + "; what ran before the error stays done)";
}

int PReadGlobal(lua_State* L)
{
    lua_pushstring(L, static_cast<const char*>(lua_touserdata(L, 1)));
    lua_gettable(L, LUA_GLOBALSINDEX);
    return 1;
}

// Registry key of the count of engine calls running on a state. The registry is
// shared by the state's coroutines, so a call on any of them counts.
char g_runningKey;

lua_Number PRunningCount(lua_State* L)
{
    lua_pushlightuserdata(L, &g_runningKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    const lua_Number count = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return count;
}

// Marks the state as running for its lifetime.
class PRunningMark
{
public:
    explicit PRunningMark(lua_State* L) : m_L(L) { PSet(PRunningCount(L) + 1); }
    ~PRunningMark() { PSet(PRunningCount(m_L) - 1); }
    PRunningMark(const PRunningMark&) = delete;
    PRunningMark& operator=(const PRunningMark&) = delete;

private:
    // The key stays once made (0 is not nil), so only the first mark allocates.
    void PSet(lua_Number count)
    {
        lua_pushlightuserdata(m_L, &g_runningKey);
        lua_pushnumber(m_L, count);
        lua_rawset(m_L, LUA_REGISTRYINDEX);
    }

    lua_State* m_L;
};

} // namespace

namespace
{

// Boxes are made and collected on the thread that runs their state (a room's
// script starts on a loader thread) while objects go on the main thread. Never
// destroyed: singletons drop their boxes at exit, after any static would be gone.
std::mutex& PBoxMutex()
{
    static std::mutex* const mutex = new std::mutex();
    return *mutex;
}

} // namespace

CLuaScriptable::~CLuaScriptable()
{
    const std::lock_guard<std::mutex> lock(PBoxMutex());
    if (!m_boxes)
        return;
    for (CLuaScriptable** const box : *m_boxes)
        *box = nullptr;
}

// "__gc" of the object class tables, also when a script calls it: the box lets
// go of its object. Upvalue 1 is the class table.
int LuaReleaseBox(lua_State* L)
{
    auto* const cell = LuaTaggedCell<LuaObjectCell>(L, 1, kLuaObjectTag);
    if (cell == nullptr || !lua_getmetatable(L, 1))
        return 0;
    const bool ours = lua_rawequal(L, -1, lua_upvalueindex(1)) != 0;
    lua_pop(L, 1);
    if (!ours)
        return 0;
    CLuaScriptable** const box = &cell->object;
    // Read under the lock: the object may be going on another thread.
    const std::lock_guard<std::mutex> lock(PBoxMutex());
    if (CLuaScriptable* const object = *box; object != nullptr && object->m_boxes)
        object->m_boxes->erase(box);
    *box = nullptr;
    return 0;
}

namespace
{

// Upper bound of the label tostring shows: names come from data files.
constexpr size_t kMaxLabel = 64;

// "__tostring" of the object class tables: the class name (upvalue 1) and the
// object's label, never an address.
int PObjectText(lua_State* L)
{
    const char* const name = lua_tostring(L, lua_upvalueindex(1));
    auto* const cell = LuaTaggedCell<LuaObjectCell>(L, 1, kLuaObjectTag);
    if (cell == nullptr)
    {
        lua_pushstring(L, name);
        return 1;
    }
    if (cell->object == nullptr)
    {
        lua_pushfstring(L, "%s (gone)", name);
        return 1;
    }
    std::string label;
    try
    {
        label = cell->object->GetLuaLabel();
    }
    catch (const std::exception&)
    {
        label.clear();
    }
    if (label.size() > kMaxLabel)
        label = label.substr(0, kMaxLabel) + "...";
    if (label.empty())
        lua_pushstring(L, name);
    else
        lua_pushfstring(L, "%s: %s", name, label.c_str());
    return 1;
}

// Sets "__gc" of the class table at classIndex to LuaReleaseBox.
void PSetReleaseBox(lua_State* L, int classIndex)
{
    lua_pushliteral(L, "__gc");
    lua_pushvalue(L, classIndex);
    lua_pushcclosure(L, &LuaReleaseBox, 1);
    lua_rawset(L, classIndex);
}

} // namespace

CLuaScriptable** LuaPushObjectBox(lua_State* L, CLuaScriptable* object)
{
    auto* const cell = static_cast<LuaObjectCell*>(lua_newuserdata(L, sizeof(LuaObjectCell)));
    *cell = LuaObjectCell{kLuaObjectTag, object};
    CLuaScriptable** const box = &cell->object;
    object->GetMetaTable(L);
    // The class table lets a collected box go before the object may cut it off,
    // so no box outlives its state in the object's list. Class builders set it;
    // this holds for a table made any other way. Raw: Lua reads "__gc" from the
    // box's own metatable, never through a chain.
    lua_pushliteral(L, "__gc");
    lua_rawget(L, -2);
    const bool released = lua_tocfunction(L, -1) == &LuaReleaseBox;
    lua_pop(L, 1);
    if (!released)
        PSetReleaseBox(L, lua_gettop(L));
    try
    {
        const std::lock_guard<std::mutex> lock(PBoxMutex());
        if (!object->m_boxes)
            object->m_boxes = std::make_unique<std::unordered_set<CLuaScriptable**>>();
        object->m_boxes->insert(box);
    }
    catch (const std::bad_alloc&)
    {
        // A box the object would not cut off must not reach it at all.
        *box = nullptr;
    }
    lua_setmetatable(L, -2);
    return box;
}

void LuaPushObject(lua_State* L, CLuaScriptable* object)
{
    if (object == nullptr)
        lua_pushnil(L);
    else
        LuaPushObjectBox(L, object);
}

bool LuaMetaChainHas(lua_State* L, int index, int tableIndex)
{
    if (!lua_getmetatable(L, index))
        return false;
    for (int level = 0; level < kMaxChain; ++level)
    {
        if (lua_rawequal(L, -1, tableIndex))
        {
            lua_pop(L, 1);
            return true;
        }
        if (!lua_getmetatable(L, -1))
            break;
        lua_remove(L, -2);
    }
    lua_pop(L, 1);
    return false;
}

namespace
{

// The object of the box at index, which must belong to the class table at
// classIndex (or a class derived from it); raises on argument 1 otherwise.
CLuaScriptable* PBoxObject(lua_State* L, int index, int classIndex)
{
    auto* const cell = LuaTaggedCell<LuaObjectCell>(L, index, kLuaObjectTag);
    if (cell == nullptr || !LuaMetaChainHas(L, index, classIndex))
        luaL_argerror(L, 1, kLuaWrongClass);
    if (cell->object == nullptr)
        luaL_argerror(L, 1, kLuaObjectGone);
    return cell->object;
}

} // namespace

CLuaScriptable* LuaGetSelf(lua_State* L, int classIndex)
{
    classIndex = classIndex > 0 || classIndex <= LUA_REGISTRYINDEX ? classIndex : lua_gettop(L) + classIndex + 1;
    switch (lua_type(L, 1))
    {
    case LUA_TUSERDATA:
        return PBoxObject(L, 1, classIndex);
    case LUA_TTABLE:
    {
        // The table form carries a box; a light userdata is an address of
        // anything and cannot be checked.
        lua_pushliteral(L, "__object");
        lua_rawget(L, 1);
        if (lua_type(L, -1) != LUA_TUSERDATA)
            luaL_error(L, "%s", kLuaNoObjectMember);
        CLuaScriptable* const object = PBoxObject(L, lua_gettop(L), classIndex);
        lua_pop(L, 1);
        return object;
    }
    default:
        luaL_argerror(L, 1, kLuaNotAnObject);
        return nullptr;
    }
}

namespace LPCD
{

std::string GetString(lua_State* L, int index)
{
    // Every string an engine call takes passes here: its work on it (copied,
    // made wide, compared or hashed as a name or key, looked up as a path)
    // grows with its length, and is charged by it before the work.
    size_t length = 0;
    const char* const text = lua_tolstring(L, index, &length);
    LuaChargeArgument(L, length);
    return std::string(text);
}

void PushString(lua_State* L, const std::string& text)
{
    lua_pushstring(L, text.c_str());
}

void Push(lua_State* L, const vorn::aVariant& value)
{
    using vorn::aVariant;
    switch (value.GetType())
    {
    case aVariant::TYPE_EMPTY:
        lua_pushnil(L);
        break;
    case aVariant::TYPE_BOOL:
        lua_pushboolean(L, value.GetBool() ? 1 : 0);
        break;
    case aVariant::TYPE_CHAR:
        lua_pushnumber(L, static_cast<uint8_t>(value.GetChar()));
        break;
    case aVariant::TYPE_SHORT:
        lua_pushnumber(L, value.GetShort());
        break;
    case aVariant::TYPE_USHORT:
        lua_pushnumber(L, value.GetUShort());
        break;
    case aVariant::TYPE_INT:
        lua_pushnumber(L, value.GetInt());
        break;
    case aVariant::TYPE_UINT:
        // Scripts have always seen the 32 bits as a signed number.
        lua_pushnumber(L, static_cast<int32_t>(value.GetUInt()));
        break;
    case aVariant::TYPE_FLOAT:
        lua_pushnumber(L, value.GetFloat());
        break;
    case aVariant::TYPE_DOUBLE:
        lua_pushnumber(L, value.GetDouble());
        break;
    case aVariant::TYPE_STRING:
        PushString(L, value.GetString());
        break;
    default:
        vorn::LogLine("LPCD::Push(). unknown value type!");
        lua_pushnil(L);
        break;
    }
}

} // namespace LPCD

void LuaKeepArchiveException(std::exception_ptr error)
{
    t_archiveError = std::move(error);
}

std::string LuaErrorText(lua_State* L, int index)
{
    const char* const text = lua_tostring(L, index);
    return text != nullptr ? std::string(text) : std::string("(error object is not a string)");
}

namespace
{

// What the line of the stop that retires a hook adds.
std::string PRetiredText(lua_State* L, const std::string& what)
{
    if (LuaHookFamilyRetired(L, what))
        return "; hooks named " + vorn::QuoteString(LuaHookFamily(what) + "...") + " met their budget in " +
               std::to_string(kScriptStopsToRetire) + " of their last " + std::to_string(kScriptRetireFrames) +
               " frames and are called no more";
    return "; it met its budget in " + std::to_string(kScriptStopsToRetire) + " of its last " +
           std::to_string(kScriptRetireFrames) + " frames and is called no more";
}

} // namespace

bool LuaGetGlobalFunction(lua_State* L, const char* name, bool* const failed)
{
    if (failed != nullptr)
        *failed = true;
    // A look-up runs script code too (a metatable on the globals): a hook
    // retired is not looked up, and a costly look-up counts as its call would.
    if (LuaStateEnded(L) || LuaHookRetired(L, name))
        return false;
    // The function and its name go on the stack inside the protected call too.
    lua_pushcfunction(L, &PReadGlobal);
    lua_pushlightuserdata(L, const_cast<char*>(name));
    int status = 0;
    bool refused = false;
    {
        const PRunningMark running(L);
        const vorn::aFileSystem::aChapterFiles files(&PScriptWhere, L);
        status = LuaBudgetedCall(L, 1, 1, &refused);
    }
    if (status != 0)
    {
        // Refused without running (the frame cut short by a close, say): no line of its own.
        if (!refused)
        {
            std::string line = LuaDescribeFailure(L, status, LuaErrorText(L, -1), name, std::string());
            if (LuaNoteHookEnd(L, name, LuaStoppedByBudget(L)))
                line += PRetiredText(L, name);
            if (LuaStoppedByBudget(L))
                LogScriptStopLine(line);
            else
                LogScriptLine(line);
        }
        lua_pop(L, 1);
        return false;
    }
    if (failed != nullptr)
        *failed = false;
    if (lua_type(L, -1) != LUA_TFUNCTION)
    {
        lua_pop(L, 1);
        return false;
    }
    LuaNoteLookUp(L, name);
    return true;
}

bool LuaProtectedCall(lua_State* L, int nargs, int nresults)
{
    // A hook may run inside another bound function's call; keep the outer slot.
    std::exception_ptr outer = std::move(t_archiveError);
    t_archiveError = nullptr;
    const int function = lua_gettop(L) - nargs;
    const std::string what = LuaTakeLookUp(L, function);
    // A hook its budget stopped frame after frame is called no more.
    if (!what.empty() && LuaHookRetired(L, what))
    {
        lua_pop(L, nargs + 1);
        t_archiveError = std::move(outer);
        return false;
    }
    // A copy of the function stays below the call, to name the script when a
    // budget stops it; the scope keeps this entry's budget readable until then.
    lua_pushvalue(L, function);
    lua_insert(L, function);
    const LuaBudgetScope scope(L);
    bool refused = false;
    int status = 0;
    {
        const PRunningMark running(L);
        // Whatever a script names reads only the chapter's own files.
        const vorn::aFileSystem::aChapterFiles files(&PScriptWhere, L);
        status = LuaBudgetedCall(L, nargs, nresults, &refused);
    }
    const bool ok = status == 0;
    const bool stopped = !ok && LuaStoppedByBudget(L);
    const bool retired = !refused && !what.empty() && LuaNoteHookEnd(L, what, stopped);
    // No call of a hook that spends frames by many short calls is stopped: the
    // frame it spent is told here, and counts towards calling it no more.
    {
        bool spentRetired = false;
        const std::string spender = LuaNoteHookTime(L, what, stopped, &spentRetired);
        if (!spender.empty())
            LogScriptStopLine("qe::LuaProtectedCall(). Script stopped in " + vorn::QuoteString(spender) +
                              ": its calls in this frame ran past the scripts' budget of a frame" +
                              (spentRetired ? PRetiredText(L, spender) : std::string()));
    }
    if (!ok)
    {
        // A call refused because its outer entry ran out adds no line of its own.
        std::string line;
        if (!refused)
        {
            lua_Debug info;
            lua_pushvalue(L, function);
            lua_getinfo(L, ">S", &info);
            const bool chunk = std::strcmp(info.what, "main") == 0;
            const std::string called = what.empty() && chunk ? "its main chunk" : what;
            line = LuaDescribeFailure(L, status, LuaErrorText(L, -1), called.c_str(), info.short_src);
            // A refused allocation has no position of its own: the function's.
            if (status == LUA_ERRMEM)
                line += std::string(" (") + info.short_src + ":" + std::to_string(info.linedefined) + ")";
            // A budget line names these itself; a plain error names the file by
            // its chunk only, and the handler not at all.
            else if (!LuaBudgetExhausted(L))
                line += PFailedIn(L, called, info.source);
            if (retired)
                line += PRetiredText(L, what);
        }
        lua_pop(L, 1);
        if (status == LUA_ERRMEM)
        {
            // The game's full account is no fault of what this state keeps.
            const bool account = LuaRefusedByAccount(L);
            LuaCollectAfterRefusal(L);
            // What the scripts keep fills the state still: each later call would meet
            // the same refusal after walking all of it, a frame at a time.
            if (!account && LuaMemoryInUse(L) > kScriptMemoryBudget / 2)
            {
                LuaEndState(L);
                if (!line.empty())
                    line += "; what it keeps fills the state, which runs no more";
            }
        }
        if (!line.empty())
        {
            if (retired || LuaStoppedByBudget(L))
                LogScriptStopLine(line);
            else
                LogScriptLine(line);
        }
    }
    lua_remove(L, function);
    std::exception_ptr kept = std::move(t_archiveError);
    t_archiveError = std::move(outer);
    if (kept)
        std::rethrow_exception(kept);
    return ok;
}

namespace
{
thread_local int t_boundCalls = 0;
} // namespace

int LuaBoundCallDepth()
{
    return t_boundCalls;
}

LuaBoundCallMark::LuaBoundCallMark()
{
    ++t_boundCalls;
}

LuaBoundCallMark::~LuaBoundCallMark()
{
    --t_boundCalls;
}

bool LuaIsRunning(lua_State* L)
{
    return L != nullptr && PRunningCount(L) > 0;
}

bool CallLuaFunction(lua_State* L, const char* name)
{
    const int top = lua_gettop(L);
    if (!LuaGetGlobalFunction(L, name))
        return false;
    struct Restore
    {
        lua_State* L;
        int top;
        ~Restore() { lua_settop(L, top); }
    } const restore{L, top};
    return LuaProtectedCall(L, 0, 1);
}

void LuaSetGlobalRaw(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_insert(L, -2);
    lua_rawset(L, LUA_GLOBALSINDEX);
}

bool LuaToInteger(lua_State* L, int index, int64_t& out)
{
    const double value = lua_tonumber(L, index);
    // 2^63 is exactly representable; the range is [-2^63, 2^63).
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return false;
    out = static_cast<int64_t>(value);
    return true;
}

int64_t LuaTruncate(double value)
{
    if (value != value)
        return 0;
    if (value <= -9223372036854775808.0)
        return INT64_MIN;
    if (value >= 9223372036854775808.0)
        return INT64_MAX;
    return static_cast<int64_t>(value);
}

// ---------------------------------------------------------------------------
// Property look-ups.

namespace
{

// The argument error for a name the object's class does not have; the text
// names it, so that a misspelt method call can be told from the script line.
// A script may index with any string: the message shows at most the first
// kMaxShownName bytes (cut at a character's start), control bytes as '?', so
// that the log line stays one line of a sane length.
constexpr size_t kMaxShownName = 64;

// Globals looked through for the name a script calls an object by.
constexpr int kMaxGlobalsLooked = 4096;

// Control bytes as '?', at most kMaxShownName bytes (cut at a character's start).
std::string PShownName(const char* text, size_t length)
{
    size_t shown = length;
    if (shown > kMaxShownName)
    {
        shown = kMaxShownName;
        while (shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80)
            --shown;
    }
    std::string name(text, shown);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    if (shown < length)
        name += "...";
    return name;
}

// " The object is \"chapter\" (CGameChapter: Silent)." for an object at index 1: the global
// that holds it, when one does, and what tostring shows of it. "" for any other value. A
// misspelt method is told apart by the object it was asked of.
std::string PObjectWhich(lua_State* L)
{
    const auto* const cell = LuaTaggedCell<LuaObjectCell>(L, 1, kLuaObjectTag);
    if (cell == nullptr || cell->object == nullptr || !lua_checkstack(L, 4))
        return std::string();
    std::string global;
    int looked = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_GLOBALSINDEX) != 0)
    {
        const auto* const other = LuaTaggedCell<LuaObjectCell>(L, -1, kLuaObjectTag);
        if (other != nullptr && other->object == cell->object && lua_type(L, -2) == LUA_TSTRING)
        {
            size_t length = 0;
            const char* const key = lua_tolstring(L, -2, &length);
            global = PShownName(key, length);
        }
        lua_pop(L, 1);
        if (!global.empty() || ++looked == kMaxGlobalsLooked)
        {
            lua_pop(L, 1);
            break;
        }
    }
    std::string shown;
    if (luaL_callmeta(L, 1, "__tostring"))
    {
        if (lua_type(L, -1) == LUA_TSTRING)
        {
            size_t length = 0;
            const char* const text = lua_tolstring(L, -1, &length);
            shown = PShownName(text, length);
        }
        lua_pop(L, 1);
    }
    if (global.empty() && shown.empty())
        return std::string();
    if (global.empty())
        return " The object is " + shown + ".";
    return " The object is \"" + global + "\"" + (shown.empty() ? std::string() : " (" + shown + ")") + ".";
}

int PNotAvailable(lua_State* L, bool assign)
{
    if (lua_type(L, 2) != LUA_TSTRING)
        return luaL_argerror(L, 1, kLuaPropertyNotAvailable);
    size_t length = 0;
    const char* const text = lua_tolstring(L, 2, &length);
    const char* message = nullptr;
    {
        // Gone before the error unwinds past this frame.
        const std::string name = PShownName(text, length);
        const std::string which = PObjectWhich(L);
        const char* const format = assign ? "%s This object has no property \"%s\" that can be set.%s"
                                          : "%s This object has no method or readable property \"%s\".%s";
        message = lua_pushfstring(L, format, kLuaPropertyNotAvailable, name.c_str(), which.c_str());
    }
    // Not an argument error: "bad argument #1 to '?'" would hide the misspelt name behind the object.
    return luaL_error(L, "%s", message);
}

// Calls entry [slot] of the property found in the "__props" table on top with
// the object (and the value when assigning). False when there is no such entry.
bool PCallProperty(lua_State* L, int slot, bool assign)
{
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_isnil(L, -1))
    {
        lua_pop(L, 1);
        return false;
    }
    lua_rawgeti(L, -1, slot);
    if (lua_type(L, -1) != LUA_TFUNCTION)
        PNotAvailable(L, assign);
    lua_pushvalue(L, 1);
    if (assign)
    {
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
    }
    else
        lua_call(L, 1, 1);
    return true;
}

// Pushes the raw "__props" of the table on top when it is a table; false otherwise.
bool PPushProps(lua_State* L)
{
    lua_pushliteral(L, "__props");
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TTABLE)
        return true;
    lua_pop(L, 1);
    return false;
}

// Visits the object's class table and then each table up its metatable chain
// (the current one on top). visit answers its result count when it is done, or
// -1 to go on; at the end of the chain nothing matched.
template <class Visit> int PWalkClassChain(lua_State* L, bool assign, Visit visit)
{
    if (!lua_getmetatable(L, 1))
        return PNotAvailable(L, assign);
    for (int level = 0; level < kMaxChain; ++level)
    {
        const int results = visit();
        if (results >= 0)
            return results;
        if (!lua_getmetatable(L, -1))
            break;
        lua_remove(L, -2);
    }
    return PNotAvailable(L, assign);
}

} // namespace

int LuaPropsIndex(lua_State* L)
{
    // A method or field of a level comes before its properties, a derived level before its base.
    return PWalkClassChain(L, false,
                           [L]()
                           {
                               lua_pushvalue(L, 2);
                               lua_rawget(L, -2);
                               if (!lua_isnil(L, -1))
                                   return 1;
                               lua_pop(L, 1);
                               if (PPushProps(L))
                               {
                                   if (PCallProperty(L, 1, false))
                                       return 1;
                                   lua_pop(L, 1);
                               }
                               return -1;
                           });
}

int LuaPropsNewIndex(lua_State* L)
{
    // Only properties can be assigned through an object.
    return PWalkClassChain(L, true,
                           [L]()
                           {
                               if (PPushProps(L))
                               {
                                   if (PCallProperty(L, 2, true))
                                       return 0;
                                   lua_pop(L, 1);
                               }
                               return -1;
                           });
}

int LuaPropsIndexFlat(lua_State* L)
{
    if (!lua_getmetatable(L, 1))
        return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1))
        return 1;
    lua_pop(L, 1);
    if (!PPushProps(L))
        return 0;
    if (PCallProperty(L, 1, false))
        return 1;
    return PNotAvailable(L, false);
}

int LuaPropsNewIndexFlat(lua_State* L)
{
    if (!lua_getmetatable(L, 1) || !PPushProps(L))
        return 0;
    if (PCallProperty(L, 2, true))
        return 0;
    return PNotAvailable(L, true);
}

namespace
{

// What scripts see of a class table (upvalue 1): every read, with the table
// itself shown as this view. Changing a class table could take its objects'
// clean-up away or make one class pass for another.
int PClassViewIndex(lua_State* L)
{
    lua_settop(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (lua_rawequal(L, -1, lua_upvalueindex(1)))
        lua_pushvalue(L, 1);
    return 1;
}

int PClassViewNewIndex(lua_State* L)
{
    return luaL_error(L, "%s", kClassReadOnly);
}

// Pushes a read-only view of the class table at classIndex.
void PPushClassView(lua_State* L, int classIndex)
{
    lua_newtable(L);
    lua_createtable(L, 0, 3);
    lua_pushvalue(L, classIndex);
    lua_pushcclosure(L, &PClassViewIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &PClassViewNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pushboolean(L, 0);
    lua_setfield(L, -2, "__metatable");
    lua_setmetatable(L, -2);
}

int PConstGetter(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    return 1;
}

// Pushes the entry table of property name, creating "__props" and the entry.
void PPushPropertyEntry(lua_State* L, int classIndex, const char* name)
{
    lua_getfield(L, classIndex, "__props");
    if (lua_type(L, -1) != LUA_TTABLE)
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, classIndex, "__props");
    }
    lua_getfield(L, -1, name);
    if (lua_type(L, -1) != LUA_TTABLE)
    {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, name);
    }
    lua_remove(L, -2);
}

} // namespace

void LuaSetPropertyFunction(lua_State* L, int classIndex, const char* name, int slot)
{
    PPushPropertyEntry(L, classIndex, name);
    lua_insert(L, -2);
    lua_rawseti(L, -2, slot);
    lua_pop(L, 1);
}

void LuaAddConstProperty(lua_State* L, int classIndex, const char* name, int value)
{
    // Also a plain field, so that scripts read it from the published class table
    // (CItem.CONTROL_All); objects find the same value first and cannot assign it.
    lua_pushnumber(L, value);
    lua_setfield(L, classIndex, name);
    lua_pushnumber(L, value);
    lua_pushcclosure(L, &PConstGetter, 1);
    LuaSetPropertyFunction(L, classIndex, name, 1);
}

LuaClassBuilderBase::LuaClassBuilderBase(lua_State* L, const char* name, LuaIndexStyle style) : m_L(L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, name);
    m_index = lua_gettop(L);
    if (!lua_isnil(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, name);
    // Later content reads class constants such as CItem.CONTROL_All by name;
    // scripts get the view, also from getmetatable, never the table itself.
    PPushClassView(L, lua_gettop(L));
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, "__metatable");
    // Built lazily, maybe long after the script took the name for its own value:
    // that value stays, and the class is still reached through its objects.
    lua_pushstring(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool taken = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (taken)
    {
        lua_pop(L, 1);
        vorn::LogLine(std::string("qe::LuaClassBuilder(). The global ") + name +
                      " belongs to the script: the class table is not published");
    }
    else
        LuaSetGlobalRaw(L, name);
    // Value types put their own in place of these two.
    PSetReleaseBox(L, lua_gettop(L));
    lua_pushstring(L, name);
    lua_pushcclosure(L, &PObjectText, 1);
    lua_setfield(L, -2, "__tostring");
    switch (style)
    {
    case LuaIndexStyle::Table:
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
        break;
    case LuaIndexStyle::Chained:
        lua_pushcfunction(L, &LuaPropsIndex);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, &LuaPropsNewIndex);
        lua_setfield(L, -2, "__newindex");
        break;
    case LuaIndexStyle::Flat:
        lua_pushcfunction(L, &LuaPropsIndexFlat);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, &LuaPropsNewIndexFlat);
        lua_setfield(L, -2, "__newindex");
        break;
    }
    m_new = true;
}

void LuaClassBuilderBase::SetBase(void (*registerBase)(lua_State*))
{
    registerBase(m_L);
    // Scripts see the chain between the views: the base's view is the
    // metatable of this one's.
    lua_pushliteral(m_L, "__metatable");
    lua_rawget(m_L, -2);
    lua_pushliteral(m_L, "__metatable");
    lua_rawget(m_L, m_index);
    if (lua_type(m_L, -2) == LUA_TTABLE && lua_getmetatable(m_L, -1))
    {
        lua_pushvalue(m_L, -3);
        lua_setfield(m_L, -2, "__metatable");
        lua_pop(m_L, 1);
    }
    lua_pop(m_L, 2);
    lua_setmetatable(m_L, m_index);
}

} // namespace qe
