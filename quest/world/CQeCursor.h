#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aEventSender.h"
#include "engine/core/aSingleton.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

class CInventoryItem;
class CLogicItem;

// The game cursor: the mouse pointer's shape and the item the player carries on
// it, always the cursor's own copy. Its events go to the class-wide listeners,
// then to its own; scripts see it as the global "cursor".
class CQeCursor : public vorn::aSingleton<CQeCursor>,
                  public vorn::Utils::aEventSender<CQeCursor>,
                  public CLuaScriptable
{
public:
    enum CursorEvent : int32_t
    {
        // An item was put on the cursor; data: the item handed over, valid during the call.
        EVENT_ItemSet = 0,
        // The carried item is taken off; data: the item, just before it is deleted.
        EVENT_ItemRemoved = 1,
        // The shape changed; data: the new shape name (std::string).
        EVENT_TypeChanged = 2,
    };

    CQeCursor();
    ~CQeCursor() override;

    // Asks the graphics server for the shape unless it is the current one.
    void SetType(const std::string& name);
    void SetTypeArrow();
    void Show();
    void Hide();
    bool IsVisible() const;

    // The mouse in game-screen coordinates.
    vorn::Point GetPosition() const;
    void SetPosition(const vorn::Point& position);

    // Carries a copy of the item (showing its cursor picture); an item carried
    // before is taken off first. False and a log line for null.
    bool SetIventoryItem(const CInventoryItem* invItem);
    // Carries a new item made from a room's logic item and plays the setup's
    // "ItemSetOnCursor" sound. False for null or an item that cannot be made.
    bool SetItemFromRoom(const CLogicItem* roomItem);
    // The removal event for the carried item, then it is deleted.
    void RemoveItem();
    CInventoryItem* GetItem() const { return m_item.get(); }
    bool IsItemExisting() const { return m_item != nullptr; }
    bool IsItemNameEqual(const std::string& name) const;
    // Whether the carried item came from the inventory (a restored item counts
    // as such) rather than from a room.
    bool IsItemFromInventory() const { return m_itemFromInventory; }
    // Whether the carried item was put on the cursor while the left button was
    // down, by the press that is still down or being let go now: a drag from
    // where it was handed out (the inventory strip gives it on a press).
    bool IsItemTakenInThisPress() const;

    void Update(float dt);
    // The carried item at the mouse, its hot spot on the pointer.
    void Draw();

    // One byte for whether an item is carried, then the item's unnamed section.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version);

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;

private:
    // Carries a copy of the item: the old one's removal event, then the new one's.
    void PSetItem(const CInventoryItem& invItem, bool fromInventory);
    // Deletes the carried item without an event and carries next.
    void PReplaceItem(std::unique_ptr<CInventoryItem> next);

    std::unique_ptr<CInventoryItem> m_item;
    // A carried item replaced while its removal event is still being sent.
    std::unique_ptr<CInventoryItem> m_leaving;
    bool m_removing = false;
    bool m_itemFromInventory = true;
    // The left press (the input server's count) the carried item came in, when it came with the button down.
    bool m_takenInPress = false;
    uint32_t m_takenPress = 0;
    // Names compared with that no room has, logged once each.
    mutable std::set<std::string> m_unknownNames;
};

} // namespace qe
