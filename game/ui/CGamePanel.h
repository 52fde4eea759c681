#pragma once

#include "quest/script/CDialogBase.h"

#include <memory>
#include <string>

class CGameChapter;

namespace qe
{
class CInventory;
class CItemPickAnimBase;
class CRoomBase;
} // namespace qe

// The window "GamePanel". Only what the chapter calls is declared here, and does
// nothing yet; the class is not registered, so a window of this name stays a
// plain dialog and the chapter's typed look-up finds none.
class CGamePanel : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CGamePanel, qe::CDialogBase, "GamePanel")

public:
    // The chapter and its inventory (none for either when the chapter goes).
    void SetChapter(CGameChapter* chapter, qe::CInventory* inventory) {}
    void SetRoom(const std::shared_ptr<qe::CRoomBase>& room) {}
    // The caption of the inventory item under the mouse.
    void DrawItemCaption() {}
    void ShowCloseupCloseButton(bool show) {}
    // A picked item landed in its inventory cell.
    void OnItemFly2Inv(const std::shared_ptr<qe::CItemPickAnimBase>& anim) {}
    // Points the hint at the inventory item of that name; false when the inventory lacks it.
    bool SetHintItem(const std::string& name) { return false; }
};
