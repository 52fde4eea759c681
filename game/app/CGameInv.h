#pragma once

#include "quest/objects/CInventory.h"

class CGamePanel;

// The game's inventory: the quest inventory that also knows the game panel
// showing it, tells the hint system of every room item that enters while a
// room is current, and keeps its strip free of gaps after an insertion.
class CGameInv : public qe::CInventory
{
    VORN_FACTORY_CLASS(CGameInv, qe::CInventory, "GameInventory")

public:
    CGameInv() = default;
    ~CGameInv() override = default;

    // The base's, then the panel becomes the "GamePanel" dialog when there is one.
    void Init(bool createAlt) override;
    // Each of these that takes a room's item in marks it taken in the hint
    // system, with the current room (the cheat: the room named).
    bool CreateAndInsertItem(const qe::CLogicItem* item, int32_t index) override;
    void CreateTaskSetOfItems(const qe::CLogicItem* item, int32_t setSize) override;
    bool CheatLoadAndAddItem(const std::string& itemName, const std::string& roomName, int32_t setSize) override;
    // The base's, then the first empty cell (if any) is erased and the panel's
    // strip arrows refreshed. A room's item carried on the cursor is marked taken.
    void InsertInventoryItem(const qe::CInventoryItem* invItem, int32_t index) override;

    // Null until Init finds the panel.
    CGamePanel* GetGamePanel() const { return m_gamePanel; }

protected:
    // The base part and the panel link.
    CGameInv(const CGameInv& other) = default;

private:
    // With the current room's name when roomName is null; nothing without a room.
    static void PMarkItemTaken(const std::string& itemName, const std::string* roomName = nullptr);
    // Skipped without a panel.
    void PUpdatePanelArrows();

    CGamePanel* m_gamePanel = nullptr;
};
