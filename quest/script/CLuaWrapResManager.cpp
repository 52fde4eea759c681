/*
 * Exposes resource-manager work to Lua under the class "aResManager": checking folders, queueing a
 * folder of one resource type into a group, loading the queued tasks at once, deleting a group and
 * checking that a resource exists. Each call that makes the engine work first charges the calling
 * script's budget with an estimate through the LuaCharge helpers. Calls with a folder reject an
 * overlong text before building a path. Every call goes through aResManager::GetInstance and does
 * nothing, or returns false, when there is no instance.
 */
#include "quest/script/CLuaWrapResManager.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aCursor.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/aTheoraVideo.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/LuaEngineWork.h"

namespace qe
{

namespace
{

vorn::aFileSystem::aPath PFolder(const std::string& folder)
{
    return vorn::aFileSystem::aPath(vorn::StringToWString(folder));
}

} // namespace

void CLuaWrapResManager::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "aResManager", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    using W = CLuaWrapResManager;
    // Each AddXDirToTask name is the one template bound to a resource type. Sounds have their own
    // method so that they join the effects group.
    cls.Method("IsDirExists", &W::IsDirExists)
        .Method("AddSpriteDirToTask", &W::AddDirToTask<vorn::Sprite>)
        .Method("AddMaskDirToTask", &W::AddDirToTask<vorn::aMask>)
        .Method("AddCursorDirToTask", &W::AddDirToTask<vorn::aCursor>)
        .Method("AddFontDirToTask", &W::AddDirToTask<vorn::aFont>)
        .Method("AddParticleDirToTask", &W::AddDirToTask<vorn::aParticleSystem>)
        .Method("AddParticleGroupDirToTask", &W::AddDirToTask<vorn::aParticlesGroup>)
        .Method("AddSoundDirToTask", &W::AddSoundDirToTask)
        .Method("AddStringDirToTask", &W::AddDirToTask<vorn::aStringResource>)
        .Method("AddAnimDirToTask", &W::AddDirToTask<vorn::aAdvAnim>)
        .Method("AddVideoDirToTask", &W::AddDirToTask<vorn::aTheoraVideo>)
        .Method("LoadTasksAtOnce", &W::LoadTasksAtOnce)
        .Method("DeleteResourceGroup", &W::DeleteResourceGroup)
        .Method("IsSoundExist", &W::IsResourceExist<vorn::aSound>)
        .Method("IsStringExist", &W::IsResourceExist<vorn::aStringResource>);
}

void CLuaWrapResManager::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

bool CLuaWrapResManager::IsDirExists(const std::string& folder, lua_State* L)
{
    // The length is refused before the path is built or charged, and the call then returns false.
    if (LuaPathTooLong(folder.size(), "resm:IsDirExists"))
        return false;
    const vorn::aFileSystem::aPath path = PFolder(folder);
    LuaChargeSeconds(L, LuaPathSeconds(path.GetText(false)), "resm:IsDirExists", LuaWork::Engine);
    return vorn::aFileSystem::FolderExists(path);
}

template <class T>
bool CLuaWrapResManager::AddDirToTask(const std::string& folder, const std::string& group, lua_State* L)
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    if (manager == nullptr)
        return false;
    // The charge's listing is the queue's.
    const vorn::aFileSystem::aFileSysWin32Plugin::ListingScope listings;
    if (LuaPathTooLong(folder.size(), "resm:AddDirToTask"))
        return false;
    const vorn::aFileSystem::aPath path = PFolder(folder);
    LuaChargeDirQueue(L, path, T::ClassTypeName(), "resm:AddDirToTask");
    return manager->AddDirToTask<T>(path, group, nullptr, nullptr, true, true);
}

bool CLuaWrapResManager::AddSoundDirToTask(const std::string& folder, const std::string& group, lua_State* L)
{
    // Queued without a main group they would play outside "~SFX~", where the
    // effects volume does not reach them.
    static char effects[] = "~SFX~";
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    if (manager == nullptr)
        return false;
    const vorn::aFileSystem::aFileSysWin32Plugin::ListingScope listings;
    if (LuaPathTooLong(folder.size(), "resm:AddSoundDirToTask"))
        return false;
    const vorn::aFileSystem::aPath path = PFolder(folder);
    LuaChargeDirQueue(L, path, vorn::aSound::ClassTypeName(), "resm:AddSoundDirToTask");
    return manager->AddDirToTask<vorn::aSound>(path, group, nullptr, effects, true, true);
}

int CLuaWrapResManager::LoadTasksAtOnce(lua_State* L)
{
    if (vorn::aResManager* const manager = vorn::aResManager::GetInstance())
    {
        // The charge comes before the load. Without a manager nothing is charged, and the call
        // returns no values in either case.
        LuaChargeLoadAtOnce(L, "resm:LoadTasksAtOnce");
        manager->LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    }
    return 0;
}

void CLuaWrapResManager::DeleteResourceGroup(const std::string& group, lua_State* L)
{
    if (vorn::aResManager* const manager = vorn::aResManager::GetInstance())
    {
        // Each resource is taken out of its maps and freed: a string table's
        // group holds an entry for each of its texts, and what each holds is
        // walked as it is freed. The entries are paid before their bytes are
        // asked, which walks them too.
        LuaChargeSeconds(L, static_cast<double>(manager->GetGroupEntryCount(group)) * kScriptDeletedEntrySeconds,
                         "resm:DeleteResourceGroup", LuaWork::Engine);
        // Charged per held byte as well; for example, a group holding 1 MiB adds 1048576 ×
        // kScriptFreedByteSeconds before the group is deleted.
        LuaChargeSeconds(L, static_cast<double>(manager->GetGroupHeldBytes(group)) * kScriptFreedByteSeconds,
                         "resm:DeleteResourceGroup", LuaWork::Engine);
        manager->DeleteGroup(group);
    }
}

template <class T> bool CLuaWrapResManager::IsResourceExist(const std::string& name, const std::string& group)
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    // False when there is no manager, as well as when nothing of type T has that name in the
    // group.
    return manager != nullptr && manager->GetTyped<T>(name, group, false) != nullptr;
}

} // namespace qe
