#include "quest/script/LuaEngineWork.h"

#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/aSound.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBudget.h"
#include "quest/world/CRoomManager.h"
#include "quest/world/CRoomResourcesMap.h"

namespace qe
{

uint64_t LuaStatedBytes(const vorn::aFileSystem::aPath& path)
{
    uint32_t size = 0;
    return vorn::aFileSystem::GetFileSizeByPath(path, size) ? size : 0;
}

void LuaChargeFileWork(lua_State* L, uint64_t bytes, double secondsPerByte, const char* doing)
{
    if (bytes > 0)
        LuaChargeSeconds(L, static_cast<double>(bytes) * secondsPerByte, doing, LuaWork::Engine);
}

void LuaChargeLoadAtOnce(lua_State* L, const char* doing)
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    if (manager == nullptr)
        return;
    // The load runs on loader threads too, which the frame's clock does not see.
    LuaChargeFileWork(L, manager->GetQueuedBytes(), kScriptLoadSecondsPerByte, doing);
    // Rooms' scripts among them are compiled too, as a script's loadstring is.
    LuaChargeCompile(L, manager->GetQueuedBytes(CLuaScript::ClassTypeName()), LuaWork::Engine);
    // Only once the reading is paid for: the headers are read to learn it. A
    // sound of a few kilobytes may decode to a hundred megabytes.
    LuaChargeFileWork(L, manager->GetQueuedDecodedBytes(), kScriptDecodedSoundSecondsPerByte, doing);
}

void LuaChargeSoundLoad(lua_State* L, const vorn::aFileSystem::aPath& file, const char* doing)
{
    LuaChargeFileWork(L, LuaStatedBytes(file), kScriptLoadSecondsPerByte, doing);
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    if (manager != nullptr)
        LuaChargeFileWork(L, vorn::aSound().GetDecodedBytes(file, manager->GetFileProperties(file)),
                          kScriptDecodedSoundSecondsPerByte, doing);
}

void LuaChargeRoomQueue(lua_State* L, const std::string& room, const char* doing)
{
    const CRoomManager* const rooms = CRoomManager::GetInstance();
    CRoomResourcesMap* const folders = CRoomResourcesMap::GetInstance();
    if (rooms == nullptr || folders == nullptr || rooms->IsRoomLoaded(room) || rooms->IsRoomPending(room))
        return;
    const vorn::aFileSystem::aPath folder = folders->GetRoomResDir(room);
    if (!folder.IsEmpty())
        LuaChargeFileWork(L, LuaStatedBytes(vorn::aFileSystem::aPath(folder.Combine(L"room.ini"))),
                          kScriptParseSecondsPerByte, doing);
}

} // namespace qe
