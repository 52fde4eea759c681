#include "game/app/HintRoomList.h"

#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"

using vorn::aFileSystem::aPath;

bool HintRoomList::Load(const aPath& chapterFolder)
{
    Clear();
    vorn::aFileSystem::AnsiFile file;
    if (!file.Load(aPath(chapterFolder.Combine(L"_rooms.list")), true))
        return false;
    for (const std::string& line : file.GetLines())
        if (!line.empty() && line[0] != ';')
            Add(line);
    return true;
}

void HintRoomList::Clear()
{
    m_rooms.clear();
    m_exact.clear();
    m_folded.clear();
}

void HintRoomList::Add(const std::string& room)
{
    if (!m_exact.insert(room).second)
        return;
    m_rooms.insert(room);
    // Keep the spelling that sorts first byte-wise, as a walk in ascending
    // order would meet it.
    const auto added = m_folded.emplace(vorn::ToLower(room), room);
    if (!added.second && room < added.first->second)
        added.first->second = room;
}

bool HintRoomList::Check(std::string& room) const
{
    if (Contains(room))
        return true;
    const auto found = m_folded.find(vorn::ToLower(room));
    if (found == m_folded.end())
        return false;
    room = found->second;
    return true;
}
