#pragma once

#include "engine/core/aMemoryAccount.h"

#include <cstdint>
#include <map>
#include <string>

namespace qe
{
class CLogicItem;
class CRoomBase;
} // namespace qe

// Lets a room script wait for a video or a frame animation of one of its logic
// items to end (or to reach a frame) without polling: when the watch completes,
// the room script's "OnAnimationComplete_" + item name runs. Every game room owns
// one and updates it each frame. Watches are never saved: a save flushes them.
class CAniControl
{
public:
    struct Watch
    {
        // Below 0: until the object stops playing.
        int32_t targetFrame;
        std::string itemName;
        // Tells apart two watches of one item while handlers change the list.
        uint64_t id;
    };
    // By id: the order they were added in, each found without a walk.
    using WatchList = std::map<uint64_t, Watch>;

    CAniControl() = default;
    CAniControl(const CAniControl&) = delete;
    CAniControl& operator=(const CAniControl&) = delete;

    // The room whose items and script the watches use (not owned; null: none).
    void SetRoom(qe::CRoomBase* room) { m_room = room; }
    qe::CRoomBase* GetRoom() const { return m_room; }

    // Appends a watch on the room's item of that name; an unknown name is
    // ignored, an item that is neither a video nor an animation is logged.
    // Each watch is held in the memory account: one it refuses is not added.
    void AddControlItem(const std::string& itemName, int32_t targetFrame);
    // Completes and drops the watches whose condition holds, calling their
    // handlers with false. Watches added by a handler wait for the next update.
    void Update();
    // Calls every pending handler with true (items that vanished: no call) and
    // drops all watches.
    void Flush();

    const WatchList& GetWatches() const { return m_watches; }

private:
    qe::CLogicItem* PFindItem(const std::string& name) const;
    // Takes a watch out and gives its bytes back.
    void PErase(WatchList::iterator at);
    // The room script's "OnAnimationComplete_<item>" with forced, when it has one.
    void PCallHandler(const std::string& itemName, bool forced);

    qe::CRoomBase* m_room = nullptr;
    WatchList m_watches;
    uint64_t m_lastId = 0;
    vorn::aMemoryCharge m_charge;
};
