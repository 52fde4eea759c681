#include "game/app/CRoomMoveSounds.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/media/sound/aSound.h"
#include "game/app/IniLines.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <unordered_map>

using vorn::aFileSystem::aPath;

namespace
{

const wchar_t* const kSoundFolder = L"sounds:Transitions";

// The name before the last "." ("door.creak.ogg" -> "door.creak").
std::wstring BaseName(const std::wstring& file)
{
    const size_t dot = file.rfind(L'.');
    return dot == std::wstring::npos ? file : file.substr(0, dot);
}

// A name as the case-insensitive comparison of wide names sees it.
std::wstring FoldedName(std::wstring name)
{
    for (wchar_t& c : name)
        c = vorn::FoldCaseW(c);
    return name;
}

} // namespace

CRoomMoveSounds::CRoomMoveSounds() = default;

CRoomMoveSounds::~CRoomMoveSounds()
{
    StopAll();
}

void CRoomMoveSounds::Init(const aPath& chapterFolder)
{
    // The table and the list are the chapter's data: what they lead to stays inside it.
    const vorn::aFileSystem::aChapterFiles chapterFiles;
    m_transitions.clear();
    m_soundFolder = aPath(kSoundFolder);

    vorn::aFileSystem::AnsiFile roomsList;
    if (!roomsList.Load(aPath(chapterFolder.Combine(L"_rooms.list")), true))
        return;
    vorn::aFileSystem::aOptionsFile table;
    const aPath file(m_soundFolder.Combine(L"transitions.ini"));
    if (!table.Load(file))
        return;
    std::vector<std::wstring> soundFiles;
    vorn::aFileSystem::ListFiles(m_soundFolder, soundFiles, L"ogg|mp3|wav");
    const std::vector<std::string> rooms(roomsList.GetLines().begin(), roomsList.GetLines().end());
    BuildTable(rooms, table, soundFiles);
}

// What a move keeps beside its names' and its sound name's texts: its entry in
// the room's map and, for a room's first move, the room's own entry.
constexpr uint64_t kMoveBytes = 128;

void CRoomMoveSounds::BuildTable(const std::vector<std::string>& roomLines,
                                 const vorn::aFileSystem::aOptionsFile& table,
                                 const std::vector<std::wstring>& soundFiles)
{
    // Where a line stands, when the table came from a file: " (file:line)".
    const auto at = [&table](const int line)
    { return table.GetFileName().empty() ? std::string() : " (" + IniAt(table, line) + ")"; };
    m_transitions.clear();
    m_charge.Clear();
    uint64_t kept = 0;
    bool refused = false;
    // Names exactly as the lines stand: nothing is trimmed or skipped but empty lines.
    std::set<std::string> rooms;
    for (const std::string& line : roomLines)
        if (!line.empty())
            rooms.insert(line);

    // Each section finds its sound by one look-up, not a walk of the folder's
    // files: the first file of each name, as a walk would find it.
    std::unordered_map<std::wstring, const std::wstring*> filesByName;
    filesByName.reserve(soundFiles.size());
    for (const std::wstring& soundFile : soundFiles)
        filesByName.emplace(FoldedName(BaseName(soundFile)), &soundFile);

    // A move neither of whose rooms the chapter lists belongs to another
    // chapter (one table serves them all): counted, and told in one line.
    size_t foreign = 0;
    std::string firstForeign;
    for (const auto& section : table.GetSections())
    {
        if (refused)
            break;
        const std::string& soundName = section.GetName();
        const auto found = filesByName.find(FoldedName(vorn::StringToWString(soundName)));
        if (found == filesByName.end())
        {
            vorn::LogLine(vorn::FormatString("CRoomMoveSounds::Init - sound '%s' not find!", soundName.c_str()) +
                          at(section.GetLine()));
            continue;
        }
        // Every key line counts, repeated room names included.
        for (const auto& key : section.GetKeys())
        {
            if (rooms.count(key.name) == 0 && rooms.count(key.value) == 0)
            {
                if (foreign++ == 0)
                    firstForeign = key.name + " -> " + key.value + " in section " + soundName + at(key.line);
                continue;
            }
            if (rooms.count(key.name) == 0)
            {
                vorn::LogLine(vorn::FormatString("CRoomMoveSounds::Init - %s room not find in section %s!",
                                                 key.name.c_str(), soundName.c_str()) +
                              at(key.line));
                continue;
            }
            if (rooms.count(key.value) == 0)
            {
                vorn::LogLine(vorn::FormatString("CRoomMoveSounds::Init - %s room not find in section %s!",
                                                 key.value.c_str(), soundName.c_str()) +
                              at(key.line));
                continue;
            }
            // A move's entries and the sound's name, held before they are made; past
            // the account's total the rest of the table is left out, the file named.
            const std::wstring& file = *found->second;
            const uint64_t bytes = kMoveBytes + key.name.size() + key.value.size() + file.size() * sizeof(wchar_t);
            if (!m_charge.Cover(kept + bytes, vorn::StringToWString(table.GetFileName()), L"the room moves' sounds",
                                L"CRoomMoveSounds::Init -"))
            {
                refused = true;
                break;
            }
            kept += bytes;
            if (!m_transitions[key.name].emplace(key.value, file).second)
                vorn::LogLine(vorn::FormatString("CRoomMoveSounds::Init - %s room exists int section %s!",
                                                 key.value.c_str(), soundName.c_str()) +
                              at(key.line));
        }
    }
    if (foreign != 0)
        vorn::LogLine("CRoomMoveSounds::Init - " + std::to_string(foreign) +
                      (foreign == 1 ? " move between rooms the chapter does not list is" :
                                      " moves between rooms the chapter does not list are") +
                      " left out, the first: " + firstForeign + "; they play in the chapter that lists their rooms");
}

const std::wstring* CRoomMoveSounds::FindSound(const std::string& roomLeft, const std::string& target) const
{
    const auto from = m_transitions.find(roomLeft);
    if (from == m_transitions.end())
        return nullptr;
    const auto to = from->second.find(target);
    return to == from->second.end() ? nullptr : &to->second;
}

void CRoomMoveSounds::AttemptPlaySound(const std::string& roomLeft, const std::string& target)
{
    const std::wstring* const file = FindSound(roomLeft, target);
    if (file == nullptr)
        return;
    auto sound = std::make_unique<vorn::aSound>();
    const vorn::aFileSystem::aChapterFiles chapterFiles;
    if (!sound->Load(aPath(m_soundFolder.Combine(*file)), std::string(), nullptr, const_cast<char*>("~SFX~")))
    {
        vorn::LogLineW(L"CRoomMoveSounds::AttemptPlaySound - error load sound: " + *file);
        return;
    }
    sound->Play(false, false);
    m_sounds.push_back(std::move(sound));
}

void CRoomMoveSounds::Update()
{
    m_sounds.erase(std::remove_if(m_sounds.begin(), m_sounds.end(),
                                  [](const std::unique_ptr<vorn::aSound>& s) { return !s->IsPlaying(); }),
                   m_sounds.end());
}

void CRoomMoveSounds::StopAll()
{
    for (const auto& sound : m_sounds)
        sound->Stop();
    m_sounds.clear();
}
