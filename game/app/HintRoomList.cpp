/*
 * Keeps the chapter's room names in a sorted set and in two open-addressing hash tables over a
 * single name vector. One table matches names exactly; the other ignores ASCII case and points at
 * the smallest byte-wise spelling. Load charges the memory account for each name before Add stores
 * it. Check tries the exact table first, then the folded one.
 */
#include "game/app/HintRoomList.h"

#include "engine/core/SeededHash.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "game/app/HintHeld.h"

using vorn::aFileSystem::aPath;

bool HintRoomList::Load(const aPath& chapterFolder)
{
    Clear();
    vorn::aFileSystem::AnsiFile file;
    if (!file.Load(aPath(chapterFolder.Combine(L"_rooms.list")), true))
        return false;
    const std::wstring name = file.GetPath().GetText(true);
    uint64_t held = 0;
    for (const std::string& line : file.GetLines())
        if (!line.empty() && line[0] != ';')
        {
            // The name twice, its node in the set, and the two tables at their
            // largest (half full, and their copy while they grow).
            held += HintHeld::kNodeBytes + 2 * HintHeld::Of(line) + 4 * 2 * (sizeof(uint32_t) + sizeof(uint64_t));
            // Each line adds 48 + 2 * Of(line) + 96 bytes. For example, a short name stored inside
            // a string whose sizeof is 32 costs 48 + 64 + 96 = 208. A repeated name is charged
            // too, though Add skips it.
            if (!HintHeld::Cover(m_charge, held, name, L"HintRoomList::Load()."))
            {
                // A refusal also drops the names already added, so the list ends up empty.
                Clear();
                return false;
            }
            Add(line);
        }
    return true;
}

HintRoomList::HintRoomList(const HintRoomList& other)
{
    *this = other;
}

HintRoomList& HintRoomList::operator=(const HintRoomList& other)
{
    if (this == &other)
        return *this;
    Clear();
    // A refused charge leaves this list empty, as Clear left it.
    if (!m_charge.Grow(other.m_charge.GetBytes(), L"", L"a copy of the hint room list", L"HintRoomList::HintRoomList()."))
        return *this;
    m_rooms = other.m_rooms;
    m_names = other.m_names;
    // The tables hold indexes into m_names, which is copied in the same order, so the indexes stay
    // valid.
    m_exact = other.m_exact;
    m_folded = other.m_folded;
    return *this;
}

void HintRoomList::Clear()
{
    m_charge.Clear();
    m_rooms.clear();
    HintHeld::Free(m_names);
    m_exact = Table();
    m_folded = Table();
}

size_t HintRoomList::PSlot(const Table& table, const std::string& name, const uint64_t hash,
                           const bool folded) const
{
    // Slot counts start at 16 and double, so they are always a power of two and the mask wraps the
    // probe. The loop ends because a table is never more than half full.
    const size_t mask = table.slots.size() - 1;
    for (size_t slot = static_cast<size_t>(hash) & mask;; slot = (slot + 1) & mask)
    {
        const uint32_t index = table.slots[slot];
        if (index == kNone)
            return slot;
        // The stored hash is compared first, so most mismatches skip the string comparison.
        if (table.hashes[slot] == hash &&
            (folded ? vorn::EqualNoCase(m_names[index], name) : m_names[index] == name))
            return slot;
    }
}

uint32_t HintRoomList::PFind(const Table& table, const std::string& name, const bool folded) const
{
    // An empty table may have no slots at all, and then the mask would be the largest size_t.
    if (table.count == 0)
        return kNone;
    return table.slots[PSlot(table, name, vorn::SeededHash::Of(name, folded), folded)];
}

void HintRoomList::PInsert(Table& table, const size_t slot, const uint64_t hash, const uint32_t name)
{
    table.slots[slot] = name;
    table.hashes[slot] = hash;
    ++table.count;
}

void HintRoomList::PGrow(Table& table, const bool folded)
{
    // At most half full, so that a probe ends soon.
    if ((table.count + 1) * 2 <= table.slots.size())
        return;
    // For example, with 16 slots a count of 7 passes the check (8 * 2 = 16), while a count of 8
    // doubles the table to 32.
    Table grown;
    grown.slots.assign(table.slots.empty() ? 16 : table.slots.size() * 2, kNone);
    grown.hashes.assign(grown.slots.size(), 0);
    for (size_t slot = 0; slot < table.slots.size(); ++slot)
        if (table.slots[slot] != kNone)
        {
            const uint32_t index = table.slots[slot];
            // The stored hashes are reused, so no name is hashed again.
            PInsert(grown, PSlot(grown, m_names[index], table.hashes[slot], folded), table.hashes[slot], index);
        }
    table = std::move(grown);
}

void HintRoomList::Add(const std::string& room)
{
    // Growing before the probe keeps the slot found below valid for the insert.
    PGrow(m_exact, false);
    const uint64_t hash = vorn::SeededHash::Of(room);
    const size_t slot = PSlot(m_exact, room, hash, false);
    // An exact repeat adds nothing, so m_names holds each spelling only once.
    if (m_exact.slots[slot] != kNone)
        return;
    const uint32_t index = static_cast<uint32_t>(m_names.size());
    m_names.push_back(room);
    PInsert(m_exact, slot, hash, index);
    m_rooms.insert(room);
    // Keep the spelling that sorts first byte-wise, as a walk in ascending
    // order would meet it.
    PGrow(m_folded, true);
    const uint64_t foldedHash = vorn::SeededHash::Of(room, true);
    const size_t foldedSlot = PSlot(m_folded, room, foldedHash, true);
    // For example, adding "hall" and then "Hall" moves the folded entry to "Hall", since 'H' sorts
    // before 'h'.
    if (m_folded.slots[foldedSlot] == kNone)
        PInsert(m_folded, foldedSlot, foldedHash, index);
    else if (room < m_names[m_folded.slots[foldedSlot]])
        m_folded.slots[foldedSlot] = index;
}

bool HintRoomList::Check(std::string& room) const
{
    if (Contains(room))
        return true;
    // This is reached only when the exact lookup misses.
    const uint32_t found = PFind(m_folded, room, true);
    if (found == kNone)
        return false;
    room = m_names[found];
    return true;
}
