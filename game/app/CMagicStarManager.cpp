/*
 * Keeps, for each preset name, the items on which this manager started a "Star" effect.
 * ShowMagicStars parses the script text, finds the preset in the game settings, lists the item and
 * then asks the item's effect manager to play. If that fails, it takes the list entry back.
 * HideMagicStars stops the effect and unlists the item. Render walks every list each frame and
 * prunes items whose star is gone. Serialize writes or reads the whole map, and m_items resolves
 * item references in both directions.
 */
#include "game/app/CMagicStarManager.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "game/app/CItemEffectStar.h"
#include "game/ui/CGameSettings.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"

#include <algorithm>

using qe::CLogicItem;
using vorn::aSerialize::aSerializeUnit;

namespace
{

const char* const kStar = "Star";
// The fewest bytes a saved preset takes (two size fields), and an item reference (marker, size field).
const uint32_t kPresetMinBytes = 2;
const uint32_t kStarItemRefMinBytes = 5;

// Prefix for log lines, e.g. Head("Render") gives "CMagicStarManager::Render(). ".
std::string Head(const char* function)
{
    return std::string("CMagicStarManager::") + function + "(). ";
}

// Null when the item has no effect manager, has no effect named "Star", or the found effect is not
// a CItemEffectStar.
CItemEffectStar* FindStar(const CLogicItem& item)
{
    qe::CItemEffectManager* const effects = item.GetEffectManager();
    if (effects == nullptr)
        return nullptr;
    const auto it = effects->FindEffect(kStar);
    return it == effects->GetEffects().end() ? nullptr : dynamic_cast<CItemEffectStar*>(it->get());
}

} // namespace

CMagicStarManager::CMagicStarManager(qe::CLogicItemManager* const items) : m_items(items) {}

CLogicItem* CMagicStarManager::PFindItem(const std::string& name, const char* const function) const
{
    // A null item manager counts as a missing item, so the name is logged either way.
    CLogicItem* const item = m_items ? m_items->GetItem(name, true) : nullptr;
    if (item == nullptr)
        vorn::LogLine(Head(function) + "Item not find: " + name);
    return item;
}

void CMagicStarManager::ShowMagicStars(const std::string& name, const std::string& text)
{
    CLogicItem* const item = PFindItem(name, "ShowMagicStars");
    if (item == nullptr)
        return;
    std::vector<std::string> words;
    // Lower case so the preset matches the keys of both the settings map and m_stars.
    vorn::SplitString(vorn::ToLower(text), words, ", ");
    if (words.empty())
    {
        vorn::LogLine(Head("ShowMagicStars") + "Empty init string.");
        return;
    }
    // Two words would give only half a position, e.g. "glow, left, top" is preset "glow" with
    // position "left top".
    if (words.size() != 1 && words.size() != 3)
    {
        vorn::LogLine(Head("ShowMagicStars") + "Parameters count error (need 1 or 3).");
        return;
    }
    const std::string& preset = words[0];
    const CGameSettings* const settings = CGameSettings::GetInstance();
    const auto entry = settings ? settings->Psys.find(preset) : CGameSettings::PsysMap::const_iterator();
    // The settings null check comes first, so the default iterator is never compared.
    if (settings == nullptr || entry == settings->Psys.end())
    {
        vorn::LogLine(Head("ShowMagicStars") + "Particle system options not find: " + preset);
        return;
    }

    // Taken before operator[] inserts, so a failed Play erases only a list this call created and
    // leaves older lists in place, even empty ones.
    const bool created = m_stars.count(preset) == 0;
    ItemList& list = m_stars[preset];
    // Listed before Play and popped after a failure; an item shown twice is listed twice, since
    // nothing checks for it.
    list.push_back(item);
    const std::string position = words.size() == 1 ? entry->second.Position : words[1] + " " + words[2];
    // E.g. resource R, position "left top", preset "glow" gives "R left top glow".
    const std::string init = entry->second.Resource + " " + position + " " + preset;
    qe::CItemEffectManager* const effects = item->GetEffectManager();
    if (effects != nullptr && effects->Play(kStar, init))
        return;
    list.pop_back();
    if (created)
        m_stars.erase(preset);
}

void CMagicStarManager::HideMagicStars(const std::string& name)
{
    CLogicItem* const item = PFindItem(name, "HideMagicStars");
    // Without a star, nothing is stopped and the lists stay as they are.
    if (item == nullptr || FindStar(*item) == nullptr)
        return;
    item->GetEffectManager()->Stop(kStar);
    // Only the first entry found is removed, searching presets in name order, so a second listing
    // of the same item stays.
    for (auto& entry : m_stars)
    {
        const auto it = std::find(entry.second.begin(), entry.second.end(), item);
        if (it != entry.second.end())
        {
            entry.second.erase(it);
            return;
        }
    }
}

void CMagicStarManager::Render(const vorn::aVector2& roomPosition, const float roomAlpha)
{
    // A room that fades in or out shows no stars.
    if (roomAlpha != 1.0f)
        return;
    for (auto& entry : m_stars)
    {
        ItemList& list = entry.second;
        for (auto it = list.begin(); it != list.end();)
        {
            CLogicItem* const item = *it;
            // Invisible items stay listed and draw again once they are visible.
            if (!item->IsVisible())
            {
                ++it;
                continue;
            }
            CItemEffectStar* const star = FindStar(*item);
            if (star == nullptr)
            {
                vorn::LogLine(Head("Render") + "Star Effect not find: " + item->GetName());
                // erase returns the next entry, so the iterator must not also be advanced.
                it = list.erase(it);
                continue;
            }
            // roomAlpha is 1 here, so the effect draws at m_alpha.
            star->Render(roomPosition, roomAlpha * m_alpha);
            ++it;
        }
    }
}

void CMagicStarManager::Serialize(aSerializeUnit& unit)
{
    using vorn::aSerialize::SerializeString;
    // When reading, this value is overwritten by the stored count.
    uint32_t presets = static_cast<uint32_t>(m_stars.size());
    unit.SerializeSize(presets);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
    {
        for (auto& entry : m_stars)
        {
            std::string name = entry.first;
            SerializeString(unit, name);
            uint32_t count = static_cast<uint32_t>(entry.second.size());
            unit.SerializeSize(count);
            for (CLogicItem* item : entry.second)
                qe::CLogicItemManager::SerializeItemRef(unit, item, false, m_items);
        }
        return;
    }
    // Bounds the stored count by the smallest size an entry can take.
    unit.CheckCount(presets, kPresetMinBytes);
    for (uint32_t i = 0; i < presets; ++i)
    {
        std::string name;
        SerializeString(unit, name);
        uint32_t count = 0;
        unit.SerializeSize(count);
        unit.CheckCount(count, kStarItemRefMinBytes);
        // Reading merges into the map: presets absent from the save keep their lists, and a preset
        // whose items all failed to resolve stays as an empty list.
        ItemList& list = m_stars[name];
        list.clear();
        for (uint32_t k = 0; k < count; ++k)
        {
            // Resolved in this room's items; a missing or empty one is skipped.
            CLogicItem* item = nullptr;
            qe::CLogicItemManager::SerializeItemRef(unit, item, false, m_items);
            if (item != nullptr)
                list.push_back(item);
        }
    }
}

void CMagicStarManager::RegisterLuaClass(lua_State* L)
{
    // IsNew is false once the class exists, so the methods are bound only once.
    qe::LuaObjectClass cls(L, "CMagicStarManager", qe::LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("Show", &CMagicStarManager::ShowMagicStars)
        .Method("Hide", &CMagicStarManager::HideMagicStars)
        .Method("SetAlpha", &CMagicStarManager::SetAlpha);
}

void CMagicStarManager::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}
