#include "game/app/CHintArrowData.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/app/HintRoomList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

using vorn::aFileSystem::aOptionsFile;
using vorn::aFileSystem::aPath;

namespace
{

// A number as C reads a decimal float; what is not a finite float (text,
// "nan", "inf", values beyond the float range) reads as 0, so that no
// arrow ever turns or moves by NaN.
float ReadNumber(const std::string& token)
{
    const double value = std::atof(token.c_str());
    return std::fabs(value) <= std::numeric_limits<float>::max() ? static_cast<float>(value) : 0.0f;
}

// The angle from the first token, the offset only when there are exactly three.
ArrowData ParseEntry(const std::string& port, const std::string& value)
{
    ArrowData entry;
    entry.port = port;
    std::vector<std::string> tokens;
    vorn::SplitString(value, tokens, ", ");
    if (!tokens.empty())
        entry.angle = ReadNumber(tokens[0]);
    if (tokens.size() == 3)
        entry.offset = vorn::aVector2(ReadNumber(tokens[1]), ReadNumber(tokens[2]));
    return entry;
}

} // namespace

bool CHintArrowData::Load(const aPath& hintsFolder, const HintRoomList& rooms)
{
    Clear();
    aOptionsFile ini;
    const aPath file(hintsFolder.Combine(L"Arrows.ini"));
    if (!ini.Load(file))
        return false;
    // The reader keeps each key's line: the file is not read a second time.
    m_file = ini.GetFileName();

    size_t keys = 0;
    for (const aOptionsFile::Section& section : ini.GetSections())
        keys += section.GetKeys().size();
    m_index.reserve(keys);
    for (const aOptionsFile::Section& section : ini.GetSections())
    {
        const std::string& room = section.GetName();
        if (!rooms.Contains(room))
        {
            vorn::LogLine("CHintSystem::LoadArrowData(). Room not find: " + room);
            continue;
        }
        EntryList& entries = m_rooms[room];
        for (const aOptionsFile::Key& key : section.GetKeys())
        {
            if (!m_index.emplace(std::make_pair(room, key.name), entries.size()).second)
            {
                vorn::LogLine("CHintSystem::LoadArrowData(). Data exist in room: " + room + " -> " +
                              key.name);
                continue;
            }
            entries.push_back(ParseEntry(key.name, key.value));
            entries.back().line = key.line;
        }
    }
    return true;
}

void CHintArrowData::Clear()
{
    m_file.clear();
    m_rooms.clear();
    m_index.clear();
}

const ArrowData* CHintArrowData::Find(const std::string& room, const std::string& port) const
{
    const auto found = m_index.find(std::make_pair(room, port));
    if (found == m_index.end())
        return nullptr;
    return &m_rooms.at(room)[found->second];
}
