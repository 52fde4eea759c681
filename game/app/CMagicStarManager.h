#pragma once

#include "engine/core/aVector2.h"
#include "quest/script/LuaBind.h"

#include <map>
#include <string>
#include <vector>

namespace qe
{
class CLogicItem;
class CLogicItemManager;
} // namespace qe

namespace vorn::aSerialize
{
class aSerializeUnit;
}

// The sparkles of one room: room scripts start and stop "Star" effects on
// items by name with the presets of the game settings ("Psys_" sections), and
// the room draws them after its items. Script class "CMagicStarManager".
class CMagicStarManager : public qe::CLuaScriptable
{
public:
    using ItemList = std::vector<qe::CLogicItem*>;
    // Preset name (lower case) -> the items started with it, in request order.
    using StarMap = std::map<std::string, ItemList>;

    // items: the room's logic items, which outlive the manager.
    explicit CMagicStarManager(qe::CLogicItemManager* items);

    // text: a preset name, optionally followed by the two alignment words
    // (separated by ',' or ' '). Failures are logged and change nothing.
    void ShowMagicStars(const std::string& name, const std::string& text);
    void HideMagicStars(const std::string& name);
    // Applies from the next draw.
    void SetAlpha(float alpha) { m_alpha = alpha; }

    // Draws the stars of visible items at the room's position, only while the
    // room is fully shown (alpha exactly 1); listed items that lost their star
    // are logged and dropped.
    void Render(const vorn::aVector2& roomPosition, float roomAlpha);

    // Presets in name order with their items as item references; reading drops
    // references to items the room does not have.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit);

    const StarMap& GetStars() const { return m_stars; }
    float GetAlpha() const { return m_alpha; }

    void GetMetaTable(lua_State* L) override;
    static void RegisterLuaClass(lua_State* L);

private:
    qe::CLogicItem* PFindItem(const std::string& name, const char* function) const;

    qe::CLogicItemManager* m_items;
    StarMap m_stars;
    float m_alpha = 1.0f;
};
