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

namespace
{

// The queued files' reading and the compiling of the scripts among them.
double PQueuedSeconds(vorn::aResManager& manager)
{
    const uint64_t scripts = manager.GetQueuedBytes(CLuaScript::ClassTypeName());
    return static_cast<double>(manager.GetQueuedBytes()) * kScriptLoadSecondsPerByte +
           (scripts >= 256 ? static_cast<double>(scripts) * kScriptCompiledByteSeconds : 0.0);
}

} // namespace

// Each charge is weighed alone against what the frame has left, so the parts
// of one load are charged as their sum: three parts each within the rest would
// otherwise pass together at three times it.
void LuaChargeLoadAtOnce(lua_State* L, const char* doing)
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    if (manager == nullptr)
        return;
    // The load runs on loader threads too, which the frame's clock does not see.
    double seconds = PQueuedSeconds(*manager);
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
    // Only once the reading is paid for: the headers are read to learn it. A
    // sound of a few kilobytes may decode to a hundred megabytes.
    seconds += static_cast<double>(manager->GetQueuedDecodedBytes()) * kScriptDecodedSoundSecondsPerByte;
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
}

void LuaChargeSoundLoad(lua_State* L, const vorn::aFileSystem::aPath& file, const char* doing)
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    // The file is loaded with whatever was queued before it.
    double seconds = static_cast<double>(LuaStatedBytes(file)) * kScriptLoadSecondsPerByte +
                     (manager != nullptr ? PQueuedSeconds(*manager) : 0.0);
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
    if (manager == nullptr)
        return;
    seconds += static_cast<double>(vorn::aSound().GetDecodedBytes(file, manager->GetFileProperties(file)) +
                                   manager->GetQueuedDecodedBytes()) *
               kScriptDecodedSoundSecondsPerByte;
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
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
