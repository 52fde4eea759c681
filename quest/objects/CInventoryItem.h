#pragma once

#include "engine/core/Rect.h"
#include "quest/script/LuaBind.h"

#include <cstdint>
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
// when the room is gone. Everyone who holds one holds a copy of their own.
//
// The item's pictures join it with the visual objects; until then an item has
// no picture, so it draws nothing and its hot spot is the origin.
class CInventoryItem : public CLuaScriptable, public CLuaBoxTracker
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

    // Fills the item from a room's logic item; false and a log line for null or
    // for an item without a picture (its name, text id and flag are taken even then).
    bool Create(const CLogicItem* basedOnItem, int32_t setSize);

    const std::string& GetName() const { return m_name; }
    const std::string& GetTextId() const { return m_textId; }
    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    bool IsBasedOnISpyItem() const { return m_ISpy; }
    int32_t GetTaskSetOfItems() const { return m_setSize; }
    int32_t GetCounterSetOfItems() const { return m_counter; }

    // The current picture's hot spot, advance and drawing.
    vorn::Point GetCursorHotSpot() const;
    void Update(float dt);
    void Render(float alpha, const vorn::aVector2* offset, const vorn::aVector2* scale);

    // The item's fields; reading replaces them.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version);

    static void RegisterLuaClass(lua_State* L);
    void GetMetaTable(lua_State* L) override;

private:
    std::string m_name;
    std::string m_textId;
    int32_t m_kind = KIND_Icon;
    int32_t m_setSize = 0;
    int32_t m_counter = 0;
    bool m_ISpy = false;
};

} // namespace qe
