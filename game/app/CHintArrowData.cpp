#include "game/app/CHintArrowData.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/app/HintHeld.h"
#include "game/app/HintRoomList.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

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

// The angle from the first token, the offset only when there are exactly
// three. tokens: room kept from entry to entry.
ArrowData ParseEntry(const std::string& port, const std::string& value, std::vector<std::string>& tokens)
{
    ArrowData entry;
    entry.port = port;
    tokens.clear();
    vorn::SplitString(value, tokens, ", ");
    if (!tokens.empty())
        entry.angle = ReadNumber(tokens[0]);
    if (tokens.size() == 3)
        entry.offset = vorn::aVector2(ReadNumber(tokens[1]), ReadNumber(tokens[2]));
    return entry;
}

} // namespace

CHintArrowData::CHintArrowData(const CHintArrowData& other)
{
    if (!m_charge.Grow(other.m_charge.GetBytes(), L"", L"a copy of the hint arrows", L"CHintArrowData::CHintArrowData()."))
        return;
    m_file = other.m_file;
    m_rooms = other.m_rooms;
    m_index = other.m_index;
    m_places.reserve(other.m_places.size());
    for (const Place& place : other.m_places)
        m_places.push_back(Place{&*m_rooms.find(place.room->first), place.position});
}

CHintArrowData& CHintArrowData::operator=(const CHintArrowData& other)
{
    if (this != &other)
    {
        CHintArrowData copy(other);
        m_file.swap(copy.m_file);
        m_rooms.swap(copy.m_rooms);
        m_places.swap(copy.m_places);
        std::swap(m_index, copy.m_index);
        std::swap(m_charge, copy.m_charge);
    }
    return *this;
}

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
    const wchar_t* const caller = L"CHintSystem::LoadArrowData().";
    // Each key's place and index entry at full size at once.
    uint64_t held = keys * (sizeof(Place) + 16);
    if (!HintHeld::Cover(m_charge, held, m_file, caller))
    {
        Clear();
        return false;
    }
    m_places.reserve(keys);
    m_index.Reserve(keys);
    std::vector<std::string> tokens;
    for (const aOptionsFile::Section& section : ini.GetSections())
    {
        const std::string& room = section.GetName();
        if (!rooms.Contains(room))
        {
            vorn::LogLine("CHintSystem::LoadArrowData(). Room not find: " + room);
            continue;
        }
        const auto added = m_rooms.try_emplace(room);
        RoomMap::value_type& entries = *added.first;
        if (added.second)
            held += HintHeld::kNodeBytes + sizeof(RoomMap::value_type) + HintHeld::Of(room);
        for (const aOptionsFile::Key& key : section.GetKeys())
        {
            const uint32_t place = static_cast<uint32_t>(m_places.size());
            if (m_index.InsertHashed(PHash(room, key.name), place,
                                     [&](const uint32_t at) { return PIs(at, room, key.name); }) != place)
            {
                vorn::LogLine("CHintSystem::LoadArrowData(). Data exist in room: " + room + " -> " +
                              key.name);
                continue;
            }
            // The value is split into tokens before the entry is kept.
            if (!HintHeld::Cover(m_charge, held + HintHeld::ListBytes(key.value.size()), m_file, caller))
            {
                Clear();
                return false;
            }
            const uint64_t room = HintHeld::Room(entries.second);
            m_places.push_back(Place{&entries, static_cast<uint32_t>(entries.second.size())});
            entries.second.push_back(ParseEntry(key.name, key.value, tokens));
            entries.second.back().line = key.line;
            held += HintHeld::Room(entries.second) - room + HintHeld::Of(key.name) - sizeof(std::string);
        }
    }
    // What was charged for values before they were split, and not kept, goes back.
    m_charge.TrimTo(held, uint64_t{1} << 20);
    return true;
}

uint64_t CHintArrowData::PHash(const std::string& room, const std::string& port)
{
    const uint64_t hash = vorn::SeededHash::Of(room);
    return hash ^ (vorn::SeededHash::Of(port) + 0x9e3779b97f4a7c15u + (hash << 6) + (hash >> 2));
}

bool CHintArrowData::PIs(const uint32_t place, const std::string& room, const std::string& port) const
{
    const Place& at = m_places[place];
    return at.room->second[at.position].port == port && at.room->first == room;
}

void CHintArrowData::Clear()
{
    m_charge.Clear();
    m_file.clear();
    m_rooms.clear();
    HintHeld::Free(m_places);
    m_index = vorn::SeededIndex();
}

const ArrowData* CHintArrowData::Find(const std::string& room, const std::string& port) const
{
    const uint32_t found =
        m_index.FindHashed(PHash(room, port), [&](const uint32_t at) { return PIs(at, room, port); });
    if (found == vorn::SeededIndex::kNone)
        return nullptr;
    const Place& at = m_places[found];
    return &at.room->second[at.position];
}
