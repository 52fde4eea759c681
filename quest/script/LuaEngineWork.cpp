#include "quest/script/LuaEngineWork.h"

#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/aTheoraVideo.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBudget.h"
#include "quest/world/CRoomManager.h"
#include "quest/world/CRoomResourcesMap.h"

#include <algorithm>
#include <memory>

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

// The queued files that cost by their lines more than by their bytes (a
// font's kerning pairs, a string table's texts: each line a key found and
// kept), read again to count them. Ask after paying for the reading.
double PQueuedLinesSeconds(lua_State* L, vorn::aResManager& manager, double seconds, const char* doing)
{
    std::vector<vorn::aFileSystem::aPath> files = manager.GetQueuedFiles(vorn::aFont::ClassTypeName());
    const std::vector<vorn::aFileSystem::aPath> texts =
        manager.GetQueuedFiles(vorn::aStringResource::ClassTypeName());
    files.insert(files.end(), texts.begin(), texts.end());
    if (files.empty())
        return seconds;
    uint64_t bytes = 0;
    for (const vorn::aFileSystem::aPath& file : files)
        bytes += LuaStatedBytes(file);
    seconds += static_cast<double>(bytes) * kScriptLoadSecondsPerByte;
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
    uint64_t lines = 0;
    for (const vorn::aFileSystem::aPath& file : files)
    {
        uint8_t* buffer = nullptr;
        uint32_t size = 0;
        if (!vorn::aFileSystem::LoadFile(file, buffer, size) || buffer == nullptr)
            continue;
        lines += static_cast<uint64_t>(std::count(buffer, buffer + size, static_cast<uint8_t>('\n'))) + 1;
        delete[] buffer;
    }
    return seconds + static_cast<double>(lines) * kScriptParsedLineSeconds;
}

} // namespace

// Each charge is weighed alone against what the frame has left, so the parts
// of one load are charged as their sum: three parts each within the rest would
// otherwise pass together at three times it.
void LuaChargeLoadAtOnce(lua_State* L, const char* doing, double before)
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    if (manager == nullptr)
        return LuaChargeSeconds(L, before, doing, LuaWork::Engine);
    // The load runs on loader threads too, which the frame's clock does not see.
    double seconds = before + PQueuedSeconds(*manager);
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
    seconds = PQueuedLinesSeconds(L, *manager, seconds, doing);
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
    // Only once the reading is paid for: the headers are read to learn it. A
    // sound of a few kilobytes may decode to a hundred megabytes.
    seconds += static_cast<double>(manager->GetQueuedDecodedBytes()) * kScriptDecodedSoundSecondsPerByte;
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
}

void LuaChargeSoundLoad(lua_State* L, const vorn::aFileSystem::aPath& file, const char* doing)
{
    LuaChargeSoundLoads(L, std::vector<vorn::aFileSystem::aPath>{file}, doing);
}

void LuaChargeSoundLoads(lua_State* L, const std::vector<vorn::aFileSystem::aPath>& files, const char* doing,
                         double before)
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    // The files are loaded with whatever was queued before them.
    double seconds = before + (manager != nullptr ? PQueuedSeconds(*manager) : 0.0);
    for (const vorn::aFileSystem::aPath& file : files)
        seconds += static_cast<double>(LuaStatedBytes(file)) * kScriptLoadSecondsPerByte;
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
    if (manager == nullptr)
        return;
    seconds = PQueuedLinesSeconds(L, *manager, seconds, doing);
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
    uint64_t decoded = manager->GetQueuedDecodedBytes();
    for (const vorn::aFileSystem::aPath& file : files)
        decoded += vorn::aSound().GetDecodedBytes(file, manager->GetFileProperties(file));
    seconds += static_cast<double>(decoded) * kScriptDecodedSoundSecondsPerByte;
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
}

double LuaDirQueueSeconds(const vorn::aFileSystem::aPath& folder, const std::string& type)
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    const std::unique_ptr<vorn::aResource> prototype(vorn::aResource::Create(type));
    if (manager == nullptr || prototype == nullptr || prototype->GetExtensions() == nullptr)
        return 0.0;
    std::vector<std::wstring> files;
    vorn::aFileSystem::ListFiles(folder, files, prototype->GetExtensions());
    if (files.empty())
        return 0.0;
    const bool parsed = type == vorn::aParticleSystem::ClassTypeName() ||
                        type == vorn::aParticlesGroup::ClassTypeName() || type == vorn::aAdvAnim::ClassTypeName();
    uint64_t bytes = 0;
    if (parsed)
        for (const std::wstring& file : files)
            bytes += LuaStatedBytes(vorn::aFileSystem::aPath(folder.Combine(file)));
    // A picture or a font queues its image beside it; a video looks for its
    // mask, sound track and subtitles.
    const bool withImage = type == vorn::Sprite::ClassTypeName() || type == vorn::aFont::ClassTypeName();
    const double perFile = withImage                                     ? 2 * kScriptQueuedTaskSeconds
                           : type == vorn::aTheoraVideo::ClassTypeName() ? kScriptQueuedVideoSeconds
                                                                         : kScriptQueuedTaskSeconds;
    std::vector<std::wstring> entries;
    vorn::aFileSystem::ListFiles(folder, entries, std::wstring());
    return perFile * static_cast<double>(files.size()) +
           static_cast<double>(entries.size()) * kScriptListedEntrySeconds +
           static_cast<double>(bytes) * kScriptParseSecondsPerByte;
}

void LuaChargeDirQueue(lua_State* L, const vorn::aFileSystem::aPath& folder, const std::string& type,
                       const char* doing)
{
    const double seconds = LuaDirQueueSeconds(folder, type);
    if (seconds > 0.0)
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
