#pragma once

#include "engine/core/SeededHash.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorn
{

// Numbers of entries found by name, for names the caller keeps (in a vector,
// say): open addressing over two flat arrays, keyed by a hash a file cannot
// aim at. A table of nodes costs an allocation an entry and a memory stall a
// question; this costs neither. Lookups take the name of an entry from the
// caller: nameOf(number) gives it.
class SeededIndex
{
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    void Clear()
    {
        m_slots.clear();
        m_hashes.clear();
        m_count = 0;
    }
    // Room for count entries without growing.
    void Reserve(size_t count)
    {
        size_t size = 16;
        while (size < count * 2)
            size *= 2;
        if (size > m_slots.size())
            PRehash(size);
    }
    size_t Size() const { return m_count; }

    // The number of the entry of that name, kNone when none.
    template <typename NameOf> uint32_t Find(const std::string& name, NameOf&& nameOf) const
    {
        return FindHashed(SeededHash::Of(name), [&](const uint32_t number) { return nameOf(number) == name; });
    }
    // The number of the entry of that name; when none, number becomes its
    // entry and comes back.
    template <typename NameOf> uint32_t Insert(const std::string& name, uint32_t number, NameOf&& nameOf)
    {
        return InsertHashed(SeededHash::Of(name), number, [&](const uint32_t number) { return nameOf(number) == name; });
    }

    // The same for keys of other kinds: hash made from SeededHash, is(number)
    // true when that entry has the key asked for.
    template <typename Is> uint32_t FindHashed(const uint64_t hash, Is&& is) const
    {
        return m_count == 0 ? kNone : m_slots[PSlot(hash, is)];
    }
    template <typename Is> uint32_t InsertHashed(const uint64_t hash, const uint32_t number, Is&& is)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            PRehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        const size_t slot = PSlot(hash, is);
        if (m_slots[slot] != kNone)
            return m_slots[slot];
        m_slots[slot] = number;
        m_hashes[slot] = hash;
        ++m_count;
        return number;
    }

private:
    template <typename Is> size_t PSlot(const uint64_t hash, Is& is) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t slot = static_cast<size_t>(hash) & mask;; slot = (slot + 1) & mask)
        {
            const uint32_t number = m_slots[slot];
            if (number == kNone || (m_hashes[slot] == hash && is(number)))
                return slot;
        }
    }
    // The hashes are kept: growing compares no names.
    void PRehash(size_t size)
    {
        std::vector<uint32_t> slots(size, kNone);
        std::vector<uint64_t> hashes(size, 0);
        const size_t mask = size - 1;
        for (size_t old = 0; old < m_slots.size(); ++old)
        {
            if (m_slots[old] == kNone)
                continue;
            size_t slot = static_cast<size_t>(m_hashes[old]) & mask;
            while (slots[slot] != kNone)
                slot = (slot + 1) & mask;
            slots[slot] = m_slots[old];
            hashes[slot] = m_hashes[old];
        }
        m_slots = std::move(slots);
        m_hashes = std::move(hashes);
    }

    std::vector<uint32_t> m_slots; // entry numbers, kNone when empty
    std::vector<uint64_t> m_hashes;
    size_t m_count = 0;
};

} // namespace vorn
