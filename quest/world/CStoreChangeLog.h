#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

class CGameDataStore;

// Which changes of the chapter store each room has heard. Every change gets the
// next number of one count; a room keeps the number up to which it has heard
// every change, so what is kept grows with keys plus rooms, never keys times
// rooms. A room entered hears the keys changed since, in ascending key order, a
// few at a time: the keys waiting are first gathered a few at a time
// (GatherCatchUp), then told (the chapter calls both until they say no more or
// its frame's share is spent).
class CStoreChangeLog
{
public:
    // What a changed key takes here besides its name's bytes: a node in each
    // of the two maps (72 and 48 bytes on 64-bit builds, with the allocator's
    // headers). The chapter's store charges it with the key, since every key
    // here is one of the store's.
    static constexpr uint64_t kKeyMemoryBytes = 160;

    // The key changed: its new number.
    uint64_t NoteChange(const std::string& key);
    // The number of the key's last change; 0 when it never changed.
    uint64_t ChangeOf(const std::string& key) const;
    // The room heard the change numbered change as it happened (it is entered).
    void NoteHeard(const std::string& room, uint64_t change);

    // The room is entered: the keys changed since it last heard them all wait
    // for it, but for those a catch-up cut short (by leaving, a close-up or a
    // restore) had told it, or it heard as they happened since.
    void BeginCatchUp(const std::string& room);
    // The room has keys waiting (or being gathered) and hears them in the frames to come.
    bool IsCatchingUp(const std::string& room) const;
    // Gathers, looking at no more than steps keys, the next keys waiting for
    // the room (a few thousand at most, listed); true once they are listed (or
    // none wait), and NextCatchUpKey tells them. Once told, the next are
    // gathered the same way. A game saved or a room left meanwhile keeps what
    // it had been told.
    bool GatherCatchUp(const std::string& room, size_t steps);
    // The next key the room is to hear, or null when none is listed now: the
    // room has heard them all when IsCatchingUp says no (its catch-up then
    // ends), else the next are to be gathered. A key changed since the
    // catch-up began is passed over: the room heard it as it happened. Gathers
    // what is left to gather first.
    const std::string* NextCatchUpKey(const std::string& room);
    // The room left before it heard them all: what it heard is kept for its next entry.
    void PauseCatchUp(const std::string& room);
    // The room remembers nothing it heard: at its next entry it hears every changed key.
    void Forget(const std::string& room);
    // The room plays as after its Init and keeps the section it was restored
    // from: what it hears from now on is in none of its saved values, so the
    // log is saved with the room's record as it stands now (the kept section's
    // own) until Release. Nothing when already kept.
    void Keep(const std::string& room);
    // The room's values are play again: its record is saved as it goes.
    void Release(const std::string& room);
    // The rooms that have keys waiting for them (not those paused).
    std::vector<std::string> CatchingUpRooms() const;

    void Clear();
    size_t GetChangedKeyCount() const { return m_changes.size(); }
    uint64_t GetChangeCount() const { return m_count; }
    uint64_t GetHeardUpTo(const std::string& room) const;
    // The most bytes Serialize writes after the store, every key of it changed
    // (up to the store's bound) any number of times: a few size fields a
    // changed key, and a mark and a catch-up for each of rooms (the chapter's)
    // and of the other rooms the log holds. Play never raises it.
    uint64_t GetSavedBytes(const CGameDataStore& store, const std::vector<std::string>& rooms = {}) const;

    // After the chapter store's own section (the keys are written as places in
    // it). Reads the older form too: a set of rooms told for each key.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, const CGameDataStore& store);

private:
    struct CatchUp
    {
        // Ascending; point into m_changes; empty when paused. At most
        // kMaxListedKeys: a walk of the keys lists the next few once these are told.
        std::vector<const std::string*> keys;
        size_t next = 0;
        uint64_t upTo = 0; // the count when it began
        // The keys before it (all, when null) numbered up to upTo were told.
        const std::string* resume = nullptr;
        // Every change numbered past upTo up to this was heard as it happened.
        uint64_t liveUpTo = 0;
        bool paused = false;

        // While the keys are gathered (nothing told yet):
        bool gathering = false;
        // While the walk lists the next keys, those before told.
        bool refilling = false;
        uint64_t mark = 0; // the room's mark when it began
        // Few changes since the mark: looked at by number up to this, then sorted.
        bool byNumber = false;
        uint64_t gatheredTo = 0;
        // Else every key, ascending: the next to look at.
        std::map<std::string, uint64_t>::const_iterator at;
        // The catch-up cut short before this one: what it had told (kept until
        // the walk ends, since it passes over what that one told).
        std::shared_ptr<const CatchUp> prior;
    };

    // Most changes since the mark gathered by number and sorted at once.
    static constexpr uint64_t kMaxSortedChanges = 4096;
    // Most keys a room's list holds: what waits grows with the store, the
    // list does not (a million keys waiting would hold 8 MB outside the
    // memory account).
    static constexpr size_t kMaxListedKeys = 4096;

    // The list told while the walk has keys left: empties it to list the
    // next; false when nothing is left to list.
    bool PStartRefill(CatchUp& catchUp) const;
    // The first key not yet told of a catch-up that is not paused; null when none is left.
    const std::string* PResume(const CatchUp& catchUp) const;

    // Whether the room heard the key's change numbered change.
    bool PTold(const CatchUp& catchUp, uint64_t mark, const std::string& key, uint64_t change) const;
    // The catch-up as kept while the room is away: what it told, nothing to tell.
    CatchUp PPaused(const CatchUp& catchUp) const;
    void PWrite(vorn::aSerialize::aSerializeUnit& unit, const CGameDataStore& store);
    void PRead(vorn::aSerialize::aSerializeUnit& unit, const CGameDataStore& store);
    void PReadRoomSets(vorn::aSerialize::aSerializeUnit& unit, uint32_t count, const CGameDataStore& store);
    // Takes what was read once it holds together (no number twice).
    void PTake(std::map<std::string, uint64_t>& changes, std::map<std::string, uint64_t>& heard, uint64_t count);
    void PWriteCatchUps(vorn::aSerialize::aSerializeUnit& unit, const CGameDataStore& store,
                        const std::map<std::string, const CatchUp*>& catchUps,
                        const std::function<uint64_t(uint64_t)>& ranked) const;
    void PReadCatchUps(vorn::aSerialize::aSerializeUnit& unit, const CGameDataStore& store);

    uint64_t m_count = 0;
    std::map<std::string, uint64_t> m_changes; // key -> number of its last change
    std::map<uint64_t, const std::string*> m_order; // number -> key (in m_changes)
    std::map<std::string, uint64_t> m_heard; // room -> every change up to this heard
    std::map<std::string, CatchUp> m_catchUps;
    // The records of the rooms kept (see Keep): the mark, and the catch-up paused.
    struct Kept
    {
        bool heard = false;
        uint64_t mark = 0;
        bool catchingUp = false;
        CatchUp catchUp;
    };
    std::map<std::string, Kept> m_kept;
};

} // namespace qe
