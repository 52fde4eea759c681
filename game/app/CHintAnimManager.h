#pragma once

#include "quest/script/LuaBind.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qe
{
class CLogicItem;
class CRoomBase;
} // namespace qe

namespace vorn::aSerialize
{
class aSerializeUnit;
}

// What the hint button does in one room: while the room's hidden-object tasks
// are open it points at their items one by one in a shuffled order; otherwise
// the chapter's hint system answers. Starts, stops and draws the "Hint" effects
// on the room's items. Script class "CHintManager".
class CHintAnimManager : public qe::CLuaScriptable
{
public:
    enum Answer : int32_t
    {
        ANSWER_ASK_SYSTEM = -1,
        ANSWER_NOTHING = 0,
        ANSWER_SHOWN = 1,
    };

    struct Entry
    {
        qe::CLogicItem* item = nullptr;
        // The item's visible flag when its hint started: a change stops the hint.
        bool visible = false;
    };
    using EntryList = std::vector<Entry>;
    using ItemQueue = std::vector<qe::CLogicItem*>;

    CHintAnimManager() = default;
    explicit CHintAnimManager(qe::CRoomBase* room) : m_room(room) {}

    void SetRoom(qe::CRoomBase* room) { m_room = room; }
    qe::CRoomBase* GetRoom() const { return m_room; }

    // ANSWER_SHOWN: a hidden-object item got its hint; ANSWER_NOTHING: nothing
    // to show; ANSWER_ASK_SYSTEM: the chapter asks its hint system.
    int32_t ShowNextHint();
    // The hint effect on the room's item of that name; only the newest hint is
    // listed (an earlier one keeps running, undrawn).
    void ShowHint(const std::string& name);
    // A click on the item stops its hint and takes it out of the queue.
    void OnItemClick(int32_t button, qe::CLogicItem* item);
    void StopItemHint(const std::string& name);
    void StopAll();
    // Drops entries whose item changed visibility (stopping the hint) or ended it.
    void Update();
    // The listed items' hint particles, above the interface.
    void Render();
    // Nothing is saved; reading empties the queue.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit);

    const EntryList& GetEntries() const { return m_hints; }
    const ItemQueue& GetQueue() const { return m_queue; }

    void GetMetaTable(lua_State* L) override;
    static void RegisterLuaClass(lua_State* L);

private:
    void PFillQueue();

    qe::CRoomBase* m_room = nullptr;
    EntryList m_hints;
    ItemQueue m_queue;
};
