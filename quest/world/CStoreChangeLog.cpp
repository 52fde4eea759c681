#include "quest/world/CStoreChangeLog.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CGameDataStore.h"

#include <algorithm>
#include <set>
#include <utility>

namespace qe
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Stands where the older form has its count of keys: no count can be as large,
// since each key takes bytes of a file that is far smaller.
constexpr uint32_t kNumberedForm = 0xFFFFFFFFu;
// Far above any count a game reaches, far below where adding one would wrap.
constexpr uint64_t kMaxChangeCount = uint64_t{1} << 62;

void PSerializeNumber(aSerializeUnit& unit, uint64_t& value)
{
    uint32_t low = static_cast<uint32_t>(value);
    uint32_t high = static_cast<uint32_t>(value >> 32);
    unit.SerializeSize(low);
    unit.SerializeSize(high);
    value = (uint64_t{high} << 32) | low;
}

[[noreturn]] void PDamaged(const wchar_t* what)
{
    throw aSerializeException(aSerializeException::BadSize, what);
}

} // namespace

uint64_t CStoreChangeLog::NoteChange(const std::string& key)
{
    const uint64_t change = ++m_count;
    auto found = m_changes.find(key);
    if (found == m_changes.end())
        found = m_changes.emplace(key, change).first;
    else
    {
        m_order.erase(found->second);
        found->second = change;
    }
    m_order.emplace(change, &found->first);
    return change;
}

uint64_t CStoreChangeLog::ChangeOf(const std::string& key) const
{
    const auto found = m_changes.find(key);
    return found != m_changes.end() ? found->second : 0;
}

void CStoreChangeLog::NoteHeard(const std::string& room, const uint64_t change)
{
    // While keys wait for the room, what it heard before them is still its mark.
    if (m_catchUps.count(room) != 0)
        return;
    uint64_t& heard = m_heard[room];
    heard = std::max(heard, change);
}

void CStoreChangeLog::BeginCatchUp(const std::string& room)
{
    CatchUp catchUp;
    catchUp.upTo = m_count;
    for (auto it = m_order.upper_bound(GetHeardUpTo(room)); it != m_order.end(); ++it)
        catchUp.keys.push_back(it->second);
    if (catchUp.keys.empty())
    {
        m_catchUps.erase(room);
        m_heard[room] = m_count;
        return;
    }
    std::sort(catchUp.keys.begin(), catchUp.keys.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    m_catchUps[room] = std::move(catchUp);
}

bool CStoreChangeLog::IsCatchingUp(const std::string& room) const
{
    return m_catchUps.count(room) != 0;
}

const std::string* CStoreChangeLog::NextCatchUpKey(const std::string& room)
{
    const auto found = m_catchUps.find(room);
    if (found == m_catchUps.end())
        return nullptr;
    CatchUp& catchUp = found->second;
    while (catchUp.next < catchUp.keys.size())
    {
        const std::string* const key = catchUp.keys[catchUp.next++];
        if (ChangeOf(*key) <= catchUp.upTo)
            return key;
    }
    // Whatever changed since it began, the room heard as it happened.
    m_catchUps.erase(found);
    m_heard[room] = m_count;
    return nullptr;
}

void CStoreChangeLog::DropCatchUp(const std::string& room)
{
    m_catchUps.erase(room);
}

std::vector<std::string> CStoreChangeLog::CatchingUpRooms() const
{
    std::vector<std::string> rooms;
    for (const auto& entry : m_catchUps)
        rooms.push_back(entry.first);
    return rooms;
}

void CStoreChangeLog::Clear()
{
    m_count = 0;
    m_catchUps.clear();
    m_order.clear();
    m_changes.clear();
    m_heard.clear();
}

uint64_t CStoreChangeLog::GetHeardUpTo(const std::string& room) const
{
    const auto found = m_heard.find(room);
    return found != m_heard.end() ? found->second : 0;
}

void CStoreChangeLog::PTake(std::map<std::string, uint64_t>& changes, std::map<std::string, uint64_t>& heard,
                            const uint64_t count)
{
    std::map<uint64_t, const std::string*> order;
    for (const auto& [key, change] : changes)
        if (!order.emplace(change, &key).second)
            PDamaged(L"two store keys with one change");
    // Swapped maps keep their nodes: the order still points at the keys.
    Clear();
    m_changes.swap(changes);
    m_order.swap(order);
    m_heard.swap(heard);
    m_count = count;
}

void CStoreChangeLog::Serialize(aSerializeUnit& unit, const CGameDataStore& store)
{
    if (unit.GetMode() == aSerializeUnit::ModeWrite)
        PWrite(unit, store);
    else if (unit.GetMode() == aSerializeUnit::ModeRead)
        PRead(unit, store);
}

void CStoreChangeLog::PWrite(aSerializeUnit& unit, const CGameDataStore& store)
{
    // Each changed key as its distance from the one before among the store's
    // keys (both ascending): its name is in the store's section already.
    std::vector<std::pair<uint32_t, uint64_t>> places;
    places.reserve(m_changes.size());
    const CGameDataStore::ValueMap& values = store.GetValues();
    auto at = values.begin();
    uint32_t gap = 0;
    for (const auto& [key, change] : m_changes)
    {
        while (at != values.end() && at->first < key)
        {
            ++at;
            ++gap;
        }
        if (at == values.end() || at->first != key)
            continue;
        places.emplace_back(gap, change);
        ++at;
        gap = 0;
    }
    // Nothing to tell any room: the older form's empty map says as much.
    uint32_t form = places.empty() ? 0 : kNumberedForm;
    unit.SerializeSize(form);
    if (places.empty())
        return;
    uint64_t count = m_count;
    PSerializeNumber(unit, count);
    uint32_t changed = static_cast<uint32_t>(places.size());
    unit.SerializeSize(changed);
    for (auto& [distance, change] : places)
    {
        unit.SerializeSize(distance);
        PSerializeNumber(unit, change);
    }
    uint32_t rooms = static_cast<uint32_t>(m_heard.size());
    unit.SerializeSize(rooms);
    for (const auto& [room, heard] : m_heard)
    {
        std::string name = room;
        vorn::aSerialize::SerializeString(unit, name);
        uint64_t mark = heard;
        PSerializeNumber(unit, mark);
    }
}

void CStoreChangeLog::PRead(aSerializeUnit& unit, const CGameDataStore& store)
{
    uint32_t form = 0;
    unit.SerializeSize(form);
    if (form != kNumberedForm)
    {
        PReadRoomSets(unit, form, store);
        return;
    }
    uint64_t count = 0;
    PSerializeNumber(unit, count);
    if (count > kMaxChangeCount)
        PDamaged(L"store change count");
    uint32_t changed = 0;
    unit.SerializeSize(changed);
    // A place and a number take at least three size fields.
    unit.CheckCount(changed, 6);
    const CGameDataStore::ValueMap& values = store.GetValues();
    if (changed > values.size())
        PDamaged(L"store changes");
    std::map<std::string, uint64_t> changes;
    auto at = values.begin();
    size_t left = values.size();
    for (uint32_t i = 0; i < changed; ++i)
    {
        uint32_t gap = 0;
        unit.SerializeSize(gap);
        uint64_t change = 0;
        PSerializeNumber(unit, change);
        if (gap >= left || change == 0 || change > count)
            PDamaged(L"store change");
        at = std::next(at, static_cast<std::ptrdiff_t>(gap));
        left -= size_t{gap} + 1;
        changes.emplace_hint(changes.end(), at->first, change);
        ++at;
    }
    uint32_t rooms = 0;
    unit.SerializeSize(rooms);
    unit.CheckCount(rooms, vorn::aSerialize::kMinStringBytes + 4);
    std::map<std::string, uint64_t> heard;
    for (uint32_t i = 0; i < rooms; ++i)
    {
        std::string name;
        vorn::aSerialize::SerializeString(unit, name);
        uint64_t mark = 0;
        PSerializeNumber(unit, mark);
        if (mark > count)
            PDamaged(L"store changes heard");
        heard[name] = mark;
    }
    PTake(changes, heard, count);
}

void CStoreChangeLog::PReadRoomSets(aSerializeUnit& unit, const uint32_t count, const CGameDataStore& store)
{
    // A key and its set size take at least two size fields.
    unit.CheckCount(count, 4);
    std::vector<std::pair<std::string, std::set<std::string>>> told;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string key;
        vorn::aSerialize::SerializeString(unit, key);
        uint32_t size = 0;
        unit.SerializeSize(size);
        unit.CheckCount(size, 2);
        std::set<std::string> names;
        for (uint32_t j = 0; j < size; ++j)
        {
            std::string name;
            vorn::aSerialize::SerializeString(unit, name);
            names.insert(std::move(name));
        }
        // A key the store does not hold has nothing to tell.
        if (store.IsKeyExists(key))
            told.emplace_back(std::move(key), std::move(names));
    }
    // Numbered from the key told to most rooms down: a room's mark is where the
    // first key it was not told stands, so it hears every key it missed (and,
    // where its sets were not nested, a few again), never fewer.
    std::stable_sort(told.begin(), told.end(),
                     [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    std::set<std::string> toldAll;
    for (const auto& entry : told)
        toldAll.insert(entry.second.begin(), entry.second.end());
    std::map<std::string, uint64_t> changes;
    std::map<std::string, uint64_t> heard;
    uint64_t number = 0;
    for (const auto& [key, names] : told)
    {
        for (auto it = toldAll.begin(); it != toldAll.end();)
        {
            if (names.count(*it) != 0)
            {
                ++it;
                continue;
            }
            heard[*it] = number;
            it = toldAll.erase(it);
        }
        changes[key] = ++number;
    }
    for (const std::string& room : toldAll)
        heard[room] = number;
    PTake(changes, heard, number);
}

} // namespace qe
