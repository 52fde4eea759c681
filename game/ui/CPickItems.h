#pragma once

#include "quest/script/CDialogBase.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

class CGameChapter;

namespace qe
{
class CInventory;
class CInventoryItem;
class CItemPickAnimBase;
class CRoomBase;
class CVizObject;
} // namespace qe

// The window "PickItems": items a script gives the player in a room, offered
// one at a time; "OK" flies each into the inventory. Items offered in a room
// wait there: entering the room again shows the dialog again.
class CPickItems : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CPickItems, qe::CDialogBase, "PickItems")

public:
    struct PickRecord
    {
        enum State : int32_t
        {
            Waiting = 0, // on offer
            Landed = 1,
            Flying = 2, // taken, in the air
        };
        int32_t state = Waiting;
        std::shared_ptr<qe::CInventoryItem> item;
        std::shared_ptr<qe::CVizObject> clone;

        void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version);
    };

    struct PickEntry
    {
        std::string roomName;
        std::string returnRoom;
        bool inCloseup = false;
        bool handedOver = false;
        // Offered and flying records in offering order; landed ones are dropped.
        std::vector<PickRecord> records;

        // The first record on offer, or null.
        PickRecord* FirstWaiting();
        int32_t CountWaiting() const;
        // The first record on offer takes off; null when none is on offer.
        PickRecord* TakeFirst();
        // The first flying record of that item lands; false when none flies.
        bool MarkFlown(const std::string& itemName);
        // Hands every record on offer straight to the inventory.
        void HandOverAll(qe::CInventory* inventory);
        void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version);
    };

    CPickItems() = default;
    // A copy is a new, unbound dialog with the original's window.
    CPickItems(const CPickItems& other);
    ~CPickItems() override;

    void Init(Widget* window) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void OnGameRestored() override;
    void GetMetaTable(lua_State* L) override;
    void SetUserAction(int32_t code) override;
    // Space and Escape take the item as "OK" (Enter, its hotkey) and a click do.
    void Update(float dt) override;

    void SetChapter(CGameChapter* chapter);
    void SetRoom(const std::shared_ptr<qe::CRoomBase>& room);
    // A picked item landed in the inventory.
    void OnItemFly2Inv(const std::shared_ptr<qe::CItemPickAnimBase>& anim);
    void OnItemLanded(const std::string& itemName);

    // Script members. count < 0: none.
    void PAddItems(const std::string& names, const std::string& returnRoom, int32_t count, bool inCloseup);
    void AddItems(const std::string& names, bool goBack);
    void AddItemsRoom(const std::string& names, const std::string& roomName);
    void AddItemsSet(const std::string& names, double count, bool goBack);

    void ShowEntry(const std::string& roomName);
    bool TakeCurrentItem();
    void PurgeHandedOver();

    const std::list<PickEntry>& GetEntries() const { return m_entries; }
    const std::string& GetCurrentEntryName() const { return m_currentEntry; }

    static void RegisterLuaClass(lua_State* L);

private:
    PickEntry* PFindEntry(const std::string& roomName);
    void PRemoveEntry(const PickEntry* entry);
    void LayoutItem(PickEntry* entry);
    bool DrawCurrentItem(const EventArgs& args);
    // Whether the chapter has a current room and works (state stack top 2).
    bool PChapterWorking() const;

    Widget* m_ok = nullptr;
    Widget* m_itemInfo = nullptr;
    Widget* m_itemRegion = nullptr;
    std::string m_currentEntry;
    std::shared_ptr<qe::CRoomBase> m_room;
    std::list<PickEntry> m_entries;
    CGameChapter* m_chapter = nullptr;
};

// Splits at commas and spaces; no empty names.
std::vector<std::string> SplitPickNames(const std::string& names);
