#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aVector2.h"
#include "engine/core/serialize/aSerializeEntity.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjectManager.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn::aFileSystem
{
class aOptionsFile;
}

namespace qe
{

// The logic items of one room: made from the room's visual objects and
// "items.ini", owned by name, kept in drawing order (last drawn on top), found
// under the mouse, cloned and reordered at run time, saved and restored by name.
class CLogicItemManager : public vorn::aSerialize::aSerializeEntity, public CLuaScriptable
{
public:
    using CLogicItemPtr = std::shared_ptr<CLogicItem>;
    using ItemList = std::vector<CLogicItem*>;

    CLogicItemManager();
    ~CLogicItemManager() override;
    CLogicItemManager(const CLogicItemManager&) = delete;
    CLogicItemManager& operator=(const CLogicItemManager&) = delete;

    // Once, when the room is made: its visual objects, then an item for each.
    void CreateRoomItems(const std::string& roomName);
    // The same from the files' contents, already read (null: no such file).
    void CreateItems(const std::string& roomName, const std::vector<std::string>* layoutLines,
                     const vorn::aFileSystem::aOptionsFile* objects,
                     const vorn::aFileSystem::aOptionsFile* itemsIni);

    // False when the room's data could not all be read (its items.ini refused, an
    // item of an unknown class): what the room holds then is not the room's.
    bool IsLoadedWhole() const { return m_loadedWhole; }

    CLogicItem* GetItem(const std::string& name, bool log) const;
    bool IsItemExisting(const std::string& name) const { return m_items.count(name) != 0; }
    int32_t GetItemCount() const { return static_cast<int32_t>(m_drawList.size()); }
    CLogicItem* GetItemByNum(int32_t index) const;
    CLogicItem* GetFirstItem() const { return m_drawList.empty() ? nullptr : m_drawList.front(); }
    CLogicItem* GetLastItem() const { return m_drawList.empty() ? nullptr : m_drawList.back(); }
    CLogicItem* GetBackground() const { return m_background; }
    CLogicItem* GetForegroundEffects() const { return m_foregroundEffects; }
    const ItemList* GetGroupItems(const std::string& group) const;
    const std::string& GetRoomName() const { return m_roomName; }
    const ItemList& GetDrawList() const { return m_drawList; }
    CVizObjectManager& GetVizObjectManager() { return m_vizManager; }

    // Registers item right after `after` (at the end when after is null or not listed).
    void AddItem(const CLogicItemPtr& item, const CLogicItem* after);
    CLogicItem* GetItemAtPoint(const vorn::Point& point) const;

    void Update(float dt);
    void Render(float alpha, const vorn::aVector2* offset = nullptr, const vorn::aVector2* scale = nullptr);

    CLogicItem* CloneItem(CLogicItem* item, const std::string& suffix, bool withSlaves);
    CLogicItem* CloneItemWithAutoName(CLogicItem* item, bool withSlaves, bool takeSourceFirst);

    void MoveItemAfter(CLogicItem* item, CLogicItem* after, bool withSlaves);
    void MoveItemBefore(CLogicItem* item, CLogicItem* before, bool withSlaves);
    void MoveItemToFront(CLogicItem* item, bool withSlaves);
    void MoveItemToBack(CLogicItem* item, bool withSlaves);

    // Reading re-creates the clones the save names; a read that fails removes them again.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    // The clones made by the last read (cleared by the next save or read), handed over once:
    // a room whose read failed later on removes them.
    ItemList TakeReadClones();
    // Takes the items out of the room and destroys them.
    void RemoveItems(const ItemList& items);
    // The script class "CLogicItemManager"; the room publishes its manager as "im".
    void GetMetaTable(lua_State* L) override;
    static void RegisterLuaClass(lua_State* L);

    // An item by name in the saved form of the manager being saved or read.
    // A name the room has no item of reads as none with a log line (an update
    // may have taken the item away); required matters only with no manager.
    static void SerializeItemRef(vorn::aSerialize::aSerializeUnit& unit, CLogicItem*& item, bool required);
    // The same form, read through manager (null: nothing resolves), for objects
    // that save beside the room's manager rather than inside its saved form.
    static void SerializeItemRef(vorn::aSerialize::aSerializeUnit& unit, CLogicItem*& item, bool required,
                                 const CLogicItemManager* manager);

private:
    // The line for an item a save names that the room no longer has.
    void PTellItemGone(const std::string& name) const;
    // An item for each object named, in that order.
    // file names the items' ini file in the log lines about its unknown keys.
    void PCreateItems(const std::string& roomName, const std::vector<std::string>& names,
                      const vorn::aFileSystem::aOptionsFile* itemsIni, const std::wstring& file);
    // Positions in the drawing list.
    using DrawIndex = std::unordered_map<CLogicItem*, size_t>;
    DrawIndex PDrawIndex() const;
    bool PCreateListBasedOnItemAndItsSlaves(CLogicItem* item, ItemList& out, bool withSlaves,
                                            const DrawIndex& index) const;
    // The name map and the group lists; not the drawing list.
    void PRegister(const CLogicItemPtr& item);
    // Clones and their slaves' clones, registered; each (source, clone) made is added to
    // placed, for PPlaceClones to put into the drawing list in one pass.
    CLogicItem* PCloneItem(CLogicItem* item, const std::string& suffix, bool withSlaves, const DrawIndex& index,
                           std::vector<std::pair<CLogicItem*, CLogicItem*>>& placed);
    void PPlaceClones(const std::vector<std::pair<CLogicItem*, CLogicItem*>>& placed);
    void PTransfer(vorn::aSerialize::aSerializeUnit& unit, uint8_t version);
    std::string PHead(const char* function) const;

    // The manager whose saved form is being written or read; cleared when it goes.
    static CLogicItemManager* s_serializing;

    std::string m_roomName;
    std::map<std::string, CLogicItemPtr> m_items;
    ItemList m_drawList;
    CVizObjectManager m_vizManager;
    std::map<std::string, ItemList> m_groups;
    std::map<CLogicItem*, int32_t> m_autoNames;
    CLogicItem* m_background = nullptr;
    CLogicItem* m_foregroundEffects = nullptr;
    ItemList m_readClones;
    // Names asked for that the room has no item of, logged once each.
    mutable std::set<std::string> m_unknownNames;
    // Items a save names that the room no longer has, logged once each.
    mutable std::set<std::string> m_goneNames;
    bool m_loadedWhole = true;
};

} // namespace qe
