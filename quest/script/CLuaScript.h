#pragma once

#include "engine/graphics/resources/aResource.h"
#include "quest/script/LuaBind.h"

#include <memory>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace vorn::aFileSystem
{
class aMemFile;
}

namespace qe
{

// A Lua script with a state of its own. Copies share the state (the last one
// closes it). Initialising a state opens the base library (with coroutines),
// table, string, math and "wstring", and of "os" only the clock and calendar
// functions: no io, package, debug, loadfile or newproxy, and load and loadstring refuse
// precompiled chunks. It binds math.random to the engine's generator and sets
// the constants and the globals "ctypes", "resm", "ambient", "music", "dofile"
// (reading through the game's file system), "LogError" and "LogInfo".
//
// Threads: the resource manager may call Load on a loader thread. Load then only
// reads and compiles the file (and initialises the state); the chunk waits until
// its owner calls RunPendingChunk on the main thread, where the objects the
// script reaches live. A state is used by one thread at a time.
class CLuaScript : public vorn::aResource
{
    VORN_FACTORY_CLASS(CLuaScript, vorn::aResource, "LuaScript")

public:
    CLuaScript();
    CLuaScript(const CLuaScript&) = default;
    CLuaScript& operator=(const CLuaScript&) = default;
    ~CLuaScript() override;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    // 3700 for every extension.
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;

    // The resource manager's load: reads and compiles file, keeping the chunk for
    // RunPendingChunk. False when the file cannot be read; a chunk that does not
    // compile is logged and still counts as loaded.
    bool Load(const vorn::aFileSystem::aPath& file, const std::string& group,
              const vorn::ResourceProperties* properties, void* context) override;
    // Reads, compiles and runs file at once (the owners' own scripts and
    // "dofile"). False only when the file cannot be read; errors are logged.
    bool LoadFile(const vorn::aFileSystem::aPath& file);
    // Whether the file LoadFile read last did not run to its end as the state's
    // own code: it did not compile, stopped on an error or its budget, or set an
    // environment of its own, where nobody calls what it defines.
    bool TopLevelStopped() const;
    // Runs the chunk Load kept, once; nothing when none waits.
    void RunPendingChunk();
    bool HasPendingChunk() const;

    // A new state with the libraries, constants and globals; a state held before
    // is released (copies that share it keep it).
    void Init();

    // Hands the script's "OnSerialize" a serializer bound to unit; a script
    // without one stores nothing. Archive errors raised inside reach the caller;
    // false when the hook stopped on any other error (logged), its values cut
    // short, or could not run at all (a state stopped for memory). ran, when
    // given, tells whether any script code may have run (the hook, or a look-up
    // of it that failed).
    bool Serialize(vorn::aSerialize::aSerializeUnit& unit, bool* ran = nullptr);

    // Compiles the text of a script file, leaving the chunk on the stack; false
    // (logged, nothing pushed) when it does not compile or is precompiled.
    static bool CompileChunk(lua_State* L, const uint8_t* data, size_t size, const std::wstring& fileName);

    // Null before the first Init.
    lua_State* GetState() const;
    // Sets the global name (without metamethods) to a box of object, or nil for
    // null. The box's class table is the object's own, whatever its class.
    void SetGlobalWrapped(CLuaScriptable* object, const char* name);
    void SetGlobalObject(CLuaScriptable* object, const char* name) { SetGlobalWrapped(object, name); }
    // Pushes a box of object (nil for null).
    static void WrapObject(lua_State* L, CLuaScriptable* object) { LuaPushObject(L, object); }
    // Calls the global function name when the script defines one (CallLuaFunction).
    bool CallFunction(const char* name);

private:
    struct PShared;

    // Reads file; the first file read initialises the state.
    bool PPrepare(const vorn::aFileSystem::aPath& file, vorn::aFileSystem::aMemFile& bytes);

    std::shared_ptr<PShared> m_shared;
    vorn::aFileSystem::aPath m_folder; // the folder a new state starts with
};

} // namespace qe
