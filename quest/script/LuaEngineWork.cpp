#include "quest/script/LuaEngineWork.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/aTheoraVideo.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/LuaScriptLog.h"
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

double LuaPathSeconds(const size_t components)
{
    const double n = static_cast<double>(components);
    return n * (kScriptPathComponentSeconds + n * kScriptPathComponentPairSeconds);
}

double LuaPathSeconds(const std::wstring& path)
{
    const size_t separators = static_cast<size_t>(
        std::count_if(path.begin(), path.end(), [](wchar_t c) { return c == L'/' || c == L'\\' || c == L':'; }));
    return LuaPathSeconds(separators + 1);
}

bool LuaPathTooLong(const size_t bytes, const char* doing)
{
    if (bytes <= kScriptMostPathBytes)
        return false;
    // A script line: a loop of them is held to the script lines' rate.
    LogScriptLine(std::string(doing) + ": a path of " + std::to_string(bytes) + " bytes is longer than the " +
                  std::to_string(kScriptMostPathBytes) + " a path may have: it names nothing");
    return true;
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

// What a file's lines cost its loader: each line, and each line that opens a
// section (an object made for it: a particle system, an animation's block, an
// ambient's sound looked for and queued) besides.
struct PLineCost
{
    double perLine;
    double perSection;
    // Read by the wide text reader, which decodes a text that starts with a
    // UTF-16 signature; the others split its bytes.
    bool wide;
};

// Line breaks as the file's reader splits them (CR, LF or CR LF, so that a file
// of CRs alone is counted in full; a UTF-16 text's CR LF as one only where its
// reader decodes it: split as bytes, each of its CR and LF ends a line) priced
// by cost, a line opening a section priced as one besides.
double PLinesSeconds(const uint8_t* bytes, const uint32_t size, const PLineCost& cost)
{
    const bool utf16 = cost.wide && size >= 2 &&
                       ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));
    uint64_t lines = 1;
    uint64_t sections = 0;
    bool start = true;
    for (uint32_t i = 0; i < size; ++i)
    {
        const uint8_t byte = bytes[i];
        if (byte == '\n' || (byte == '\r' && !(i + 1 < size && bytes[i + 1] == '\n') &&
                              !(utf16 && i + 2 < size && bytes[i + 1] == 0 && bytes[i + 2] == '\n')))
        {
            ++lines;
            start = true;
        }
        else if (start && byte == '[')
        {
            ++sections;
            start = false;
        }
        else if (byte != ' ' && byte != '\t' && byte != '\r' && byte != 0)
        {
            start = false;
        }
    }
    return static_cast<double>(lines) * cost.perLine + static_cast<double>(sections) * cost.perSection;
}

// Files whose load costs by their lines more than by their bytes: their
// reading (and perByte more a byte) charged first, then each read whole and its
// lines counted and charged, the bytes kept for the load so that it reads
// them once.
double PChargeLines(lua_State* L, const std::vector<vorn::aFileSystem::aPath>& files, double seconds,
                    const char* doing, const double perByte, const PLineCost& cost)
{
    uint64_t bytes = 0;
    for (const vorn::aFileSystem::aPath& file : files)
        bytes += LuaStatedBytes(file);
    seconds += static_cast<double>(bytes) * (kScriptLoadSecondsPerByte + perByte);
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
    for (const vorn::aFileSystem::aPath& file : files)
    {
        // None, or one the load refuses by its size unread (and names).
        const uint64_t stated = LuaStatedBytes(file);
        if (stated == 0 || stated > vorn::aFileSystem::MaxTextFileSize())
            continue;
        vorn::aFileSystem::WholeFileBuffer buffer;
        uint32_t size = 0;
        if (!vorn::aFileSystem::LoadWholeFile(file, buffer, size, L"qe::LuaEngineWork.", true) || !buffer)
            continue;
        seconds += PLinesSeconds(buffer.get(), size, cost);
        // Refused, the bytes go at once: their load will not come.
        LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
        vorn::aFileSystem::KeepReadFile(file, std::move(buffer), size);
    }
    return seconds;
}

// The queued files that cost by their lines: a font's kerning pairs and a
// string table's texts (each line a key found and kept), the particle systems'
// and animations' sections (each an object made). Ask after paying for the
// reading.
double PQueuedLinesSeconds(lua_State* L, vorn::aResManager& manager, double seconds, const char* doing)
{
    const struct
    {
        std::string type;
        PLineCost cost;
    } kinds[] = {
        {vorn::aFont::ClassTypeName(), {kScriptParsedLineSeconds, 0.0, false}},
        {vorn::aStringResource::ClassTypeName(), {kScriptParsedLineSeconds, 0.0, true}},
        {vorn::aParticleSystem::ClassTypeName(), {kScriptParsedLineSeconds, 0.0, false}},
        {vorn::aParticlesGroup::ClassTypeName(), {kScriptParsedLineSeconds, kScriptParticleSectionSeconds, false}},
        {vorn::aAdvAnim::ClassTypeName(), {kScriptParsedLineSeconds, kScriptAnimationSectionSeconds, false}},
    };
    for (const auto& kind : kinds)
    {
        const std::vector<vorn::aFileSystem::aPath> files = manager.GetQueuedFiles(kind.type);
        // The load's own reading of them, charged with the queue, pays for
        // what their bytes cost beyond their lines.
        if (!files.empty())
            seconds = PChargeLines(L, files, seconds, doing, 0.0, kind.cost);
    }
    return seconds;
}

// What the queued loads make besides their reading, each kind at its price:
// sounds decoded whole, pictures' pixels, masks' bits. Their headers are read
// to learn it. A file of a few kilobytes may decode to hundreds of megabytes.
// A picture's or a mask's bytes are inflated as its pixels are made, so each
// is charged the larger of its reading and its decoding.
double PQueuedDecodedSeconds(vorn::aResManager& manager)
{
    return static_cast<double>(manager.GetQueuedDecodedBytes(vorn::aSound::ClassTypeName())) *
               kScriptDecodedSoundSecondsPerByte +
           manager.GetQueuedDecodingPastReading(vorn::aImage::ClassTypeName(), kScriptDecodedPictureSecondsPerByte,
                                                kScriptLoadSecondsPerByte) +
           manager.GetQueuedDecodingPastReading(vorn::aMask::ClassTypeName(), kScriptDecodedMaskSecondsPerByte,
                                                kScriptLoadSecondsPerByte);
}

} // namespace

double LuaChargeParsedLines(lua_State* L, const vorn::aFileSystem::aPath& file, const double secondsPerLine,
                            const double secondsPerSection, const char* doing, const double before)
{
    return PChargeLines(L, std::vector<vorn::aFileSystem::aPath>{file}, before, doing, kScriptParseSecondsPerByte,
                        PLineCost{secondsPerLine, secondsPerSection, false});
}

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
    // Only once the reading is paid for: the headers are read to learn it.
    seconds += PQueuedDecodedSeconds(*manager);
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
    uint64_t decoded = 0;
    for (const vorn::aFileSystem::aPath& file : files)
        decoded += vorn::aSound().GetDecodedBytes(file, manager->GetFileProperties(file));
    seconds += PQueuedDecodedSeconds(*manager) + static_cast<double>(decoded) * kScriptDecodedSoundSecondsPerByte;
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
}

namespace
{

// The queue's own work for the files of folder that a resource of type takes:
// each looked up and queued, the folder's entries listed. files gets them.
double PDirQueueSeconds(const vorn::aFileSystem::aPath& folder, const std::string& type,
                        std::vector<std::wstring>& files)
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    const std::unique_ptr<vorn::aResource> prototype(vorn::aResource::Create(type));
    if (manager == nullptr || prototype == nullptr || prototype->GetExtensions() == nullptr)
        return 0.0;
    vorn::aFileSystem::ListFiles(folder, files, prototype->GetExtensions());
    if (files.empty())
        return 0.0;
    // A picture or a font queues its image beside it; a video looks for its
    // mask, sound track and subtitles.
    const bool withImage = type == vorn::Sprite::ClassTypeName() || type == vorn::aFont::ClassTypeName();
    const double perFile = withImage                                     ? 2 * kScriptQueuedTaskSeconds
                           : type == vorn::aTheoraVideo::ClassTypeName() ? kScriptQueuedVideoSeconds
                                                                         : kScriptQueuedTaskSeconds;
    std::vector<std::wstring> entries;
    vorn::aFileSystem::ListFiles(folder, entries, std::wstring());
    return perFile * static_cast<double>(files.size()) +
           static_cast<double>(entries.size()) * kScriptListedEntrySeconds;
}

} // namespace

double LuaDirQueueSeconds(const vorn::aFileSystem::aPath& folder, const std::string& type)
{
    std::vector<std::wstring> files;
    return PDirQueueSeconds(folder, type, files);
}

void LuaChargeDirQueue(lua_State* L, const vorn::aFileSystem::aPath& folder, const std::string& type,
                       const char* doing)
{
    // Each of the path's components is looked up on its own, by the count and
    // again by the queue, as IsDirExists looks them up.
    LuaChargeSeconds(L, kScriptQueuedPathLookUps * LuaPathSeconds(folder.GetText(false)), doing, LuaWork::Engine);
    // The charge below lists the folder: a crowded one is paid for first, by a
    // count of its entries (the listing then comes again within the call for
    // nothing). The count stops past what any frame could pay for.
    LuaChargeSeconds(L,
                     static_cast<double>(vorn::aFileSystem::CountEntries(folder, kScriptMostListedEntries)) *
                         kScriptListedEntrySeconds,
                     doing, LuaWork::Engine);
    std::vector<std::wstring> files;
    const double seconds = PDirQueueSeconds(folder, type, files);
    if (seconds <= 0.0)
        return;
    LuaChargeSeconds(L, seconds, doing, LuaWork::Engine);
    if (type != vorn::aParticleSystem::ClassTypeName() && type != vorn::aParticlesGroup::ClassTypeName() &&
        type != vorn::aAdvAnim::ClassTypeName())
        return;
    // Each section of a particle group queues its texture; an animation's
    // sections name theirs.
    std::vector<vorn::aFileSystem::aPath> paths;
    for (const std::wstring& file : files)
        paths.emplace_back(folder.Combine(file));
    PChargeLines(L, paths, seconds, doing, kScriptParseSecondsPerByte,
                 PLineCost{kScriptParsedLineSeconds, type == vorn::aParticlesGroup::ClassTypeName()
                                                         ? kScriptParticleSectionSeconds
                                                         : 0.0,
                                                     false});
}

double LuaChargeChapterStart(lua_State* L, const vorn::aFileSystem::aPath& folder, const std::string& doing,
                             const double before)
{
    const auto named = [&doing](const vorn::aFileSystem::aPath& file)
    { return doing + ": " + vorn::WStringToString(vorn::aFileSystem::DataFileName(file)); };
    const vorn::aFileSystem::aPath script(folder.Combine(L"_chapter.lua"));
    double seconds = before + static_cast<double>(LuaStatedBytes(script)) * kScriptCompiledByteSeconds;
    const vorn::aFileSystem::aPath rooms(folder.Combine(L"_rooms.list"));
    seconds = PChargeLines(L, std::vector<vorn::aFileSystem::aPath>{rooms}, seconds, named(rooms).c_str(),
                           kScriptParseSecondsPerByte, PLineCost{kScriptRoomNameSeconds, 0.0, false});
    // The string tables' folder is listed to learn them: a crowded one is paid
    // for first, by a count of its entries.
    const vorn::aFileSystem::aPath locale(folder.Combine(L"Locale"));
    const std::string tables = named(locale);
    seconds += static_cast<double>(vorn::aFileSystem::CountEntries(locale, kScriptMostListedEntries)) *
               kScriptListedEntrySeconds;
    LuaChargeSeconds(L, seconds, tables.c_str(), LuaWork::Engine);
    std::vector<std::wstring> files;
    seconds += PDirQueueSeconds(locale, vorn::aStringResource::ClassTypeName(), files);
    std::vector<vorn::aFileSystem::aPath> paths;
    for (const std::wstring& file : files)
        paths.emplace_back(locale.Combine(file));
    return PChargeLines(L, paths, seconds, tables.c_str(), 0.0, PLineCost{kScriptParsedLineSeconds, 0.0, true});
}

void LuaChargeRoomQueue(lua_State* L, const std::string& room, const char* doing)
{
    const CRoomManager* const rooms = CRoomManager::GetInstance();
    CRoomResourcesMap* const folders = CRoomResourcesMap::GetInstance();
    if (rooms == nullptr || folders == nullptr || rooms->IsRoomLoaded(room) || rooms->IsRoomPending(room))
        return;
    const vorn::aFileSystem::aPath folder = folders->GetRoomResDir(room);
    if (!folder.IsEmpty())
        LuaChargeParsedLines(L, vorn::aFileSystem::aPath(folder.Combine(L"room.ini")), kScriptRoomLineSeconds, 0.0,
                             doing);
}

} // namespace qe
