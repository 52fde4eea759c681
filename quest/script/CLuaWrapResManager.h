#pragma once

#include "quest/script/LuaBind.h"

#include <string>

namespace qe
{

// The global "resm": scripts queue folders of resources into named groups, load
// the queue, test what exists and drop groups. Every method forwards to the
// resource manager that exists when it is called (a script may outlive one).
class CLuaWrapResManager : public CLuaScriptable
{
public:
    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;

    // Charged first by the path's bytes: each of its components is resolved.
    bool IsDirExists(const std::string& folder, lua_State* L);
    // Every file of folder with one of T's extensions, into group; duplicates and
    // a missing folder are logged by the manager. Charged to the frame first by
    // the files the folder lists.
    template <class T> bool AddDirToTask(const std::string& folder, const std::string& group, lua_State* L);
    // Sounds are queued into the main group "~SFX~".
    bool AddSoundDirToTask(const std::string& folder, const std::string& group, lua_State* L);
    // Charged to the frame by the queued bytes before the load starts.
    int LoadTasksAtOnce(lua_State* L);
    void DeleteResourceGroup(const std::string& group, lua_State* L);
    // The manager's look-up of T by (name, group), without logging.
    template <class T> bool IsResourceExist(const std::string& name, const std::string& group);
};

} // namespace qe
