#include "quest/world/CStoreChangeLog.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CGameDataStore.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <unordered_map>
#include <unordered_set>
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
// The same, followed by the catch-ups of rooms that had not heard them all.
constexpr uint32_t kNumberedCatchingUpForm = 0xFFFFFFFEu;
// As those two, each number written as its rank among the keys' changes in
// one size field: never past the store's keys, however long the game went on.
constexpr uint32_t kRankedForm = 0xFFFFFFFDu;
constexpr uint32_t kRankedCatchingUpForm = 0xFFFFFFFCu;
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

// A number in the form given: ranks in one size field, else two.
void PSerializeNumber(aSerializeUnit& unit, uint64_t& value, const bool ranked)
{
    if (!ranked)
    {
        PSerializeNumber(unit, value);
        return;
    }
    uint32_t rank = static_cast<uint32_t>(value);
    unit.SerializeSize(rank);
    value = rank;
}

// The bytes of a size field holding value.
uint64_t PFieldBytes(const uint64_t value)
{
    return uint64_t{2} + (value == 0 ? 0 : value < 0x100 ? 1 : value < 0x10000 ? 2 : value < 0x1000000 ? 3 : 4);
}

// The bytes of the size fields of 1 to n.
uint64_t PFieldsUpTo(const uint64_t n)
{
    uint64_t bytes = 0;
    uint64_t from = 1;
    for (const uint64_t below : {uint64_t{0x100}, uint64_t{0x10000}, uint64_t{0x1000000}, uint64_t{1} << 32})
    {
        if (n >= from)
            bytes += (std::min(n, below - 1) - from + 1) * PFieldBytes(from);
        from = below;
    }
    if (n >= from)
        bytes += (n - from + 1) * PFieldBytes(from);
    return bytes;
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
    const auto found = m_catchUps.find(room);
    if (found != m_catchUps.end())
    {
        // A paused catch-up does not know what the room missed since: those keys are told again.
        if (!found->second.paused)
            found->second.liveUpTo = std::max(found->second.liveUpTo, change);
        return;
    }
    uint64_t& heard = m_heard[room];
    heard = std::max(heard, change);
}

bool CStoreChangeLog::PTold(const CatchUp& catchUp, const uint64_t mark, const std::string& key,
                            const uint64_t change) const
{
    if (change <= mark)
        return true;
    if (change <= catchUp.upTo)
    {
        const std::string* const resume = catchUp.paused ? catchUp.resume : PResume(catchUp);
        return resume == nullptr || key < *resume;
    }
    return change <= catchUp.liveUpTo;
}

const std::string* CStoreChangeLog::PResume(const CatchUp& catchUp) const
{
    if (catchUp.next < catchUp.keys.size())
        return catchUp.keys[catchUp.next];
    // Listed keys all told: the walk goes on from where it stands.
    if (!catchUp.byNumber && catchUp.at != m_changes.end())
        return &catchUp.at->first;
    return nullptr;
}

void CStoreChangeLog::BeginCatchUp(const std::string& room)
{
    const uint64_t mark = GetHeardUpTo(room);
    const auto prior = m_catchUps.find(room);
    if (m_count <= mark)
    {
        m_catchUps.erase(room);
        m_heard[room] = m_count;
        return;
    }
    CatchUp catchUp;
    catchUp.upTo = m_count;
    catchUp.liveUpTo = m_count;
    catchUp.gathering = true;
    catchUp.mark = mark;
    // What the one before told, as it would be kept had the room left: one still
    // gathering told nothing but the changes the room heard as they happened.
    if (prior != m_catchUps.end())
        catchUp.prior = std::make_shared<const CatchUp>(PPaused(prior->second));
    // Few changes since the mark: those, by number, then sorted. Many: one walk
    // of the keys, ascending already; sorting a million keys would hold the
    // frame far past its share. Either is walked a few keys at a time.
    catchUp.byNumber = m_count - mark <= kMaxSortedChanges && (m_count - mark) * 8 < m_changes.size();
    catchUp.gatheredTo = mark;
    catchUp.at = m_changes.begin();
    m_catchUps[room] = std::move(catchUp);
}

bool CStoreChangeLog::GatherCatchUp(const std::string& room, size_t steps)
{
    const auto found = m_catchUps.find(room);
    if (found == m_catchUps.end() || (!found->second.gathering && !found->second.refilling))
        return true;
    CatchUp& catchUp = found->second;
    // A key changed since the catch-up began is heard as it happens: only
    // those numbered up to its start wait, and not those the prior told.
    const auto waits = [&](const std::string& key, const uint64_t change)
    {
        return change > catchUp.mark && change <= catchUp.upTo &&
               (!catchUp.prior || !PTold(*catchUp.prior, catchUp.mark, key, change));
    };
    if (catchUp.byNumber)
    {
        auto it = m_order.upper_bound(catchUp.gatheredTo);
        for (; it != m_order.end() && it->first <= catchUp.upTo && steps > 0; ++it, --steps)
        {
            if (waits(*it->second, it->first))
                catchUp.keys.push_back(it->second);
            catchUp.gatheredTo = it->first;
        }
        if (it != m_order.end() && it->first <= catchUp.upTo)
            return false;
        std::sort(catchUp.keys.begin(), catchUp.keys.end(),
                  [](const std::string* a, const std::string* b) { return *a < *b; });
    }
    else
    {
        if (catchUp.keys.capacity() == 0)
            catchUp.keys.reserve(static_cast<size_t>(std::min<uint64_t>(
                {catchUp.upTo - catchUp.mark, uint64_t{m_changes.size()}, uint64_t{kMaxListedKeys}})));
        for (; catchUp.at != m_changes.end() && steps > 0 && catchUp.keys.size() < kMaxListedKeys;
             ++catchUp.at, --steps)
            if (waits(catchUp.at->first, catchUp.at->second))
                catchUp.keys.push_back(&catchUp.at->first);
        if (catchUp.at != m_changes.end() && catchUp.keys.size() < kMaxListedKeys)
            return false;
    }
    catchUp.gathering = false;
    catchUp.refilling = false;
    if (catchUp.byNumber || catchUp.at == m_changes.end())
        catchUp.prior.reset();
    return true;
}

bool CStoreChangeLog::IsCatchingUp(const std::string& room) const
{
    const auto found = m_catchUps.find(room);
    return found != m_catchUps.end() && !found->second.paused;
}

const std::string* CStoreChangeLog::NextCatchUpKey(const std::string& room)
{
    const auto found = m_catchUps.find(room);
    if (found == m_catchUps.end() || found->second.paused)
        return nullptr;
    CatchUp& catchUp = found->second;
    if (catchUp.gathering || catchUp.refilling)
        GatherCatchUp(room, SIZE_MAX);
    while (catchUp.next < catchUp.keys.size())
    {
        const std::string* const key = catchUp.keys[catchUp.next++];
        if (ChangeOf(*key) > catchUp.upTo)
            continue;
        // The list told: the next few are listed as the caller gathers
        // (the key points into the log, not the list).
        if (catchUp.next == catchUp.keys.size())
            PStartRefill(catchUp);
        return key;
    }
    // The rest passed over: what is left of the walk is the gathering's, a
    // few steps at a time (a walk here could pass a million keys in one call).
    if (PStartRefill(catchUp))
        return nullptr;
    // Whatever changed since it began, the room heard as it happened.
    m_heard[room] = catchUp.liveUpTo;
    m_catchUps.erase(found);
    return nullptr;
}

bool CStoreChangeLog::PStartRefill(CatchUp& catchUp) const
{
    if (catchUp.byNumber || catchUp.at == m_changes.end())
        return false;
    catchUp.keys.clear();
    catchUp.next = 0;
    catchUp.refilling = true;
    return true;
}

CStoreChangeLog::CatchUp CStoreChangeLog::PPaused(const CatchUp& catchUp) const
{
    if (catchUp.paused)
        return catchUp;
    CatchUp paused;
    paused.paused = true;
    if (catchUp.gathering)
    {
        // Nothing told yet: as its prior left it, or from the first key on.
        if (catchUp.prior)
            return PPaused(*catchUp.prior);
        paused.upTo = catchUp.upTo;
        paused.liveUpTo = catchUp.liveUpTo;
        paused.resume = m_changes.empty() ? nullptr : &m_changes.begin()->first;
        return paused;
    }
    paused.upTo = catchUp.upTo;
    paused.liveUpTo = catchUp.liveUpTo;
    paused.resume = PResume(catchUp);
    return paused;
}

void CStoreChangeLog::PauseCatchUp(const std::string& room)
{
    const auto found = m_catchUps.find(room);
    if (found == m_catchUps.end() || found->second.paused)
        return;
    found->second = PPaused(found->second);
}

std::vector<std::string> CStoreChangeLog::CatchingUpRooms() const
{
    std::vector<std::string> rooms;
    for (const auto& entry : m_catchUps)
        if (!entry.second.paused)
            rooms.push_back(entry.first);
    return rooms;
}

void CStoreChangeLog::Keep(const std::string& room)
{
    if (m_kept.count(room) != 0)
        return;
    Kept kept;
    const auto heard = m_heard.find(room);
    if (heard != m_heard.end())
    {
        kept.heard = true;
        kept.mark = heard->second;
    }
    const auto found = m_catchUps.find(room);
    if (found != m_catchUps.end())
    {
        // Kept as paused: where it went on, not the keys it had still to tell.
        kept.catchingUp = true;
        kept.catchUp = PPaused(found->second);
    }
    m_kept.emplace(room, kept);
}

void CStoreChangeLog::Release(const std::string& room)
{
    m_kept.erase(room);
}

void CStoreChangeLog::Clear()
{
    m_count = 0;
    m_kept.clear();
    m_catchUps.clear();
    m_order.clear();
    m_changes.clear();
    m_heard.clear();
}

void CStoreChangeLog::Forget(const std::string& room)
{
    m_heard.erase(room);
    m_catchUps.erase(room);
}

uint64_t CStoreChangeLog::GetHeardUpTo(const std::string& room) const
{
    const auto found = m_heard.find(room);
    return found != m_heard.end() ? found->second : 0;
}

uint64_t CStoreChangeLog::GetSavedBytes(const CGameDataStore& store, const std::vector<std::string>& rooms) const
{
    // Numbers are written as their ranks among the keys written, so what a
    // changed key takes depends on how many keys changed, never on how often:
    // held here for every key the store may hold, all changed. Each takes a
    // gap and its rank; a gap past 0 stands for a key left out (a byte, where
    // a key written takes at least five), so every key changed is the most.
    constexpr uint64_t kField = 6;
    const uint64_t keys = std::max<uint64_t>(CGameDataStore::kMaxKeys, store.GetValues().size());
    uint64_t bytes = 8 * kField + 2 * keys + PFieldsUpTo(keys);
    // Each room may have a mark and a catch-up: those of the chapter are held
    // whether entered yet or not, those the log holds beside them as they are.
    const auto room = [&](const std::string& name) { return 2 * (kField + name.size()) + 4 * kField; };
    const std::unordered_set<std::string> chapter(rooms.begin(), rooms.end());
    for (const std::string& name : chapter)
        bytes += room(name);
    std::set<std::string> others;
    const auto other = [&](const std::string& name)
    {
        if (chapter.count(name) == 0)
            others.insert(name);
    };
    for (const auto& entry : m_heard)
        other(entry.first);
    for (const auto& entry : m_catchUps)
        other(entry.first);
    for (const auto& entry : m_kept)
        other(entry.first);
    for (const std::string& name : others)
        bytes += room(name);
    return bytes;
}

void CStoreChangeLog::PTake(std::map<std::string, uint64_t>& changes, std::map<std::string, uint64_t>& heard,
                            const uint64_t count)
{
    std::map<uint64_t, const std::string*> order;
    for (const auto& [key, change] : changes)
    {
        // Keys changed in their own order (as a store filled in play, or a
        // save's keys) go in at the end without a walk down the tree.
        const size_t before = order.size();
        order.emplace_hint(order.end(), change, &key);
        if (order.size() == before)
            PDamaged(L"two store keys with one change");
    }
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
    std::vector<const std::string*> placeKeys;
    placeKeys.reserve(m_changes.size());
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
        placeKeys.push_back(&key);
        ++at;
        gap = 0;
    }
    // Each number as its rank among those written, marks as the count of those
    // at or below them: the order and every room's place in it are as they
    // were, and no number written passes the keys however long the game went
    // on (what a save holds for them never grows in play).
    std::vector<uint64_t> numbers(places.size());
    if (std::is_sorted(places.begin(), places.end(), [](const auto& a, const auto& b) { return a.second < b.second; }))
    {
        for (size_t i = 0; i < places.size(); ++i)
        {
            numbers[i] = places[i].second;
            places[i].second = i + 1;
        }
    }
    else
    {
        // The log's own order of changes gives the ranks in one walk: each
        // written key's place found by its name's node.
        std::unordered_map<const std::string*, size_t> placeOf;
        placeOf.reserve(places.size());
        for (size_t index = 0; index < placeKeys.size(); ++index)
            placeOf.emplace(placeKeys[index], index);
        size_t rank = 0;
        for (const auto& [change, key] : m_order)
        {
            const auto found = placeOf.find(key);
            if (found == placeOf.end())
                continue;
            numbers[rank] = change;
            places[found->second].second = ++rank;
        }
    }
    const auto ranked = [&numbers](const uint64_t mark)
    { return static_cast<uint64_t>(std::upper_bound(numbers.begin(), numbers.end(), mark) - numbers.begin()); };
    // A kept room's record as its section has it (rooms are few; a catch-up's
    // keys may be many: pointed at, not copied).
    std::map<std::string, uint64_t> heardMarks;
    const bool kept = !m_kept.empty();
    if (kept)
        heardMarks = m_heard;
    std::map<std::string, const CatchUp*> catchUpsSaved;
    for (const auto& [room, catchUp] : m_catchUps)
        catchUpsSaved.emplace(room, &catchUp);
    for (const auto& [room, record] : m_kept)
    {
        heardMarks.erase(room);
        if (record.heard)
            heardMarks[room] = record.mark;
        catchUpsSaved.erase(room);
        if (record.catchingUp)
            catchUpsSaved[room] = &record.catchUp;
    }
    const std::map<std::string, uint64_t>& heardSaved = kept ? heardMarks : m_heard;
    // Nothing to tell any room: the older form's empty map says as much.
    uint32_t form = places.empty() ? 0 : catchUpsSaved.empty() ? kRankedForm : kRankedCatchingUpForm;
    unit.SerializeSize(form);
    if (places.empty())
        return;
    uint64_t count = places.size();
    PSerializeNumber(unit, count, true);
    uint32_t changed = static_cast<uint32_t>(places.size());
    unit.SerializeSize(changed);
    for (auto& [distance, change] : places)
    {
        unit.SerializeSize(distance);
        PSerializeNumber(unit, change, true);
    }
    uint32_t rooms = static_cast<uint32_t>(heardSaved.size());
    unit.SerializeSize(rooms);
    for (const auto& [room, heard] : heardSaved)
    {
        std::string name = room;
        vorn::aSerialize::SerializeString(unit, name);
        uint64_t mark = ranked(heard);
        PSerializeNumber(unit, mark, true);
    }
    if (form == kRankedCatchingUpForm)
        PWriteCatchUps(unit, store, catchUpsSaved, ranked);
}

void CStoreChangeLog::PWriteCatchUps(aSerializeUnit& unit, const CGameDataStore& store,
                                     const std::map<std::string, const CatchUp*>& catchUps,
                                     const std::function<uint64_t(uint64_t)>& ranked) const
{
    // Each as kept while its room is away. Where each goes on, as the place of
    // that key among the store's keys (their count when it had told them all):
    // one walk of the store.
    const CGameDataStore::ValueMap& values = store.GetValues();
    std::vector<CatchUp> kept;
    kept.reserve(catchUps.size());
    for (const auto& entry : catchUps)
        kept.push_back(PPaused(*entry.second));
    std::vector<uint32_t> places(kept.size(), static_cast<uint32_t>(values.size()));
    std::vector<std::pair<const std::string*, size_t>> resumes;
    for (size_t index = 0; index < kept.size(); ++index)
        if (kept[index].resume != nullptr)
            resumes.emplace_back(kept[index].resume, index);
    std::sort(resumes.begin(), resumes.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    auto at = values.begin();
    uint32_t place = 0;
    for (const auto& [resume, which] : resumes)
    {
        while (at != values.end() && at->first < *resume)
        {
            ++at;
            ++place;
        }
        places[which] = place;
    }
    uint32_t count = static_cast<uint32_t>(catchUps.size());
    unit.SerializeSize(count);
    size_t index = 0;
    for (const auto& entry : catchUps)
    {
        std::string name = entry.first;
        vorn::aSerialize::SerializeString(unit, name);
        uint64_t upTo = ranked(kept[index].upTo);
        PSerializeNumber(unit, upTo, true);
        uint64_t liveUpTo = ranked(kept[index].liveUpTo);
        PSerializeNumber(unit, liveUpTo, true);
        unit.SerializeSize(places[index++]);
    }
}

void CStoreChangeLog::PRead(aSerializeUnit& unit, const CGameDataStore& store)
{
    uint32_t form = 0;
    unit.SerializeSize(form);
    const bool ranked = form == kRankedForm || form == kRankedCatchingUpForm;
    const bool catching = form == kNumberedCatchingUpForm || form == kRankedCatchingUpForm;
    if (form != kNumberedForm && !ranked && !catching)
    {
        PReadRoomSets(unit, form, store);
        return;
    }
    uint64_t count = 0;
    PSerializeNumber(unit, count, ranked);
    if (count > kMaxChangeCount)
        PDamaged(L"store change count");
    uint32_t changed = 0;
    unit.SerializeSize(changed);
    // A place and a number take at least two size fields, three unranked.
    unit.CheckCount(changed, ranked ? 4 : 6);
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
        PSerializeNumber(unit, change, ranked);
        if (gap >= left || change == 0 || change > count)
            PDamaged(L"store change");
        at = std::next(at, static_cast<std::ptrdiff_t>(gap));
        left -= size_t{gap} + 1;
        changes.emplace_hint(changes.end(), at->first, change);
        ++at;
    }
    uint32_t rooms = 0;
    unit.SerializeSize(rooms);
    unit.CheckCount(rooms, vorn::aSerialize::kMinStringBytes + (ranked ? 2 : 4));
    std::map<std::string, uint64_t> heard;
    for (uint32_t i = 0; i < rooms; ++i)
    {
        std::string name;
        vorn::aSerialize::SerializeString(unit, name);
        uint64_t mark = 0;
        PSerializeNumber(unit, mark, ranked);
        if (mark > count)
            PDamaged(L"store changes heard");
        heard[name] = mark;
    }
    std::map<std::string, CatchUp> catchUps;
    if (catching)
    {
        uint32_t catchUpCount = 0;
        unit.SerializeSize(catchUpCount);
        unit.CheckCount(catchUpCount, vorn::aSerialize::kMinStringBytes + (ranked ? 6 : 10));
        // Room, then the key's place where it goes on.
        std::vector<std::pair<CatchUp*, uint32_t>> resumes;
        for (uint32_t i = 0; i < catchUpCount; ++i)
        {
            std::string name;
            vorn::aSerialize::SerializeString(unit, name);
            CatchUp catchUp;
            PSerializeNumber(unit, catchUp.upTo, ranked);
            PSerializeNumber(unit, catchUp.liveUpTo, ranked);
            uint32_t place = 0;
            unit.SerializeSize(place);
            if (catchUp.upTo > catchUp.liveUpTo || catchUp.liveUpTo > count || place > values.size())
                PDamaged(L"store catch-up");
            catchUp.paused = true;
            const auto made = catchUps.emplace(std::move(name), catchUp);
            if (!made.second)
                PDamaged(L"store catch-up");
            resumes.emplace_back(&made.first->second, place);
        }
        std::sort(resumes.begin(), resumes.end(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
        auto key = values.begin();
        uint32_t place = 0;
        for (const auto& [catchUp, resume] : resumes)
        {
            if (resume == values.size())
            {
                catchUp->resume = nullptr;
                continue;
            }
            key = std::next(key, static_cast<std::ptrdiff_t>(resume - place));
            place = resume;
            // The first changed key from there on: the keys before it were told.
            const auto changedFrom = changes.lower_bound(key->first);
            catchUp->resume = changedFrom != changes.end() ? &changedFrom->first : nullptr;
        }
    }
    PTake(changes, heard, count);
    m_catchUps.swap(catchUps);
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
