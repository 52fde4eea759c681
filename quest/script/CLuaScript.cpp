#include "quest/script/CLuaScript.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/aRandom.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aMemFile.h"
#include "quest/script/CLuaATypeCreator.h"
#include "quest/script/CLuaAmbientPlayer.h"
#include "quest/script/CLuaMusicPlayer.h"
#include "quest/script/CLuaSerializer.h"
#include "quest/script/CLuaWrapResManager.h"
#include "quest/script/LuaScriptLog.h"
#include "quest/script/LuaWideString.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/LuaEngineWork.h"

#include <algorithm>
#include <cmath>

namespace qe
{

using vorn::aFileSystem::aPath;

namespace
{

// Includes nest this deep at most: a file that includes itself stops here.
constexpr int kMaxIncludeDepth = 32;

struct PConstant
{
    const char* name;
    int value;
};

const PConstant s_constants[] = {
    {"FLIP_NONE", 0},
    {"FLIP_HORZ", 2},
    {"FLIP_VERT", 1},
    {"FLIP_FULL", 3},
    {"BLEND_NORMAL", 0},
    {"BLEND_ADD", 1},
    {"BLEND_MUL", 2},
    {"BLEND_STENCIL", 3},
    {"BLEND_SUB", 4},
    {"BLEND_AND", 5},
    {"BLEND_ALPHA_MUL", 0},
    {"BLEND_COLOR_MUL", 0},
    {"BLEND_COLOR_ADD", 256},
    {"BLEND_COLOR_SUB", 512},
    {"BLEND_COLOR_SUBINV", 768},
    {"BLEND_COLOR_OVERLAY", 1024},
    {"BLEND_MASK_RENDER", 15},
    {"BLEND_MASK_ALPHA", 240},
    {"BLEND_MASK_COLOR", 3840},
};

// LogError and LogInfo: one string; the line that called is kept for the count
// of lines left out.
int PLogText(lua_State* L, bool fileOnly)
{
    if (lua_type(L, 1) != LUA_TSTRING)
        luaL_argerror(L, 1, kLuaBadArgument);
    size_t size = 0;
    const char* const text = lua_tolstring(L, 1, &size);
    luaL_where(L, 1);
    // As print: a little over a line, never a copy of a text of megabytes at each call.
    LogScriptLine(std::string(text, std::min(size, 2 * kScriptLineBytes)), fileOnly, lua_tostring(L, -1));
    lua_pop(L, 1);
    return 0;
}

// print: what a script prints is one of its lines, written as LogInfo writes,
// never the process's own output, where nothing bounds it.
int PPrint(lua_State* L)
{
    const int count = lua_gettop(L);
    // A little over a line: the log cuts it and says how much it left out.
    constexpr size_t kKept = 2 * kScriptLineBytes;
    std::string text;
    lua_getglobal(L, "tostring");
    for (int i = 1; i <= count; ++i)
    {
        lua_pushvalue(L, -1);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        size_t size = 0;
        const char* const piece = lua_tolstring(L, -1, &size);
        if (piece == nullptr)
            return luaL_error(L, "'tostring' must return a string to 'print'");
        if (i > 1)
            text += '\t';
        text.append(piece, std::min(size, kKept - std::min(text.size(), kKept)));
        lua_pop(L, 1);
    }
    luaL_where(L, 1);
    LogScriptLine(text, true, lua_tostring(L, -1));
    lua_pop(L, 2);
    return 0;
}

int PLogError(lua_State* L)
{
    return PLogText(L, false);
}

int PLogInfo(lua_State* L)
{
    return PLogText(L, true);
}

// math.random and math.randomseed on the engine's generator, with the standard
// library's ranges: [0, 1), [1, m] and [m, n].
int PMathRandom(lua_State* L)
{
    const double r =
        static_cast<double>(vorn::Random() % vorn::kRandomMax) / static_cast<double>(vorn::kRandomMax);
    switch (lua_gettop(L))
    {
    case 0:
        lua_pushnumber(L, r);
        return 1;
    case 1:
    {
        const int64_t upper = LuaTruncate(luaL_checknumber(L, 1));
        luaL_argcheck(L, 1 <= upper, 1, "interval is empty");
        lua_pushnumber(L, std::floor(r * static_cast<double>(upper)) + 1.0);
        return 1;
    }
    case 2:
    {
        const int64_t lower = LuaTruncate(luaL_checknumber(L, 1));
        const int64_t upper = LuaTruncate(luaL_checknumber(L, 2));
        luaL_argcheck(L, lower <= upper, 2, "interval is empty");
        const double span = static_cast<double>(upper) - static_cast<double>(lower) + 1.0;
        lua_pushnumber(L, std::floor(r * span) + static_cast<double>(lower));
        return 1;
    }
    default:
        return luaL_error(L, "wrong number of arguments");
    }
}

int PMathRandomSeed(lua_State* L)
{
    vorn::SeedRandom(static_cast<uint32_t>(static_cast<uint64_t>(LuaTruncate(luaL_checknumber(L, 1)))));
    return 0;
}

// Lua 5.1 does not verify precompiled chunks; hostile bytecode could corrupt
// memory. Scripts are text, whichever way they are loaded.
bool PIsPrecompiled(const char* data, size_t size)
{
    return size > 0 && data[0] == LUA_SIGNATURE[0];
}

constexpr const char* kPrecompiledRefused = "precompiled chunks are not loaded";

void PLogRefused(const char* how)
{
    vorn::LogLine(std::string("qe::CLuaScript::Load(). Precompiled scripts are not loaded: ") +
                  vorn::QuoteString(how));
}

// loadstring: Lua's own (upvalue 1) for text; precompiled bytes give nil and
// the reason, as any chunk that does not load.
int PLoadString(lua_State* L)
{
    size_t size = 0;
    const char* const text = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &size) : nullptr;
    if (text != nullptr && PIsPrecompiled(text, size))
    {
        PLogRefused("loadstring");
        lua_pushnil(L);
        lua_pushstring(L, kPrecompiledRefused);
        return 2;
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The reader load gets in place of the script's (upvalue 1): the first piece
// with bytes is refused when it begins a precompiled chunk (upvalue 2: seen).
int PLoadReader(lua_State* L)
{
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_call(L, 0, 1);
    if (!lua_toboolean(L, lua_upvalueindex(2)) && lua_type(L, -1) == LUA_TSTRING)
    {
        size_t size = 0;
        const char* const piece = lua_tolstring(L, -1, &size);
        if (PIsPrecompiled(piece, size))
        {
            PLogRefused("load");
            return luaL_error(L, "%s", kPrecompiledRefused);
        }
        if (size > 0)
        {
            lua_pushboolean(L, 1);
            lua_replace(L, lua_upvalueindex(2));
        }
    }
    return 1;
}

// load: Lua's own (upvalue 1) with the script's reader behind PLoadReader.
int PLoad(lua_State* L)
{
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_pushvalue(L, 1);
    lua_pushboolean(L, 0);
    lua_pushcclosure(L, &PLoadReader, 2);
    lua_replace(L, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The global name becomes fn with the global's old value as its upvalue.
void PWrapGlobal(lua_State* L, const char* name, lua_CFunction fn)
{
    lua_getglobal(L, name);
    lua_pushcclosure(L, fn, 1);
    LuaSetGlobalRaw(L, name);
}

void POpenLibrary(lua_State* L, lua_CFunction open, const char* name)
{
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 0);
}

// "os" keeps the clock and the calendar: no programs, files or environment.
void POpenClockOnly(lua_State* L)
{
    lua_newtable(L);
    lua_getglobal(L, LUA_OSLIBNAME);
    for (const char* name : {"time", "clock", "date", "difftime"})
    {
        lua_getfield(L, -1, name);
        lua_setfield(L, -3, name);
    }
    lua_pop(L, 1);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, LUA_OSLIBNAME);
    lua_pop(L, 1);
    LuaSetGlobalRaw(L, LUA_OSLIBNAME);
}

void PBindRandom(lua_State* L)
{
    lua_getglobal(L, "math");
    lua_pushcfunction(L, &PMathRandom);
    lua_setfield(L, -2, "random");
    lua_pushcfunction(L, &PMathRandomSeed);
    lua_setfield(L, -2, "randomseed");
    lua_pop(L, 1);
}

} // namespace

struct CLuaScript::PShared
{
    lua_State* state = nullptr;
    aPath folder;
    CLuaWrapResManager resm;
    int pendingChunk = LUA_NOREF;
    int includeDepth = 0;
    // Whether the last file LoadFile ran stopped before its end (see TopLevelStopped).
    bool stopped = false;

    PShared() = default;
    PShared(const PShared&) = delete;
    PShared& operator=(const PShared&) = delete;
    ~PShared()
    {
        LuaCloseState(state);
        FlushScriptLog();
    }

    bool Compile(const vorn::aFileSystem::aMemFile& bytes, const aPath& file)
    {
        // Named from the data's root, as the chapter's makers spell it: no assign.
        const std::wstring path = vorn::aFileSystem::DataSpelling(file);
        LuaNoteChunkPath(state, vorn::WStringToString(file.GetFileName()), vorn::WStringToString(path));
        return CLuaScript::CompileChunk(state, bytes.GetData(), bytes.GetSize(), file.GetFileName());
    }

    void Run(const vorn::aFileSystem::aMemFile& bytes, const aPath& file)
    {
        const int top = lua_gettop(state);
        bool ran = false;
        if (Compile(bytes, file))
        {
            // A copy of the chunk tells afterwards where its definitions went.
            lua_pushvalue(state, -1);
            lua_insert(state, -2);
            ran = LuaProtectedCall(state, 0, 0);
            if (ran)
            {
                lua_getfenv(state, -1);
                ran = lua_rawequal(state, -1, LUA_GLOBALSINDEX) != 0;
            }
        }
        lua_settop(state, top);
        stopped = !ran;
    }

    bool ReadAndRun(const aPath& file)
    {
        vorn::aFileSystem::aMemFile bytes;
        if (!bytes.Load(file))
            return false;
        Run(bytes, file);
        return true;
    }

    static int DoFile(lua_State* L)
    {
        auto* const shared = LuaUpvalueCopy<PShared*>(L);
        // Its lines are the script's: a loop of failing includes is bounded as its own lines are.
        if (lua_gettop(L) != 1 || !lua_isstring(L, 1))
        {
            LogScriptLine("qe::CLuaScript::DoFile(). Bad arguments!");
            return 0;
        }
        return LuaGuard(L,
                        [&]()
                        {
                            const std::string text = LPCD::GetString(L, 1);
                            if (LuaPathTooLong(text.size(), "dofile"))
                                return 0;
                            const std::wstring name = vorn::StringToWString(text);
                            const aPath path = name.find(L':') == std::wstring::npos
                                                   ? shared->folder.Combine(aPath(name))
                                                   : aPath(name);
                            bool loaded = false;
                            // A missing file is told once, below: the file's own loader would add a line.
                            if (shared->includeDepth < kMaxIncludeDepth && vorn::aFileSystem::FileExists(path))
                            {
                                // Compiled in this call, as loadstring's text is: charged
                                // by the bytes its folder or archive states, before the read.
                                LuaChargeCompile(L, LuaStatedBytes(path), LuaWork::Engine);
                                ++shared->includeDepth;
                                struct Depth
                                {
                                    int& depth;
                                    ~Depth() { --depth; }
                                } const depth{shared->includeDepth};
                                loaded = shared->ReadAndRun(path);
                            }
                            if (!loaded)
                            {
                                luaL_where(L, 1);
                                std::string where = lua_tostring(L, -1);
                                lua_pop(L, 1);
                                where = where.substr(0, where.rfind(": "));
                                LogScriptLine("qe::CLuaScript::DoFile(). Error include script " +
                                              vorn::QuoteString(LPCD::GetString(L, 1)) + " at " + where);
                            }
                            return 0;
                        });
    }
};

bool CLuaScript::CompileChunk(lua_State* L, const uint8_t* data, size_t size, const std::wstring& fileName)
{
    const char* const text = size > 0 ? reinterpret_cast<const char*>(data) : "";
    if (PIsPrecompiled(text, size))
    {
        vorn::LogLineW(L"qe::CLuaScript::Load(). Precompiled scripts are not loaded: " +
                       vorn::QuoteStringW(fileName));
        return false;
    }
    const std::string chunk = vorn::WStringToString(fileName);
    const int status = LuaLoadChunk(L, text, size, chunk.c_str());
    if (status != 0)
    {
        // The chunk is named by its file name alone: two chapters may each have a "Hut.lua".
        const std::string path = LuaChunkPath(L, chunk);
        const std::string error = status == LUA_ERRMEM && LuaRefusedByAccount(L)
                                      ? "not enough memory: the game's memory for data (" +
                                            std::to_string(vorn::aMemoryAccount::GetTotal() >> 20) + " MiB) is full"
                                      : LuaErrorText(L, -1);
        LogScriptLine(error +
                      (path.empty() ? std::string() : " (in " + vorn::QuoteString(path) + ", not run)"));
        lua_pop(L, 1);
        return false;
    }
    return true;
}

CLuaScript::CLuaScript() = default;
CLuaScript::~CLuaScript() = default;

uint64_t CLuaScript::GetHeldBytes() const
{
    // Closing the state walks its heap.
    if (m_shared == nullptr || m_shared->state == nullptr)
        return 0;
    return uint64_t(lua_gc(m_shared->state, LUA_GCCOUNT, 0)) * 1024 +
           uint64_t(lua_gc(m_shared->state, LUA_GCCOUNTB, 0));
}

const wchar_t* CLuaScript::GetExtensions() const
{
    return L"lua";
}

uint32_t CLuaScript::GetAvgCreationSpeed(const std::wstring&) const
{
    return 3700;
}

lua_State* CLuaScript::GetState() const
{
    return m_shared ? m_shared->state : nullptr;
}

void CLuaScript::Init()
{
    auto shared = std::make_shared<PShared>();
    shared->folder = m_shared ? m_shared->folder : m_folder;
    // A fresh state is far below its memory budget: filling it cannot be refused.
    lua_State* const L = LuaNewState();
    if (L == nullptr)
        throw std::bad_alloc();
    shared->state = L;
    m_shared = std::move(shared);

    // Scripts come with chapters and rooms that anyone may make: they get no
    // files, programs, modules or debug access, and load only text.
    POpenLibrary(L, luaopen_base, "");
    POpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    POpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    POpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    POpenLibrary(L, luaopen_os, LUA_OSLIBNAME);
    lua_settop(L, 0);
    LuaInstallLibraryGuards(L);
    POpenClockOnly(L);
    OpenWideString(L);
    lua_pushnil(L);
    LuaSetGlobalRaw(L, "loadfile");
    // A proxy's "__gc" would run script code at any allocation, also inside the
    // engine's own calls where an error cannot be caught and ends the program.
    lua_pushnil(L);
    LuaSetGlobalRaw(L, "newproxy");
    PWrapGlobal(L, "loadstring", &PLoadString);
    PWrapGlobal(L, "load", &PLoad);
    PBindRandom(L);

    for (const PConstant& constant : s_constants)
    {
        lua_pushnumber(L, constant.value);
        LuaSetGlobalRaw(L, constant.name);
    }

    RegisterValueTypeClasses(L);
    SetGlobalWrapped(&CLuaATypeCreator::GetInstance(), "ctypes");
    SetGlobalWrapped(&m_shared->resm, "resm");
    SetGlobalWrapped(&CLuaAmbientPlayer::GetInstance(), "ambient");
    SetGlobalWrapped(&CLuaMusicPlayer::GetInstance(), "music");

    // A full userdata without a metatable: scripts never get an address to pass around.
    LuaPushUpvalueCopy(L, m_shared.get());
    lua_pushcclosure(L, &PShared::DoFile, 1);
    LuaSetGlobalRaw(L, "dofile");
    lua_pushcfunction(L, &PPrint);
    LuaSetGlobalRaw(L, "print");
    lua_pushcfunction(L, &PLogError);
    LuaSetGlobalRaw(L, "LogError");
    lua_pushcfunction(L, &PLogInfo);
    LuaSetGlobalRaw(L, "LogInfo");
}

bool CLuaScript::PPrepare(const aPath& file, vorn::aFileSystem::aMemFile& bytes)
{
    if (!bytes.Load(file))
        return false;
    if (GetState() == nullptr)
    {
        // The folder of the first file is where relative includes are found.
        m_folder = aPath(file.GetFolder());
        Init();
    }
    return true;
}

bool CLuaScript::Load(const aPath& file, const std::string&, const vorn::ResourceProperties*, void*)
{
    vorn::aFileSystem::aMemFile bytes;
    if (!PPrepare(file, bytes))
        return false;
    lua_State* const L = m_shared->state;
    if (m_shared->Compile(bytes, file))
    {
        luaL_unref(L, LUA_REGISTRYINDEX, m_shared->pendingChunk);
        m_shared->pendingChunk = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    return true;
}

bool CLuaScript::LoadFile(const aPath& file)
{
    vorn::aFileSystem::aMemFile bytes;
    if (!PPrepare(file, bytes))
        return false;
    m_shared->Run(bytes, file);
    return true;
}

bool CLuaScript::TopLevelStopped() const
{
    return m_shared && m_shared->stopped;
}

bool CLuaScript::HasPendingChunk() const
{
    return m_shared && m_shared->pendingChunk != LUA_NOREF;
}

void CLuaScript::RunPendingChunk()
{
    if (!HasPendingChunk())
        return;
    lua_State* const L = m_shared->state;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_shared->pendingChunk);
    luaL_unref(L, LUA_REGISTRYINDEX, m_shared->pendingChunk);
    m_shared->pendingChunk = LUA_NOREF;
    LuaProtectedCall(L, 0, 0);
    lua_settop(L, top);
}

void CLuaScript::SetGlobalWrapped(CLuaScriptable* object, const char* name)
{
    lua_State* const L = GetState();
    if (L == nullptr)
        return;
    // A full state refuses the box and the class table inside the protected call.
    struct Global
    {
        CLuaScriptable* object;
        const char* name;
        static int Set(lua_State* S)
        {
            const auto* const global = static_cast<const Global*>(lua_touserdata(S, 1));
            LuaPushObject(S, global->object);
            LuaSetGlobalRaw(S, global->name);
            return 0;
        }
    } global{object, name};
    LuaRunProtected(L, &Global::Set, &global, "qe::CLuaScript::SetGlobalWrapped");
}

bool CLuaScript::CallFunction(const char* name)
{
    lua_State* const L = GetState();
    return L != nullptr && CallLuaFunction(L, name);
}

bool CLuaScript::Serialize(vorn::aSerialize::aSerializeUnit& unit, bool* const ran)
{
    if (ran != nullptr)
        *ran = false;
    lua_State* const L = GetState();
    if (L == nullptr)
        return true;
    const int top = lua_gettop(L);
    // The serializer tracks its box: one the script kept is cut off when the
    // serializer goes, one it dropped was forgotten when it was collected.
    CLuaSerializer serializer(unit);
    // A state stopped for memory, or a look-up that fails, is no script without
    // values: written as one, its section would be empty and unreadable.
    bool failed = false;
    // A metatable on the globals may run script code in the look-up itself.
    const bool guarded = lua_getmetatable(L, LUA_GLOBALSINDEX) != 0;
    if (guarded)
        lua_pop(L, 1);
    const bool found = LuaGetGlobalFunction(L, "OnSerialize", &failed);
    if (ran != nullptr)
        *ran = found || failed || guarded;
    if (!found)
        return !failed;
    struct Restore
    {
        lua_State* L;
        int top;
        ~Restore() { lua_settop(L, top); }
    } const restore{L, top};
    LuaPushObject(L, &serializer);
    return LuaProtectedCall(L, 1, 1);
}

} // namespace qe
