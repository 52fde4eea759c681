#pragma once

#include "engine/core/Rect.h"
#include "quest/objects/CVizObject.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn
{
class aVector2;
}

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

class CLogicItem;

// An item as the player carries it (in the inventory, on the game cursor, or
// flying there): a value made from a room's logic item that keeps what it needs
// when the room is gone: name, text id, caption, private copies of its icon and
// cursor pictures, the set size and counter of a task set, the ISpy flag.
// Everyone who holds one holds a copy of their own; copies share the pictures.
class CInventoryItem : public CLuaScriptable
{
public:
    // Which picture the item shows.
    enum Kind : int32_t
    {
        KIND_Cursor = 0,
        KIND_Icon = 1,
    };

    CInventoryItem() = default;
    // Create (item, 0); a failure leaves what was taken so far.
    explicit CInventoryItem(const CLogicItem* basedOnItem);
    CInventoryItem(const CInventoryItem&) = default;
    CInventoryItem& operator=(const CInventoryItem&) = default;

    // Fills the item from a room's logic item: icon from its state-5 picture (else
    // state 0), cursor picture from state 4 (else the icon itself). False and a
    // log line for null or for an item without a picture (its name, text id and
    // flag are taken even then).
    bool Create(const CLogicItem* basedOnItem, int32_t setSize);

    const std::string& GetName() const { return m_name; }
    const std::string& GetTextId() const { return m_textId; }
    const std::wstring& GetCaption() const { return m_caption; }
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    bool IsBasedOnISpyItem() const { return m_ISpy; }

    const CVizObjectPtr& GetIcon() const { return m_icon; }
    const CVizObjectPtr& GetCursorPicture() const { return m_cursor; }
    // The current picture: the cursor picture for kind 0, the icon for kind 1, else none.
    CVizObject* GetVizObject() const;
    float GetWidth() const;
    float GetHeight() const;
    vorn::Point GetCursorHotSpot() const;
    void Update(float dt);
    void Render(float alpha, const vorn::aVector2* offset, const vorn::aVector2* scale);

    // The caption from the picture's room strings; with load, the room's
    // "Locale/items.strings", then "Locale/room.strings" are loaded while the id is missing.
    void UpdateCaption(bool load);

    bool IsTaskSetOfItems() const { return m_setSize != 0; }
    int32_t GetTaskSetOfItems() const { return m_setSize; }
    int32_t GetCounterSetOfItems() const { return m_counter; }
    void SetCounterSetOfItems(int32_t counter) { m_counter = counter; }
    void IncCounterSetOfItems() { AddToCounterSetOfItems(1); }
    // Adds to the counter, wrapping as the stored 32-bit value does.
    void AddToCounterSetOfItems(int32_t count);
    bool IsTaskSetOfItemsCompleted() const { return m_setSize == 0 || m_counter >= m_setSize; }

    // The item's nine fields; reading replaces them and updates the caption.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version);

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;
    std::string GetLuaLabel() const override { return GetName(); }

private:
    std::string m_name;
    std::string m_textId;
    std::wstring m_caption;
    int32_t m_kind = KIND_Icon;
    CVizObjectPtr m_icon;
    CVizObjectPtr m_cursor;
    int32_t m_setSize = 0;
    int32_t m_counter = 0;
    bool m_ISpy = false;
};

using CInventoryItemPtr = std::shared_ptr<CInventoryItem>;

// A shared item in its archive form: the holder count (0 for none), then the
// item in an unnamed child with a version byte. Reading asks only zero or not:
// zero empties the pointer, else an empty pointer gets a new item first.
void SerializeInventoryItemPtr(vorn::aSerialize::aSerializeUnit& unit, CInventoryItemPtr& item);

} // namespace qe
